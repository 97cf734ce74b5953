// Benchmark: Word 5 and WordPerfect documents of a few megabytes read into trees and written by SEPMOX's writer, beside wps2text.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "allg/cbo.h"
#include "allg/cei.h"
#include "allg/cms.h"
#include "allg/ctm.h"
#include "bench/bench_run.h"
#include "platform/cda/cda.h"
#include "platform/win/win.h"
#include "tests/w5/w5_writer.h"
#include "w5/w5b.h"
#include "w5/w5p.h"
#include "wp/wpp.h"

const CmsIdentity CMS_Identity = {"SEPMOX", "2.9-9"};

using namespace w5w;

// Every paragraph takes a paragraph page of its own (its full 108-byte record), so documents of short
// paragraphs reach the 16-bit page numbers long before 8 MB: these paragraphs are some 700 bytes long.
enum : int { LinesPerParagraph = 6 };

// Word 5: paragraphs of text with bold words, a page number and a tab in their first line. Each run of
// the 8-byte records takes a seventh of a character page, so the other lines are plain.
static Bytes word5(size_t megabytes) {
  Doc d;
  size_t target = megabytes * 1024 * 1024;
  d.body.reserve(target + 4096);
  const std::string before = "The quick brown fox jumps over the lazy dog, ";
  const std::string bold = "bold words";
  const std::string first = " and page \x01 in caf\x82 style.\tAfter a tab the line goes on for a while. ";
  const std::string plain = "The quick brown fox jumps over the lazy dog, and the line goes on in caf\x82 style for a while. ";
  Bytes boldChp = chp({{W5ChpStyle, style(true, false, 24), 1}});
  while (d.body.size() < target) {
    std::string rest = first;
    for (int line = 1; line < LinesPerParagraph; ++line) rest += plain;
    rest += "\r\n";
    d.body.insert(d.body.end(), before.begin(), before.end());
    d.body.insert(d.body.end(), bold.begin(), bold.end());
    d.body.insert(d.body.end(), rest.begin(), rest.end());
    d.chars.push_back({static_cast<uint32_t>(before.size()), {}, true});
    d.chars.push_back({static_cast<uint32_t>(bold.size()), boldChp, false});
    d.chars.push_back({static_cast<uint32_t>(rest.size()), {}, true});
  }
  return d.bytes();
}

static void append(Bytes& b, const char* text) { b.insert(b.end(), text, text + std::strlen(text)); }
static void put(Bytes& b, size_t offset, uint32_t value, int width) {
  for (int i = 0; i < width; ++i) b[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}
// A WordPerfect attribute on or off code (bold is 12).
static void attribute(Bytes& b, uint8_t code, uint8_t attribute) {
  b.push_back(code);
  b.push_back(attribute);
  b.push_back(code);
}

// WordPerfect 5.1: the same kind of paragraphs, with bold and underline codes and hard returns.
static Bytes wordPerfect(size_t megabytes) {
  Bytes body;
  size_t target = megabytes * 1024 * 1024;
  body.reserve(target + 4096);
  for (int line = 1; body.size() < target; ++line) {
    append(body, "The quick brown fox jumps over the lazy dog, ");
    attribute(body, 0xC3, 12);
    append(body, "bold words");
    attribute(body, 0xC4, 12);
    append(body, " and ");
    attribute(body, 0xC3, 14);
    append(body, "underlined ones");
    attribute(body, 0xC4, 14);
    append(body, " in a plain style, and a line that goes on for a while before it ends. ");
    if (line % LinesPerParagraph == 0) body.push_back(0x0A);
  }
  Bytes file(26, 0);
  file[0] = 0xFF, file[1] = 'W', file[2] = 'P', file[3] = 'C';
  put(file, 4, 26, 4);
  file[8] = 1, file[9] = 10, file[10] = 0, file[11] = 1;
  put(file, 16, 0xFFFB, 2);
  put(file, 18, 1, 2);
  put(file, 20, 10, 2);
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

// wps2text on the written file: its time and peak memory, or a negative time when absent.
static void oracle(const char* path, double* time, double* peak) {
  bench::Outside o = bench::runOutside({"wps2text", path}, 600);
  *time = o.ran ? o.seconds : -1;
  *peak = o.peakMB;
}

static int runOne(bool fromWordPerfect, size_t megabytes) {
  Bytes file = fromWordPerfect ? wordPerfect(megabytes) : word5(megabytes);
  CnvContext* context = CBO_F_NewContext();
  CMS_F_Init(context, nullptr, nullptr, nullptr);
  CBO_F_InitOptions(context);
  CTM_F_Init(context);
  CEI_F_Init(context);
  FILE* in = fmemopen(file.data(), file.size(), "rb");
  CtmNode* root = nullptr;
  bench::Timer timer;
  int16_t read = fromWordPerfect ? WPP_F_ReadDocument(in, "bench.wp", &root, context)
                                 : W5P_F_ReadDocument(in, "bench.doc", &root, context);
  std::fclose(in);
  double readSeconds = timer.seconds();
  char path[] = "/tmp/bench-w5b-XXXXXX.w5";
  int fd = mkstemps(path, 3);
  if (fd < 0) return 1;
  FILE* out = fdopen(fd, "wb");
  bench::Timer writeTimer;
  int16_t written = read == 0 ? W5B_F_WriteDocument(out, path, &root, context) : -1;
  std::fclose(out);
  double writeSeconds = writeTimer.seconds();
  double allSeconds = timer.seconds();
  bool ok = read == 0 && written == 0;
  if (root) CTM_F_DisposeTree(context, root);
  if (fromWordPerfect) WPP_F_Dispose(context);
  else W5P_F_Dispose(context);
  CEI_F_Exit(context);
  CTM_F_Exit(context);
  CBO_F_FreeOptions(context, 0);
  CMS_F_Exit(context, 1);
  CBO_F_FreeContext(context);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  double oracleSeconds = 0, oraclePeak = 0;
  oracle(path, &oracleSeconds, &oraclePeak);
  unlink(path);
  double mb = static_cast<double>(file.size()) / (1024.0 * 1024.0);
  std::printf("%-12s %5.1f MB  %s  read %6.3f s  write %6.3f s  %6.1f MB/s  peak %7.1f MB", fromWordPerfect ? "WP -> W5" : "W5 -> W5",
              mb, ok ? "ok    " : "FAILED", readSeconds, writeSeconds, mb / allSeconds, usage.ru_maxrss / 1024.0);
  if (oracleSeconds >= 0)
    std::printf("  |  wps2text on the result %6.3f s  %6.1f MB/s  peak %7.1f MB\n", oracleSeconds, mb / oracleSeconds,
                oraclePeak);
  else
    std::printf("  |  wps2text not installed\n");
  std::fflush(stdout);
  return ok ? 0 : 1;
}

int main(int argc, char** argv) {
  if (!std::getenv("BENCH_MESSAGES")) WIN_F_SetMessageSink(bench::quietSink);
  std::vector<size_t> sizes = bench::sizesFrom(argc, argv, {2, 5});
  int failures = 0;
  // Each run in a process of its own, so its peak memory is its own.
  for (bool fromWordPerfect : {false, true}) {
    for (size_t mb : sizes) {
      std::fflush(stdout);
      pid_t child = fork();
      if (child == 0) _exit(runOne(fromWordPerfect, mb));
      int status = 0;
      waitpid(child, &status, 0);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failures;
    }
  }
  return failures ? 1 : 0;
}
