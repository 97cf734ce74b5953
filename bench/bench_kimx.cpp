// Benchmark: RTF to RTF and WordPerfect to RTF at 2, 5 and 20 MB through the kernel (KIVN or TALVEN into
// KIMX), beside pandoc -f rtf -t rtf and unrtf on the same RTF file when they are installed.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_doc.h"
#include "bench/bench_doc_rtf.h"
#include "bench/bench_run.h"
#include "platform/cda/cda.h"
#include "platform/win/win.h"

static std::string temporary(const char* suffix, const void* bytes, size_t size) {
  std::string name = std::string("/tmp/bench-kimx-XXXXXX") + suffix;
  std::vector<char> path(name.begin(), name.end());
  path.push_back('\0');
  int fd = mkstemps(path.data(), static_cast<int>(std::strlen(suffix)));
  if (fd < 0) return "";
  bool ok = write(fd, bytes, size) == static_cast<ssize_t>(size);
  close(fd);
  return ok ? std::string(path.data()) : "";
}

// One conversion through the kernel in a process of its own, so that its peak memory is its own.
static bool convert(const char* label, const char* frontEnd, const std::string& in, double mb) {
  std::fflush(stdout);
  pid_t child = fork();
  if (child == 0) {
    std::string out = in + ".out.rtf";
    CdaRun run{frontEnd, "KIMX", in, out, {}};
    std::string error;
    bench::Timer timer;
    CdaStatus status = CDA_F_Convert(run, &error);
    double took = timer.seconds();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%6.1f MB  %-10s %s %7.3f s  %6.1f MB/s  peak %7.1f MB%s\n", mb, label,
                status == ConvNormal ? "ok    " : "FAILED", took, mb / took, usage.ru_maxrss / 1024.0,
                error.empty() ? "" : ("  " + error).c_str());
    std::fflush(stdout);
    unlink(out.c_str());
    _exit(status == ConvNormal ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Another program over the same file, with its time and its peak memory.
static void oracle(const char* label, const std::vector<std::string>& argv, double mb) {
  if (!bench::installed(argv[0].c_str())) {
    std::printf("          %-10s not installed\n", label);
    return;
  }
  bench::Outside o = bench::runOutside(argv, 600);
  bool ok = o.ran && !o.timedOut && o.exitStatus == 0;
  std::printf("%6.1f MB  %-10s %s %7.3f s  %6.1f MB/s  peak %7.1f MB\n", mb, label, ok ? "ok    " : "FAILED",
              o.seconds, mb / o.seconds, o.peakMB);
}

int main(int argc, char** argv) {
  if (!std::getenv("BENCH_MESSAGES")) WIN_F_SetMessageSink(bench::quietSink);
  std::vector<size_t> sizes = bench::sizesFrom(argc, argv, {2, 5, 20});
  int failures = 0;
  for (size_t megabytes : sizes) {
    std::string rtf = bench::rtfDocument(megabytes);
    std::string rtfIn = temporary(".rtf", rtf.data(), rtf.size());
    bench::Bytes wp = bench::document(megabytes);
    std::string wpIn = temporary(".wp", wp.data(), wp.size());
    if (rtfIn.empty() || wpIn.empty()) return 1;
    double rtfMb = static_cast<double>(rtf.size()) / (1024.0 * 1024.0);
    double wpMb = static_cast<double>(wp.size()) / (1024.0 * 1024.0);
    if (!convert("RTF to RTF", "KIVN", rtfIn, rtfMb)) ++failures;
    if (!convert("WP to RTF", "TALVEN", wpIn, wpMb)) ++failures;
    oracle("pandoc", {"pandoc", "-f", "rtf", "-t", "rtf", rtfIn}, rtfMb);
    oracle("unrtf", {"unrtf", "--rtf", rtfIn}, rtfMb);
    unlink(rtfIn.c_str());
    unlink(wpIn.c_str());
  }
  return failures ? 1 : 0;
}
