// Benchmark: WordPerfect documents of 2, 5 and 20 MB converted WordPerfect to WordPerfect through the kernel.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/cda/cda.h"
#include "platform/win/win.h"

using Bytes = std::vector<uint8_t>;

static void put(Bytes& b, size_t offset, uint32_t value, int width) {
  for (int i = 0; i < width; ++i) b[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}
static void append(Bytes& b, const char* text) { b.insert(b.end(), text, text + std::strlen(text)); }
static void attribute(Bytes& b, uint8_t code, uint8_t number) {
  uint8_t c[3] = {code, number, code};
  b.insert(b.end(), c, c + 3);
}

// A paragraph of text with bold and underlined words, an extended character, a tab and a soft return.
static void paragraph(Bytes& b, unsigned i) {
  append(b, "The quick brown fox jumps over the lazy dog, ");
  attribute(b, 0xC3, 12);
  append(b, "bold words");
  attribute(b, 0xC4, 12);
  append(b, " and ");
  attribute(b, 0xC3, 14);
  append(b, "underlined ones");
  attribute(b, 0xC4, 14);
  append(b, " in caf");
  uint8_t e[4] = {0xC0, 41, 1, 0xC0};
  b.insert(b.end(), e, e + 4);
  append(b, " style.");
  uint8_t tab[9] = {0xC1, 0, 0, 0, 0, 0, 0, 0, 0xC1};
  b.insert(b.end(), tab, tab + 9);
  append(b, "After a tab the line goes on for a while before it ends.");
  b.push_back(0x0D);
  append(b, "A second line after a soft return.");
  b.push_back(0x0A);
  if (i % 400 == 399) b.push_back(0x0C);
}

static Bytes document(size_t megabytes) {
  Bytes body;
  size_t target = megabytes * 1024 * 1024;
  body.reserve(target + 4096);
  for (unsigned i = 0; body.size() < target; ++i) paragraph(body, i);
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

static void quietSink(const char*, const char*, unsigned) {}

static double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

static int runOne(size_t megabytes) {
  Bytes file = document(megabytes);
  char in[] = "/tmp/bench-wpb-XXXXXX.wp";
  int fd = mkstemps(in, 3);
  if (fd < 0 || write(fd, file.data(), file.size()) != static_cast<ssize_t>(file.size())) return 1;
  close(fd);
  std::string out = std::string(in) + ".out.wp";
  CdaRun run{"TALVEN", "TALMOX", in, out, {}};
  std::string error;
  auto start = std::chrono::steady_clock::now();
  CdaStatus status = CDA_F_Convert(run, &error);
  double took = seconds(start);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  double mb = static_cast<double>(file.size()) / (1024.0 * 1024.0);
  std::printf("%6.1f MB  %s  WP to WP %7.3f s  %6.1f MB/s  peak %7.1f MB", mb, status == ConvNormal ? "ok    " : "FAILED",
              took, mb / took, usage.ru_maxrss / 1024.0);
  // The same file read by an independent reader, when it is installed.
  if (std::system("command -v wpd2text >/dev/null 2>&1") == 0) {
    std::string command = std::string("wpd2text ") + in + " >/dev/null 2>&1";
    auto oracle = std::chrono::steady_clock::now();
    int rc = std::system(command.c_str());
    double t = seconds(oracle);
    std::printf("   wpd2text %7.3f s  %6.1f MB/s%s", t, mb / t, rc == 0 ? "" : " (failed)");
  }
  std::printf("%s\n", error.empty() ? "" : ("  " + error).c_str());
  // The child ends with _exit, which does not flush.
  std::fflush(stdout);
  unlink(in);
  unlink(out.c_str());
  return status == ConvNormal ? 0 : 1;
}

int main(int argc, char** argv) {
  if (!std::getenv("BENCH_MESSAGES")) WIN_F_SetMessageSink(quietSink);
  std::vector<size_t> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::strtoul(argv[i], nullptr, 10));
  if (sizes.empty()) sizes = {2, 5, 20};
  int failures = 0;
  // Each size runs in a process of its own, so its peak memory is its own.
  for (size_t mb : sizes) {
    std::fflush(stdout);
    pid_t child = fork();
    if (child == 0) _exit(runOne(mb));
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failures;
  }
  return failures ? 1 : 0;
}
