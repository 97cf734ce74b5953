// Benchmark: every pair of formats through the kernel on synthesized documents of 2, 5 and 20 MB, in one
// process run after run, beside the programs people read the same files with.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_doc.h"
#include "bench/bench_doc_rtf.h"
#include "bench/bench_doc_w5.h"
#include "bench/bench_run.h"
#include "platform/cda/cda.h"
#include "platform/win/win.h"

namespace {

enum Format { Wp, W5, Rtf };

struct FormatRow {
  const char* name;
  const char* frontEnd;
  const char* backEnd;
  const char* extension;
  size_t largest;  // MB: the largest source the format can hold
};
// name   front end  back end  extension  largest source
const FormatRow formats[] = {
    {"wp",  "TALVEN", "TALMOX", ".wp",  SIZE_MAX},
    // Word 5 numbers its 128-byte pages in 16 bits: a file ends near 8 MB.
    {"w5",  "SEPVEN", "SEPMOX", ".w5",  8},
    {"rtf", "KIVN",   "KIMX",   ".rtf", SIZE_MAX},
};

// The programs beside ours, by source format: the command before the file name.
struct OracleRow {
  Format source;
  const char* program;
  std::vector<std::string> args;
};
const OracleRow oracles[] = {
    {Wp,  "wpd2text", {"wpd2text"}},
    {W5,  "wps2text", {"wps2text"}},
    {Rtf, "unrtf",    {"unrtf", "--text"}},
    {Rtf, "pandoc",   {"pandoc", "-f", "rtf", "-t", "plain"}},
    {Wp,  "soffice",  {"soffice", "--headless", "--convert-to", "txt:Text"}},
    {W5,  "soffice",  {"soffice", "--headless", "--convert-to", "txt:Text"}},
    {Rtf, "soffice",  {"soffice", "--headless", "--convert-to", "txt:Text"}},
};
// An outside program that takes longer than this on one file is stopped and reported so.
constexpr double OracleSeconds = 300;

std::string source(Format format, size_t megabytes) {
  switch (format) {
    case Wp: {
      bench::Bytes b = bench::document(megabytes);
      return std::string(b.begin(), b.end());
    }
    case W5: {
      w5w::Bytes b = bench::w5Document(megabytes).bytes();
      return std::string(b.begin(), b.end());
    }
    case Rtf: return bench::rtfDocument(megabytes);
  }
  return {};
}

bool writeFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// The last line the libraries showed on standard error during a run: why a conversion was refused.
struct StderrCapture {
  std::string path;
  int saved = -1;
  explicit StderrCapture(const std::string& dir) : path(dir + "/messages.txt") {
    std::fflush(stderr);
    saved = dup(2);
    FILE* f = std::fopen(path.c_str(), "w");
    if (f) {
      dup2(fileno(f), 2);
      std::fclose(f);
    }
  }
  std::string lastLine() {
    std::fflush(stderr);
    if (saved >= 0) dup2(saved, 2), close(saved), saved = -1;
    std::string last;
    if (FILE* f = std::fopen(path.c_str(), "r")) {
      char line[1024];
      while (std::fgets(line, sizeof line, f)) last = line;
      std::fclose(f);
    }
    while (!last.empty() && (last.back() == '\n' || last.back() == '\r')) last.pop_back();
    return last;
  }
};

struct Cell {
  bool ran = false, ok = false;
  double mbPerSecond = 0, peakMB = 0;
  std::string why;  // of a refusal
};

struct Row {
  Format from;
  double mb;
  Cell to[3];
  std::string beside;  // the outside programs' figures
};

// Removes what a run left in the directory (the written file, pictures), keeping the source.
void clearExcept(const std::string& dir, const std::string& keep) {
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().string() != keep) std::filesystem::remove_all(e.path());
}

Cell convert(const std::string& dir, const std::string& in, Format from, Format to, double mb) {
  Cell c;
  std::string out = dir + "/out" + formats[to].extension;
  CdaRun run{formats[from].frontEnd, formats[to].backEnd, in, out, {}};
  std::string error;
  bench::PeakMemory peak;
  CdaStatus status;
  {
    StderrCapture capture(dir);
    peak.start();
    bench::Timer timer;
    status = CDA_F_Convert(run, &error);
    double seconds = timer.seconds();
    c.peakMB = peak.aboveStart();
    c.mbPerSecond = mb / seconds;
    std::string last = capture.lastLine();
    c.why = error.empty() ? last : error;
  }
  c.ran = true;
  c.ok = status == ConvNormal;
  if (!c.ok) {
    const char* name = CDA_F_StatusName(status);
    c.why = std::string(name ? name : "failed") + (c.why.empty() ? "" : ": " + c.why);
  }
  std::printf("  %-3s %5.1f MB to %-3s  %s", formats[from].name, mb, formats[to].name, c.ok ? "ok      " : "REFUSED ");
  if (c.ok) std::printf("%6.1f MB/s  peak %7.1f MB above the start\n", c.mbPerSecond, c.peakMB);
  else std::printf("%s\n", c.why.c_str());
  std::fflush(stdout);
  clearExcept(dir, in);
  return c;
}

