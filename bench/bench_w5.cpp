// Benchmark: synthesizes Word 5 documents of a few megabytes and times them through SEPVEN's front end to DDIF, beside wps2text.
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
#include "bench/bench_doc_w5.h"
#include "bench/bench_run.h"
#include "ddif/ddb_int.h"
#include "platform/cda/cda.h"
#include "platform/win/win.h"
#include "tests/w5/w5_writer.h"
#include "w5/w5p.h"

// Measures the front end by acting as the consumer of its aggregates. main forks one child per
// size; the child stores a synthesized document in a temporary file, opens it with DDB_F_Start and
// calls DDB_F_GETAGGR until the status is no longer ConvNormal. wps2text then reads the same file,
// and the child's exit status tells main whether the conversion reached the end of the document.
const CmsIdentity CMS_Identity = {"SEPVEN", "2.9-9"};

using namespace w5w;

// wps2text on the same file: its time and peak memory, or a negative time when absent.
static void oracle(const char* path, double* time, double* peak) {
  bench::Outside o = bench::runOutside({"wps2text", path}, 600);
  *time = o.ran ? o.seconds : -1;
  *peak = o.peakMB;
}

static int runOne(size_t megabytes) {
  Bytes file = bench::w5Document(megabytes).bytes();
  char path[] = "/tmp/bench-w5-XXXXXX.doc";
  // The 4 is the length of ".doc": mkstemps replaces the six X before that suffix inside path
  // itself, so path has to be a writable array.
  int fd = mkstemps(path, 4);
  if (fd < 0 || write(fd, file.data(), file.size()) != static_cast<ssize_t>(file.size())) return 1;
  close(fd);
  std::string name = path;
  ItemListEntry items[] = {{static_cast<uint16_t>(name.size()), ItemSourceName, name.data()}, {0, ItemEnd, nullptr}};
  CdaHandle mark = CDA_F_HandleMark();
  void* handle = nullptr;
  bench::Timer timer;
  CdaStatus status = DDB_F_Start(items, &handle, W5P_F_ReadDocument, W5P_F_Dispose, ".txt", "WORD5", OpenBinary);
  double readSeconds = timer.seconds();
  unsigned long aggregates = 0;
  while (status == ConvNormal) {
    CdaHandle aggregate = 0;
    uint32_t type = 0;
    status = DDB_F_GETAGGR(&handle, &aggregate, &type);
    ++aggregates;
  }
  // The timer runs on from before DDB_F_Start, so this includes readSeconds: 0.4 s of reading and
  // 1.1 s of pulling give 1.5 s.
  double allSeconds = timer.seconds();
  bool ok = status == ConvEndOfDocument;
  if (handle) DDB_F_CLOSE(&handle);
  CDA_F_DeleteRootsFrom(mark);
  rusage usage{};
  // ru_maxrss is in kB on Linux. The peak includes the synthesized document, which stays in memory
  // until this function returns.
  getrusage(RUSAGE_SELF, &usage);
  double oracleSeconds = 0, oraclePeak = 0;
  oracle(path, &oracleSeconds, &oraclePeak);
  unlink(path);
  double mb = static_cast<double>(file.size()) / (1024.0 * 1024.0);
  std::printf("%6.1f MB  %s  read+pre-pass %6.3f s  to DDIF %6.3f s  %6.1f MB/s  %8lu aggregates  peak %7.1f MB",
              mb, ok ? "ok    " : "FAILED", readSeconds, allSeconds, mb / allSeconds, aggregates, usage.ru_maxrss / 1024.0);
  if (oracleSeconds >= 0)
    std::printf("  |  wps2text %6.3f s  %6.1f MB/s  peak %7.1f MB\n", oracleSeconds, mb / oracleSeconds, oraclePeak);
  else
    std::printf("  |  wps2text not installed\n");
  std::fflush(stdout);
  return ok ? 0 : 1;
}

int main(int argc, char** argv) {
  if (!std::getenv("BENCH_MESSAGES")) WIN_F_SetMessageSink(bench::quietSink);
  std::vector<size_t> sizes = bench::sizesFrom(argc, argv, {2, 5});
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
  // The count is reduced to 0 or 1 because an exit status keeps only 8 bits: 256 failures would
  // read as 0.
  return failures ? 1 : 0;
}
