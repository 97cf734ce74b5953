// Benchmark: synthesizes RTF documents of a few megabytes and times them through the front end to DDIF, beside unrtf and pandoc.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "allg/cms.h"
#include "bench/bench_doc_rtf.h"
#include "bench/bench_run.h"
#include "ddif/ddb_int.h"
#include "platform/cda/cda.h"
#include "platform/win/win.h"
#include "rtf/rtp.h"

const CmsIdentity CMS_Identity = {"KIVN", "3.0-2"};

// The time another program takes over the same file, or a note that it is not installed.
static void oracle(std::vector<std::string> command, const std::string& path, double mb) {
  if (!bench::installed(command[0].c_str())) {
    std::printf("          %-22s not installed\n", command[0].c_str());
    return;
  }
  std::string shown;
  for (const std::string& word : command) shown += (shown.empty() ? "" : " ") + word;
  command.push_back(path);
  bench::Outside o = bench::runOutside(command, 600);
  std::printf("          %-22s %6.3f s  %6.1f MB/s%s\n", shown.c_str(), o.seconds, mb / o.seconds,
              o.exitStatus ? "  (failed)" : "");
}

// One document through the whole front end: the read and pre-pass inside DDB_F_Start, then the content
// pass while every aggregate is pulled, as the kernel does.
static int runOne(size_t megabytes, const std::string& path, double mb) {
  ItemListEntry items[] = {{static_cast<uint16_t>(path.size()), ItemSourceName, path.data()}, {0, ItemEnd, nullptr}};
  CdaHandle mark = CDA_F_HandleMark();
  void* handle = nullptr;
  bench::Timer timer;
  CdaStatus status = DDB_F_Start(items, &handle, RTP_F_ReadDocument, RTP_F_Dispose, ".rtf", "RTF", OpenText);
  double readSeconds = timer.seconds();
  unsigned long aggregates = 0;
  while (status == ConvNormal) {
    CdaHandle aggregate = 0;
    uint32_t type = 0;
    status = DDB_F_GETAGGR(&handle, &aggregate, &type);
    ++aggregates;
  }
  double allSeconds = timer.seconds();
  bool ok = status == ConvEndOfDocument;
  if (handle) DDB_F_CLOSE(&handle);
  CDA_F_DeleteRootsFrom(mark);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%6zu MB  %s  read+pre-pass %6.3f s  to DDIF %6.3f s  %6.1f MB/s  %8lu aggregates  peak %7.1f MB\n",
              megabytes, ok ? "ok    " : "FAILED", readSeconds, allSeconds, mb / allSeconds, aggregates,
              usage.ru_maxrss / 1024.0);
  std::fflush(stdout);
  return ok ? 0 : 1;
}

int main(int argc, char** argv) {
  if (!std::getenv("BENCH_MESSAGES")) WIN_F_SetMessageSink(bench::quietSink);
  std::vector<size_t> sizes = bench::sizesFrom(argc, argv, {2, 5, 20});
  int failures = 0;
  for (size_t megabytes : sizes) {
    std::string file = bench::rtfDocument(megabytes);
    char path[] = "/tmp/bench-rtf-XXXXXX.rtf";
    int fd = mkstemps(path, 4);
    if (fd < 0 || write(fd, file.data(), file.size()) != static_cast<ssize_t>(file.size())) return 1;
    close(fd);
    double mb = static_cast<double>(file.size()) / (1024.0 * 1024.0);
    std::fflush(stdout);
    // Each size runs in a process of its own, so its peak memory is its own.
    pid_t child = fork();
    if (child == 0) _exit(runOne(megabytes, path, mb));
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failures;
    oracle({"unrtf", "--text"}, path, mb);
    oracle({"pandoc", "-f", "rtf", "-t", "plain"}, path, mb);
    unlink(path);
  }
  return failures ? 1 : 0;
}
