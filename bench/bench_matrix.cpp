// Benchmark: every pair of formats through the kernel on synthesized documents of 2, 5 and 20 MB, in one
// process run after run, beside the independent readers of the same files (medians of interleaved rounds,
// peak memory per input byte), then the cases that once cost out of proportion to their size.
// bench_matrix [--rounds N] [--no-cases] [MB...]: N rounds (5), the cases left out, other sizes.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// The independent readers of each source format, which write only text: {in} is the source, {out} a
// file of the run's own directory.
struct ReaderRow {
  Format source;
  const char* name;
  std::vector<std::string> args;
};
// source  name            command
const ReaderRow readers[] = {
    {Wp,  "wpd2text",     {"wpd2text", "{in}"}},
    {Wp,  "wp2latex",     {"wp2latex", "{in}", "{out}.tex"}},
    {W5,  "wps2text",     {"wps2text", "{in}"}},
    {Rtf, "unrtf --text", {"unrtf", "--text", "{in}"}},
};
// A reader that takes longer than this on one file is stopped and reported so.
constexpr double ReaderSeconds = 300;

// What a run is held to: our time against the fastest reader of the same file, our peak memory per
// input byte, the largest size's peak against the smallest's, a case's time when its size doubles, and
// the memory of the document of empty paragraphs.
constexpr double TimeTarget = 1.0;
constexpr double BytesPerByteTarget = 40;
constexpr double LinearTarget = 12;
constexpr double DoublingTarget = 2.5;
constexpr double ParagraphsTargetMB = 300;

// The costly cases, each at a size and at twice it; they go to RTF only, as what they cost lies in the
// RTF reader and in the back-end framework every writer shares.
struct CaseRow {
  const char* name;
  std::string (*make)(size_t);
  size_t size;  // in the unit of the maker
  const char* unit;
};
// name             maker                    first size   unit
const CaseRow costlyCases[] = {
    {"sections",      bench::rtfSections,      16000,       "sections"},
    {"unknown words", bench::rtfUnknownWords,  600 * 1024,  "bytes"},
    {"bookmarks",     bench::rtfBookmarks,     950 * 1024,  "bytes"},
};
constexpr size_t EmptyParagraphs = 200000;

enum Kind { Matrix, Costly, Paragraphs };

struct Source {
  Kind kind;
  Format from;
  std::string label;  // "wp 2 MB", "sections 16000"
  std::string size;   // of a case: "16000 sections"
  const CaseRow* costly;
  std::string path;
  double bytes;
};

// One conversion or one reader on one source, run once a round.
struct Job {
  const Source* source;
  Format to;
  const ReaderRow* reader;  // null for our conversion
  std::vector<double> seconds, peakMB;
  bool failed = false;
  std::string why;
};

Job job(const Source* source, Format to, const ReaderRow* reader) {
  Job j;
  j.source = source;
  j.to = to;
  j.reader = reader;
  return j;
}

double mbOf(double bytes) { return bytes / (1024.0 * 1024.0); }

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool writeFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

