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
#include "platform/cda/cda.h"
#include "platform/win/win.h"
#include "ddif/ddb_int.h"
#include "wp/wpp.h"

const CmsIdentity CMS_Identity = {"TALVEN", "2.9-6"};

using Bytes = std::vector<uint8_t>;

static void put(Bytes& b, size_t offset, uint32_t value, int width) {
  for (int i = 0; i < width; ++i) b[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

static void append(Bytes& b, const char* text) { b.insert(b.end(), text, text + std::strlen(text)); }

// A variable-length code of total size bytes with the fields already in place.
static void var(Bytes& b, uint8_t group, uint8_t sub, uint32_t size, std::initializer_list<std::pair<uint32_t, uint16_t>> words) {
  size_t at = b.size();
  b.resize(at + size, 0);
  uint32_t n = size - 4;
  b[at] = group, b[at + 1] = sub;
  put(b, at + 2, n, 2);
  for (auto [offset, value] : words) put(b, at + offset, value, 2);
  put(b, at + n, n, 2);
  b[at + n + 2] = sub, b[at + n + 3] = group;
}

static void fixed(Bytes& b, uint8_t code, uint32_t length, uint8_t first, uint8_t second = 0) {
  size_t at = b.size();
  b.resize(at + length, 0);
  b[at] = b[at + length - 1] = code;
  b[at + 1] = first;
  if (length > 3) b[at + 2] = second;
}

// One paragraph of ordinary text with the codes a real document is full of.
static void paragraph(Bytes& b, unsigned i) {
  static const uint16_t hashes[] = {0x0043, 0x1B52, 0x2A7F};
  if (i % 50 == 0) var(b, 0xD1, 0x01, 36, {{5, static_cast<uint16_t>(500 + 100 * (i % 3))}, {23, hashes[i % 3]}});
  append(b, "The quick brown fox jumps over the lazy dog, ");
  fixed(b, 0xC3, 3, 12);
  append(b, "bold words");
  fixed(b, 0xC4, 3, 12);
  append(b, " and ");
  fixed(b, 0xC3, 3, 14);
  append(b, "underlined ones");
  fixed(b, 0xC4, 3, 14);
  append(b, " in caf");
  fixed(b, 0xC0, 4, 41, 1);
  append(b, " style.");
  fixed(b, 0xC1, 9, 0);
  append(b, "After a tab the line goes on for a while before it ends.");
  if (i % 97 == 0) {
    size_t at = b.size();
    var(b, 0xD6, 0x00, 19 + 4 + 20, {});
    std::memcpy(&b[at + 19], "A footnote's text. ", 19);
  }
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

static int16_t noRelease(CnvContext*) { return 0; }
static int16_t readOnly(FILE* stream, const char* name, CtmNode** root, CnvContext* context) {
  return WPP_F_ReadDocument(stream, name, root, context);
}

// One document through the whole front end: the read and pre-pass inside DDB_F_Start, then the
// content pass while every aggregate is pulled, as the kernel does.
static int runOne(size_t megabytes) {
  Bytes file = document(megabytes);
  char path[] = "/tmp/bench-wp-XXXXXX.wp";
  int fd = mkstemps(path, 3);
  if (fd < 0 || write(fd, file.data(), file.size()) != static_cast<ssize_t>(file.size())) return 1;
  close(fd);
  std::string name = path;
  ItemListEntry items[] = {{static_cast<uint16_t>(name.size()), ItemSourceName, name.data()}, {0, ItemEnd, nullptr}};
  CdaHandle mark = CDA_F_HandleMark();
  void* handle = nullptr;
  auto start = std::chrono::steady_clock::now();
  CdaStatus status = DDB_F_Start(items, &handle, readOnly, noRelease, ".doc", "WORDP", OpenBinary);
  auto parsed = std::chrono::steady_clock::now();
  unsigned long aggregates = 0;
  while (status == ConvNormal) {
    CdaHandle aggregate = 0;
    uint32_t type = 0;
    status = DDB_F_GETAGGR(&handle, &aggregate, &type);
    ++aggregates;
  }
  auto pulled = std::chrono::steady_clock::now();
  bool ok = status == ConvEndOfDocument;
  if (handle) DDB_F_CLOSE(&handle);
  CDA_F_DeleteRootsFrom(mark);
  unlink(path);
  double readSeconds = std::chrono::duration<double>(parsed - start).count();
  double allSeconds = std::chrono::duration<double>(pulled - start).count();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  double mb = static_cast<double>(file.size()) / (1024.0 * 1024.0);
  std::printf("%6.1f MB  %s  read+pre-pass %6.3f s  to DDIF %6.3f s  %6.1f MB/s  %8lu aggregates  peak %7.1f MB\n",
              mb, ok ? "ok    " : "FAILED", readSeconds, allSeconds, mb / allSeconds, aggregates,
              usage.ru_maxrss / 1024.0);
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
    std::fflush(stdout);
    pid_t child = fork();
    if (child == 0) _exit(runOne(mb));
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failures;
  }
  return failures ? 1 : 0;
}