std::string beside(const std::string& dir, const std::string& in, Format from, double mb, double ours) {
  std::string text;
  for (const OracleRow& o : oracles) {
    if (o.source != from) continue;
    if (!bench::installed(o.program)) {
      std::printf("  %-3s %5.1f MB %-10s not installed\n", formats[from].name, mb, o.program);
      continue;
    }
    std::vector<std::string> args = o.args;
    // LibreOffice writes its text beside the source; it is removed with the run's other output.
    if (std::string(o.program) == "soffice") args.insert(args.end(), {"--outdir", dir + "/soffice"});
    args.push_back(in);
    bench::Outside r = bench::runOutside(args, OracleSeconds);
    char figures[200];
    if (r.timedOut)
      std::snprintf(figures, sizeof figures, "%s over %.0f s", o.program, OracleSeconds);
    else if (!r.ran || r.exitStatus != 0)
      std::snprintf(figures, sizeof figures, "%s failed (%d)", o.program, r.exitStatus);
    else
      std::snprintf(figures, sizeof figures, "%s %.1f MB/s, %.0f MB (%.1f\xC3\x97)", o.program, mb / r.seconds, r.peakMB,
                    ours / (mb / r.seconds));
    std::printf("  %-3s %5.1f MB %s\n", formats[from].name, mb, figures);
    std::fflush(stdout);
    text += (text.empty() ? "" : "; ") + std::string(figures);
    clearExcept(dir, in);
  }
  return text;
}

std::string cellText(const Cell& c) {
  if (!c.ran) return "-";
  if (!c.ok) return "refused";
  char t[64];
  std::snprintf(t, sizeof t, "%.1f MB/s, %.0f MB", c.mbPerSecond, c.peakMB);
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("BENCH_MESSAGES")) WIN_F_SetMessageSink(bench::quietSink);
  std::vector<size_t> sizes = bench::sizesFrom(argc, argv, {2, 5, 20});
  char pattern[] = "/tmp/bench-matrix-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  std::string dir = pattern;
  std::vector<Row> rows;
  std::vector<std::string> refusals;
  for (Format from : {Wp, W5, Rtf}) {
    for (size_t megabytes : sizes) {
      if (megabytes > formats[from].largest) {
        std::printf("  %-3s %5zu MB  no such source: the format ends near %zu MB\n", formats[from].name, megabytes,
                    formats[from].largest);
        continue;
      }
      std::string bytes = source(from, megabytes);
      std::string in = dir + "/source" + formats[from].extension;
      if (!writeFile(in, bytes)) return 1;
      Row row{from, static_cast<double>(bytes.size()) / (1024.0 * 1024.0), {}, {}};
      bytes.clear();
      bytes.shrink_to_fit();
      double fastest = 0;
      for (Format to : {Wp, W5, Rtf}) {
        row.to[to] = convert(dir, in, from, to, row.mb);
        if (row.to[to].ok) fastest = std::max(fastest, row.to[to].mbPerSecond);
        else refusals.push_back(std::string(formats[from].name) + " " + std::to_string(megabytes) + " MB to " +
                                formats[to].name + ": " + row.to[to].why);
      }
      row.beside = beside(dir, in, from, row.mb, fastest);
      rows.push_back(row);
      std::filesystem::remove(in);
    }
  }
  std::filesystem::remove_all(dir);
  // The table: MB/s and peak memory above the process's size before the run; the ratio is how many times
  // faster the fastest of our conversions from that file was than the program.
  std::printf("\n| source | size | to wp | to w5 | to rtf | beside |\n|---|---|---|---|---|---|\n");
  for (const Row& r : rows)
    std::printf("| %s | %.1f MB | %s | %s | %s | %s |\n", formats[r.from].name, r.mb, cellText(r.to[Wp]).c_str(),
                cellText(r.to[W5]).c_str(), cellText(r.to[Rtf]).c_str(), r.beside.c_str());
  for (const std::string& r : refusals) std::printf("refused: %s\n", r.c_str());
  return 0;
}