std::string matrixDocument(Format format, size_t megabytes) {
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

void clear(const std::string& dir) {
  for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(e.path());
}

std::string jobName(const Job& job) {
  std::string name = job.source->label + " ";
  return name + (job.reader ? job.reader->name : std::string("to ") + formats[job.to].name);
}

// Our conversion, in this process: its time, and its peak above what the process held before it.
void runOurs(Job& job, const std::string& dir) {
  const Source& s = *job.source;
  CdaRun run{formats[s.from].frontEnd, formats[job.to].backEnd, s.path, dir + "/out" + formats[job.to].extension, {}};
  std::string error;
  bench::PeakMemory peak;
  CdaStatus status;
  double seconds;
  {
    StderrCapture capture(dir);
    peak.start();
    bench::Timer timer;
    status = CDA_F_Convert(run, &error);
    seconds = timer.seconds();
    job.peakMB.push_back(peak.aboveStart());
    std::string last = capture.lastLine();
    if (!error.empty()) last = error;
    if (status != ConvNormal) {
      const char* name = CDA_F_StatusName(status);
      job.why = std::string(name ? name : "failed") + (last.empty() ? "" : ": " + last);
    }
  }
  job.seconds.push_back(seconds);
  if (status != ConvNormal) job.failed = true;
}

void runReader(Job& job, const std::string& dir) {
  std::vector<std::string> args;
  for (std::string a : job.reader->args) {
    if (a == "{in}") a = job.source->path;
    if (a.rfind("{out}", 0) == 0) a = dir + "/out" + a.substr(5);
    args.push_back(a);
  }
  bench::Outside o = bench::runOutside(args, ReaderSeconds);
  job.seconds.push_back(o.seconds);
  job.peakMB.push_back(o.peakMB);
  if (o.timedOut || !o.ran || o.exitStatus != 0) {
    job.failed = true;
    char why[64];
    if (o.timedOut)
      std::snprintf(why, sizeof why, "over %.0f s", ReaderSeconds);
    else
      std::snprintf(why, sizeof why, "failed (%d)", o.exitStatus);
    job.why = why;
  }
}

struct Options {
  int rounds = 5;
  bool costly = true;
  std::vector<size_t> sizes;
};

Options options(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--rounds" && i + 1 < argc)
      o.rounds = std::max(1, std::atoi(argv[++i]));
    else if (a == "--no-cases")
      o.costly = false;
    else
      o.sizes.push_back(std::strtoul(argv[i], nullptr, 10));
  }
  if (o.sizes.empty()) o.sizes = {2, 5, 20};
  return o;
}

std::string loadText() {
  std::string text = "unknown";
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    char line[128];
    if (std::fgets(line, sizeof line, f)) {
      text = line;
      while (!text.empty() && text.back() == '\n') text.pop_back();
    }
    std::fclose(f);
  }
  return text;
}

// ---- The report ----

const Job* findJob(const std::vector<Job>& jobs, const Source* s, Format to, const ReaderRow* reader) {
  for (const Job& j : jobs)
    if (j.source == s && j.reader == reader && (reader || j.to == to)) return &j;
  return nullptr;
}

// The fastest reader's median time on the source, or 0 when none ran.
double fastestReader(const std::vector<Job>& jobs, const Source* s) {
  double fastest = 0;
  for (const Job& j : jobs)
    if (j.source == s && j.reader && !j.failed && (fastest == 0 || median(j.seconds) < fastest))
      fastest = median(j.seconds);
  return fastest;
}

double bytesPerByte(const Job& j) { return median(j.peakMB) * 1024 * 1024 / j.source->bytes; }

std::string oursCell(const Job* j, double fastest) {
  if (!j) return "-";
  if (j->failed) return "refused";
  char t[96];
  double s = median(j->seconds);
  if (fastest > 0)
    std::snprintf(t, sizeof t, "%.2f s (%.2f\xC3\x97), %.0f MB = %.0f B/B", s, s / fastest, median(j->peakMB),
                  bytesPerByte(*j));
  else
    std::snprintf(t, sizeof t, "%.2f s, %.0f MB = %.0f B/B", s, median(j->peakMB), bytesPerByte(*j));
  return t;
}

std::string plainCell(const Job* j) {
  if (!j) return "-";
  if (j->failed) return j->why;
  char t[64];
  std::snprintf(t, sizeof t, "%.2f s, %.0f MB", median(j->seconds), median(j->peakMB));
  return t;
}

// A target line: how many meet it, and each miss.
struct Tally {
  explicit Tally(const char* what) : what(what) {}
  const char* what;
  int met = 0, checked = 0;
  std::string misses;
  void add(bool meets, const std::string& miss) {
    ++checked;
    if (meets) ++met;
    else misses += (misses.empty() ? "" : "; ") + miss;
  }
  void print() const {
    std::printf("- %s: %d of %d meet%s%s\n", what, met, checked, misses.empty() ? "" : "; misses: ", misses.c_str());
  }
};

