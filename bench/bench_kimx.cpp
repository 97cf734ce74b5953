// Benchmark: RTF to RTF and WordPerfect to RTF at 2, 5 and 20 MB through the kernel (KIVN or TALVEN into
// KIMX), beside pandoc -f rtf -t rtf and unrtf on the same RTF file when they are installed.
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
#include "platform/cda/cda.h"
#include "platform/win/win.h"

// One paragraph as a word processor writes it: formatted runs, an accented letter, a tab, now and then
// a footnote, a page field and a page break.
static void rtfParagraph(std::string& b, unsigned i) {
  b += "\\pard\\plain\\ql\\li0\\ri0\\sa160\\f0\\fs22 ";
  b += "The quick brown {\\b fox} jumps over the {\\i lazy} dog, with {\\ul underlined ones} in caf\\'e9 style.";
  b += "\\tab After a tab the {\\b line} goes on for a while before it ends.";
  if (i % 97 == 0) b += "{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} A footnote's text.}";
  if (i % 50 == 0) b += " Page {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}.";
  b += "\\par\r\n";
  if (i % 400 == 399) b += "\\page\r\n";
}

static std::string rtfDocument(size_t megabytes) {
  std::string b =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss Arial;}}"
      "{\\info{\\title Benchmark}{\\author bench}}\\paperw12240\\paperh15840\\margl1440\\margr1440\\sectd\r\n";
  size_t target = megabytes * 1024 * 1024;
  b.reserve(target + 4096);
  for (unsigned i = 0; b.size() < target; ++i) rtfParagraph(b, i);
  b += "}";
  return b;
}

static void quietSink(const char*, const char*, unsigned) {}

static double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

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
    auto start = std::chrono::steady_clock::now();
    CdaStatus status = CDA_F_Convert(run, &error);
    double took = seconds(start);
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
  std::string probe = "command -v " + argv[0] + " >/dev/null 2>&1";
  if (std::system(probe.c_str()) != 0) {
    std::printf("          %-10s not installed\n", label);
    return;
  }
  std::fflush(stdout);
  auto start = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child == 0) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  double took = seconds(start);
  bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  std::printf("%6.1f MB  %-10s %s %7.3f s  %6.1f MB/s  peak %7.1f MB\n", mb, label, ok ? "ok    " : "FAILED", took,
              mb / took, usage.ru_maxrss / 1024.0);
}

int main(int argc, char** argv) {
  if (!std::getenv("BENCH_MESSAGES")) WIN_F_SetMessageSink(quietSink);
  std::vector<size_t> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::strtoul(argv[i], nullptr, 10));
  if (sizes.empty()) sizes = {2, 5, 20};
  int failures = 0;
  for (size_t megabytes : sizes) {
    std::string rtf = rtfDocument(megabytes);
    std::string rtfIn = temporary(".rtf", rtf.data(), rtf.size());
    bench::Bytes wp = bench::document(megabytes);
    std::string wpIn = temporary(".wp", wp.data(), wp.size());
    if (rtfIn.empty() || wpIn.empty()) return 1;
    double rtfMb = static_cast<double>(rtf.size()) / (1024.0 * 1024.0);
    double wpMb = static_cast<double>(wp.size()) / (1024.0 * 1024.0);
    if (!convert("RTF to RTF", "KIVN", rtfIn, rtfMb)) ++failures;
    if (!convert("WP to RTF", "TALVEN", wpIn, wpMb)) ++failures;
    oracle("pandoc", {"timeout", "600", "pandoc", "-f", "rtf", "-t", "rtf", rtfIn}, rtfMb);
    oracle("unrtf", {"unrtf", "--rtf", rtfIn}, rtfMb);
    unlink(rtfIn.c_str());
    unlink(wpIn.c_str());
  }
  return failures ? 1 : 0;
}
