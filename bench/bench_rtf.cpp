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
#include "ddif/ddb_int.h"
#include "platform/cda/cda.h"
#include "platform/win/win.h"
#include "rtf/rtp.h"

const CmsIdentity CMS_Identity = {"KIVN", "3.0-2"};

// One paragraph as a current word processor writes it: runs in groups with revision marks, fonts, fields.
static void paragraph(std::string& b, unsigned i) {
  b += "\\pard\\plain \\ltrpar\\ql \\li0\\ri0\\sa160\\sl259\\slmult1\\widctlpar\\wrapdefault\\aspalpha\\aspnum"
       "\\faauto\\adjustright\\rin0\\lin0\\itap0 \\rtlch\\fcs1 \\af0\\afs22\\alang1025 \\ltrch\\fcs0 "
       "\\f0\\fs22\\lang1033\\langfe1033\\cgrid\\langnp1033\\langfenp1033 ";
  b += "{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\insrsid2296162 The quick brown fox jumps over the lazy dog, }";
  b += "{\\rtlch\\fcs1 \\ab\\af0 \\ltrch\\fcs0 \\b\\insrsid2296162 bold words}";
  b += "{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\insrsid2296162  and }";
  b += "{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\ul\\insrsid2296162 underlined ones}";
  b += "{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\insrsid2296162  in caf\\'e9 style.\\tab After a tab the line goes on.}";
  if (i % 97 == 0) b += "{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\cs15\\super\\chftn {\\footnote \\pard\\plain A footnote's text.\\par}}";
  if (i % 50 == 0) b += "{\\field{\\*\\fldinst {\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\insrsid2296162  PAGE }}{\\fldrslt 1}}";
  b += "{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\insrsid2296162 \\par }\r\n";
  if (i % 400 == 399) b += "\\page ";
}

static std::string document(size_t megabytes) {
  std::string b =
      "{\\rtf1\\adeflang1025\\ansi\\ansicpg1252\\uc1\\adeff0\\deff0\\deflang1033{\\fonttbl{\\f0\\froman\\fcharset0"
      "\\fprq2{\\*\\panose 02020603050405020304}Times New Roman;}{\\f1\\fswiss\\fcharset0\\fprq2 Arial;}}"
      "{\\colortbl;\\red0\\green0\\blue0;}{\\stylesheet{\\s0 Normal;}{\\*\\cs15 \\additive \\super footnote reference;}}"
      "{\\*\\rsidtbl \\rsid2296162}{\\info{\\title Benchmark}{\\author bench}}\\paperw12240\\paperh15840"
      "\\margl1440\\margr1440\\margt1440\\margb1440\\sectd ";
  size_t target = megabytes * 1024 * 1024;
  b.reserve(target + 4096);
  for (unsigned i = 0; b.size() < target; ++i) paragraph(b, i);
  b += "}";
  return b;
}

static void quietSink(const char*, const char*, unsigned) {}

// The time another program takes over the same file, or a note that it is not installed.
static void oracle(const char* program, const char* command, const std::string& path, double mb) {
  std::string probe = std::string("command -v ") + program + " >/dev/null 2>&1";
  if (std::system(probe.c_str()) != 0) {
    std::printf("          %-22s not installed\n", program);
    return;
  }
  std::string run = std::string(command) + " '" + path + "' >/dev/null 2>&1";
  auto start = std::chrono::steady_clock::now();
  int status = std::system(run.c_str());
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("          %-22s %6.3f s  %6.1f MB/s%s\n", command, seconds, mb / seconds, status ? "  (failed)" : "");
}

// One document through the whole front end: the read and pre-pass inside DDB_F_Start, then the content
// pass while every aggregate is pulled, as the kernel does.
static int runOne(size_t megabytes, const std::string& path, double mb) {
  ItemListEntry items[] = {{static_cast<uint16_t>(path.size()), ItemSourceName, path.data()}, {0, ItemEnd, nullptr}};
  CdaHandle mark = CDA_F_HandleMark();
  void* handle = nullptr;
  auto start = std::chrono::steady_clock::now();
  CdaStatus status = DDB_F_Start(items, &handle, RTP_F_ReadDocument, RTP_F_Dispose, ".rtf", "RTF", OpenText);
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
  double readSeconds = std::chrono::duration<double>(parsed - start).count();
  double allSeconds = std::chrono::duration<double>(pulled - start).count();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%6zu MB  %s  read+pre-pass %6.3f s  to DDIF %6.3f s  %6.1f MB/s  %8lu aggregates  peak %7.1f MB\n",
              megabytes, ok ? "ok    " : "FAILED", readSeconds, allSeconds, mb / allSeconds, aggregates,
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
  for (size_t megabytes : sizes) {
    std::string file = document(megabytes);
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
    oracle("unrtf", "unrtf --text", path, mb);
    oracle("pandoc", "pandoc -f rtf -t plain", path, mb);
    unlink(path);
  }
  return failures ? 1 : 0;
}