void reportMatrix(const std::vector<Source>& sources, const std::vector<Job>& jobs, const Options& o) {
  std::printf("\n| source | to wp | to w5 | to rtf |");
  for (const ReaderRow& r : readers) std::printf(" %s |", r.name);
  std::printf("\n|---|---|---|---|");
  for (size_t i = 0; i < std::size(readers); ++i) std::printf("---|");
  std::printf("\n");
  Tally time("time at most 1.0\xC3\x97 the fastest reader of the file");
  Tally memory("peak at most 40 B/B");
  for (const Source& s : sources) {
    if (s.kind != Matrix) continue;
    double fastest = fastestReader(jobs, &s);
    std::printf("| %s (%.1f MB) |", s.label.c_str(), mbOf(s.bytes));
    for (Format to : {Wp, W5, Rtf}) {
      const Job* j = findJob(jobs, &s, to, nullptr);
      std::printf(" %s |", oursCell(j, fastest).c_str());
      if (!j || j->failed) continue;
      char miss[96];
      double ratio = fastest > 0 ? median(j->seconds) / fastest : 0;
      std::snprintf(miss, sizeof miss, "%s %.2f\xC3\x97", jobName(*j).c_str(), ratio);
      if (fastest > 0) time.add(ratio <= TimeTarget, miss);
      std::snprintf(miss, sizeof miss, "%s %.0f B/B", jobName(*j).c_str(), bytesPerByte(*j));
      memory.add(bytesPerByte(*j) <= BytesPerByteTarget, miss);
    }
    for (const ReaderRow& r : readers)
      std::printf(" %s |", r.source == s.from ? plainCell(findJob(jobs, &s, Wp, &r)).c_str() : "");
    std::printf("\n");
  }
  // Linear: the peak at the largest size against the smallest, for each pair that converted at both.
  Tally linear("linear: the peak at the largest size within 12\xC3\x97 the smallest's");
  for (Format from : {Wp, W5, Rtf})
    for (Format to : {Wp, W5, Rtf}) {
      const Source *small = nullptr, *large = nullptr;
      for (const Source& s : sources)
        if (s.kind == Matrix && s.from == from) {
          const Job* j = findJob(jobs, &s, to, nullptr);
          if (!j || j->failed) continue;
          if (!small) small = &s;
          large = &s;
        }
      if (!small || small == large) continue;
      double a = median(findJob(jobs, small, to, nullptr)->peakMB);
      double b = median(findJob(jobs, large, to, nullptr)->peakMB);
      char miss[128];
      std::snprintf(miss, sizeof miss, "%s to %s %.1f\xC3\x97 for %.1f\xC3\x97 the bytes", formats[from].name,
                    formats[to].name, a > 0 ? b / a : 0, large->bytes / small->bytes);
      // Held to the target in proportion when the sizes are not 2 and 20 MB.
      double allowed = LinearTarget * (large->bytes / small->bytes) / 10.0;
      linear.add(a > 0 && b / a <= allowed, miss);
    }
  std::printf("\nTargets (medians of %d interleaved rounds):\n", o.rounds);
  time.print();
  memory.print();
  linear.print();
  for (const Job& j : jobs)
    if (j.source->kind == Matrix && !j.reader && j.failed)
      std::printf("refused: %s: %s\n", jobName(j).c_str(), j.why.c_str());
}

