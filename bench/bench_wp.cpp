// Benchmark: synthesizes WordPerfect 5.1 documents of a few megabytes and times them through the front end to DDIF.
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
#include "allg/cms.h"
#include "allg/ctm.h"
#include "bench/bench_doc.h"
#include "platform/cda/cda.h"
#include "platform/win/win.h"
#include "ddif/ddb_int.h"
#include "wp/wpp.h"

// Splits the cost of a conversion into its stages. For each size a forked child writes a
// synthesized document to a temporary file, lets DDB_F_Start read it, pulls aggregates until the
// status changes, then closes the conversion and deletes its roots. Clock readings between these
// steps give the stage times, and counters read along the way give the size of the tree and of the
// store.
const CmsIdentity CMS_Identity = {"TALVEN", "2.9-6"};

static void quietSink(const char*, const char*, unsigned) {}

// Stands in the place of the dispose callback of DDB_F_Start: it frees nothing and returns 0.
static int16_t noRelease(CnvContext*) { return 0; }
static int16_t readOnly(FILE* stream, const char* name, CtmNode** root, CnvContext* context) {
  return WPP_F_ReadDocument(stream, name, root, context);
}

// One document through the whole front end: the read and pre-pass inside DDB_F_Start, then the
// content pass while every aggregate is pulled, as the kernel does.
static int runOne(size_t megabytes) {
  bench::Bytes file = bench::document(megabytes);
  char path[] = "/tmp/bench-wp-XXXXXX.wp";
  int fd = mkstemps(path, 3);
  if (fd < 0 || write(fd, file.data(), file.size()) != static_cast<ssize_t>(file.size())) return 1;
  close(fd);
  std::string name = path;
  ItemListEntry items[] = {{static_cast<uint16_t>(name.size()), ItemSourceName, name.data()}, {0, ItemEnd, nullptr}};
  // Marks the handles in use before the conversion, both for counting those created since and for
  // deleting the roots from here on.
  CdaHandle mark = CDA_F_HandleMark();
  void* handle = nullptr;
  auto start = std::chrono::steady_clock::now();
  CdaStatus status = DDB_F_Start(items, &handle, readOnly, noRelease, ".doc", "WORDP", OpenBinary);
  auto parsed = std::chrono::steady_clock::now();
  // Read before the first pull, so the figures show the state after the read and pre-pass, without
  // the content pass.
  unsigned long treeBlocks = CDA_F_LiveBlocks(), treeBytes = CDA_F_LiveBytes();
  unsigned long aggregates = 0;
  while (status == ConvNormal) {
    CdaHandle aggregate = 0;
    uint32_t type = 0;
    status = DDB_F_GETAGGR(&handle, &aggregate, &type);
    ++aggregates;
  }
  auto pulled = std::chrono::steady_clock::now();
  bool ok = status == ConvEndOfDocument;
  // The difference of two marks: 40 before and 290 now give 250. This and the store size have to
  // be read before the close and the deletion below.
  unsigned long created = CDA_F_HandleMark() - mark;
  unsigned long storeBytes = CDA_F_StoreBytes();
  if (handle) DDB_F_CLOSE(&handle);
  auto closed = std::chrono::steady_clock::now();
  // The kernel's part: every aggregate of the conversion goes with its root.
  CDA_F_DeleteRootsFrom(mark);
  auto deleted = std::chrono::steady_clock::now();
  unlink(path);
  // With parsed at 1 s, pulled at 3 s, closed at 3.5 s and deleted at 4 s after the start, the
  // read takes 1 s, the way to DDIF 3 s, the teardown 0.5 s and the run 4 s, so the teardown is
  // 12.5% of the run. The close counts in the run only.
  double readSeconds = std::chrono::duration<double>(parsed - start).count();
  double allSeconds = std::chrono::duration<double>(pulled - start).count();
  double teardownSeconds = std::chrono::duration<double>(deleted - closed).count();
  double runSeconds = std::chrono::duration<double>(deleted - start).count();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  double mb = static_cast<double>(file.size()) / (1024.0 * 1024.0);
  std::printf("%6.1f MB  %s  read+pre-pass %6.3f s  to DDIF %6.3f s  %6.1f MB/s  with close and teardown %6.3f s"
              "  store teardown %6.3f s (%4.1f%%)  peak %7.1f MB\n",
              mb, ok ? "ok    " : "FAILED", readSeconds, allSeconds, mb / allSeconds, runSeconds, teardownSeconds,
              100.0 * teardownSeconds / runSeconds, usage.ru_maxrss / 1024.0);
  std::printf("          %lu aggregates handed out, %lu created; tree after the pre-pass %lu blocks, %.1f MB;"
              " store at the end %.1f MB\n",
              aggregates, created, treeBlocks, treeBytes / 1048576.0, storeBytes / 1048576.0);
  std::fflush(stdout);
  return ok ? 0 : 1;
}

int main(int argc, char** argv) {
  if (!std::getenv("BENCH_MESSAGES")) WIN_F_SetMessageSink(quietSink);
  std::vector<size_t> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::strtoul(argv[i], nullptr, 10));
  if (sizes.empty()) sizes = {2, 5, 20};
  int failures = 0;
  // Each size runs in a process of its own, so its peak memory is its own.
  for (size_t mb : sizes) {
    // Output still in the buffer would be copied by the fork and printed a second time when the
    // child flushes.
    std::fflush(stdout);
    pid_t child = fork();
    if (child == 0) _exit(runOne(mb));
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal has no exit status of its own, so WIFEXITED is tested first and a
    // crash counts as a failure.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failures;
  }
  return failures ? 1 : 0;
}
