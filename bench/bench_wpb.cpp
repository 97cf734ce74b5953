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

#include "bench/bench_doc.h"
#include "bench/bench_run.h"
#include "platform/cda/cda.h"
#include "platform/win/win.h"

using bench::Bytes;

static int runOne(size_t megabytes) {
  Bytes file = bench::document(megabytes);
  char in[] = "/tmp/bench-wpb-XXXXXX.wp";
  int fd = mkstemps(in, 3);
  if (fd < 0 || write(fd, file.data(), file.size()) != static_cast<ssize_t>(file.size())) return 1;
  close(fd);
  std::string out = std::string(in) + ".out.wp";
  CdaRun run{"TALVEN", "TALMOX", in, out, {}};
  std::string error;
  bench::Timer timer;
  CdaStatus status = CDA_F_Convert(run, &error);
  double took = timer.seconds();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  double mb = static_cast<double>(file.size()) / (1024.0 * 1024.0);
  std::printf("%6.1f MB  %s  WP to WP %7.3f s  %6.1f MB/s  peak %7.1f MB", mb, status == ConvNormal ? "ok    " : "FAILED",
              took, mb / took, usage.ru_maxrss / 1024.0);
  // The same file read by an independent reader, when it is installed.
  if (bench::installed("wpd2text")) {
    bench::Outside o = bench::runOutside({"wpd2text", in}, 600);
    std::printf("   wpd2text %7.3f s  %6.1f MB/s%s", o.seconds, mb / o.seconds, o.exitStatus == 0 ? "" : " (failed)");
  }
  std::printf("%s\n", error.empty() ? "" : ("  " + error).c_str());
  // The child ends with _exit, which does not flush.
  std::fflush(stdout);
  unlink(in);
  unlink(out.c_str());
  return status == ConvNormal ? 0 : 1;
}

int main(int argc, char** argv) {
  if (!std::getenv("BENCH_MESSAGES")) WIN_F_SetMessageSink(bench::quietSink);
  std::vector<size_t> sizes = bench::sizesFrom(argc, argv, {2, 5, 20});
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