void reportCases(const std::vector<Job>& jobs) {
  std::printf("\n| case | first size | time, peak | twice the size | time, peak | time ratio |\n");
  std::printf("|---|---|---|---|---|---|\n");
  Tally doubling("a case at twice its size within 2.5\xC3\x97 the time");
  for (const CaseRow& c : costlyCases) {
    const Job *first = nullptr, *second = nullptr;
    for (const Job& j : jobs)
      if (j.source->kind == Costly && j.source->costly == &c) (first ? second : first) = &j;
    if (!first || !second) continue;
    auto cell = [](const Job* j) {
      char t[64];
      if (j->failed) return j->why;
      std::snprintf(t, sizeof t, "%.2f s, %.0f MB", median(j->seconds), median(j->peakMB));
      return std::string(t);
    };
    double ratio = median(first->seconds) > 0 ? median(second->seconds) / median(first->seconds) : 0;
    std::printf("| %s | %s (%.2f MB) | %s | %s (%.2f MB) | %s | %.2f |\n", c.name, first->source->size.c_str(),
                mbOf(first->source->bytes), cell(first).c_str(), second->source->size.c_str(),
                mbOf(second->source->bytes), cell(second).c_str(), ratio);
    char miss[96];
    std::snprintf(miss, sizeof miss, "%s %.2f\xC3\x97", c.name, ratio);
    doubling.add(!first->failed && !second->failed && ratio <= DoublingTarget, miss);
  }
  std::printf("\n| document | to | time, peak |\n|---|---|---|\n");
  Tally paragraphs("200,000 empty paragraphs within 300 MB");
  for (const Job& j : jobs) {
    if (j.source->kind != Paragraphs) continue;
    std::printf("| %s (%.2f MB) | %s | %s |\n", j.source->label.c_str(), mbOf(j.source->bytes), formats[j.to].name,
                plainCell(&j).c_str());
    if (j.failed) continue;
    char miss[96];
    std::snprintf(miss, sizeof miss, "to %s %.0f MB", formats[j.to].name, median(j.peakMB));
    paragraphs.add(median(j.peakMB) <= ParagraphsTargetMB, miss);
  }
  std::printf("\n");
  doubling.print();
  paragraphs.print();
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("BENCH_MESSAGES")) WIN_F_SetMessageSink(bench::quietSink);
  Options o = options(argc, argv);
  char pattern[] = "/tmp/bench-matrix-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  std::string top = pattern, dir = top + "/run";
  std::filesystem::create_directory(dir);
  std::string startLoad = loadText();

  // Every source is made once and kept for all rounds.
  std::vector<Source> sources;
  sources.reserve(64);
  auto add = [&](Kind kind, Format from, const std::string& label, const std::string& size, const CaseRow* c,
                 const std::string& bytes) {
    std::string path = top + "/source" + std::to_string(sources.size()) + formats[from].extension;
    if (!writeFile(path, bytes)) return false;
    sources.push_back({kind, from, label, size, c, path, static_cast<double>(bytes.size())});
    return true;
  };
  for (Format from : {Wp, W5, Rtf})
    for (size_t megabytes : o.sizes) {
      if (megabytes > formats[from].largest) {
        std::printf("%s %zu MB: no such source, the format ends near %zu MB\n", formats[from].name, megabytes,
                    formats[from].largest);
        continue;
      }
      if (!add(Matrix, from, std::string(formats[from].name) + " " + std::to_string(megabytes) + " MB", "", nullptr,
               matrixDocument(from, megabytes)))
        return 1;
    }
  if (o.costly) {
    for (const CaseRow& c : costlyCases)
      for (size_t size : {c.size, 2 * c.size}) {
        std::string sizeText = std::to_string(size) + " " + c.unit;
        if (!add(Costly, Rtf, std::string(c.name) + " " + sizeText, sizeText, &c, c.make(size))) return 1;
      }
    if (!add(Paragraphs, Rtf, std::to_string(EmptyParagraphs) + " empty paragraphs", "", nullptr,
             bench::rtfEmptyParagraphs(EmptyParagraphs)))
      return 1;
  }

  std::vector<Job> jobs;
  for (const Source& s : sources) {
    if (s.kind == Costly) {
      jobs.push_back(job(&s, Rtf, nullptr));
      continue;
    }
    for (Format to : {Wp, W5, Rtf}) jobs.push_back(job(&s, to, nullptr));
    if (s.kind != Matrix) continue;
    for (const ReaderRow& r : readers) {
      if (r.source != s.from) continue;
      if (!bench::installed(r.args[0].c_str())) {
        std::printf("%s: not installed\n", r.name);
        continue;
      }
      jobs.push_back(job(&s, s.from, &r));
    }
  }

  // Interleaved: every job once a round, so that a change of the machine's load falls on all of them.
  for (int round = 1; round <= o.rounds; ++round)
    for (Job& j : jobs) {
      if (j.reader)
        runReader(j, dir);
      else
        runOurs(j, dir);
      clear(dir);
      std::printf("round %d/%d  %-40s %8.3f s  peak %7.1f MB%s%s\n", round, o.rounds, jobName(j).c_str(),
                  j.seconds.back(), j.peakMB.back(), j.failed ? "  " : "", j.failed ? j.why.c_str() : "");
      std::fflush(stdout);
    }
  std::filesystem::remove_all(top);

  reportMatrix(sources, jobs, o);
  if (o.costly) reportCases(jobs);
  std::printf("\nload average at the start: %s; at the end: %s; %ld processors\n", startLoad.c_str(),
              loadText().c_str(), sysconf(_SC_NPROCESSORS_ONLN));
  return 0;
}
