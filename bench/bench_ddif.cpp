// Benchmark: times `cdaconv --ddif` of synthesized WordPerfect documents against wpd2text on the same files, with peak memory.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_doc.h"

namespace {

// Targets: at 5 MB at most this many times wpd2text's time and this many peak bytes per input
// byte; from the smallest to the largest size the time per MB within this spread.
constexpr double TimeRatioTarget = 1.5;
// For an input of 5 MB this lets the resident set reach 300 MB.
constexpr double PeakPerByteTarget = 60.0;
constexpr double LinearSpreadTarget = 0.20;
// Compared with the size asked for on the command line, so these two targets are judged only when
// 5 is among the sizes, as it is by default.
constexpr size_t TargetSize = 5;
constexpr int DefaultRepeats = 5;

// On a shared machine other work only ever adds time: the fastest run is the one that tells.
struct Timing {
  // Cleared by the first failed run and never set again; main also clears it for wpd2text when
  // that is not installed, which turns its columns into dashes.
  bool ok = true;
  double seconds = 1e300;      // the fastest of the runs
  double userSeconds = 1e300;  // the least processor time in user mode
  double peakBytes = 0;        // the highest resident set of the runs
};

// main looks for cdaconv in this directory, so the two programs have to lie side by side, whatever
// the working directory is.
std::string directoryOfSelf() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  // readlink writes no terminating null, so the length it returned bounds the string.
  std::string exe(path, static_cast<size_t>(n));
  size_t slash = exe.rfind('/');
  return slash == std::string::npos ? "." : exe.substr(0, slash);
}

// stat follows symbolic links, so a link to a program counts; the regular file test keeps out
// directories, whose execute bit only means they can be searched.
bool executable(const std::string& file) {
  struct stat st{};
  return stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(file.c_str(), X_OK) == 0;
}

// The program's path through PATH, or empty when it is not installed.
std::string onPath(const char* program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t at = 0;
  // The bound is inclusive so that an empty last entry is still tried, as the current directory:
  // with "/bin:" the second pass starts at 5, the size of the string, and looks in ".".
  while (at <= dirs.size()) {
    size_t colon = dirs.find(':', at);
    if (colon == std::string::npos) colon = dirs.size();
    std::string file = (colon > at ? dirs.substr(at, colon - at) : ".") + "/" + program;
    if (executable(file)) return file;
    at = colon + 1;
  }
  return {};
}

// One run of the command with its output thrown away; the wall time, the child's own time in user
// mode and its own peak.
bool runOnce(const std::vector<std::string>& command, double* seconds, double* userSeconds, double* peakBytes) {
  // The pointers lead into the strings of command, which stay alive until the child has been
  // waited for.
  std::vector<char*> argv;
  for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  auto start = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
    }
    // No search through PATH happens here, so the first element of command must be a path to the
    // program. The call returns only when it fails.
    execv(argv[0], argv.data());
    // Leaves without flushing the stdio buffers copied from the parent, which would print pending
    // table text twice. The status 127 makes the parent count the run as failed.
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  // wait4 reports the usage of this one child, whereas getrusage for children would mix in the
  // earlier runs.
  if (wait4(child, &status, 0, &usage) != child) return false;
  *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  *peakBytes = static_cast<double>(usage.ru_maxrss) * 1024.0;
  *userSeconds = static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) / 1e6;
  // A run ended by a signal or with a nonzero status is a failure, even though the times have been
  // filled in.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Folds one run into the totals. Each figure is kept on its own, so the least wall time and the
// least user time may come from different runs. After a failure further calls start no process.
void measureOnce(const std::vector<std::string>& command, Timing& t) {
  double seconds = 0, user = 0, peak = 0;
  if (!t.ok) return;
  if (!runOnce(command, &seconds, &user, &peak)) {
    t.ok = false;
    return;
  }
  t.seconds = std::min(t.seconds, seconds);
  t.userSeconds = std::min(t.userSeconds, user);
  t.peakBytes = std::max(t.peakBytes, peak);
}

bool writeFile(const std::string& path, const bench::Bytes& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first so that the file is closed even after a short write, and so that an error
  // met while flushing counts.
  return std::fclose(f) == 0 && ok;
}

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

}  // namespace

int main(int argc, char** argv) {
  int repeats = DefaultRepeats;
  std::vector<size_t> sizes;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-r") == 0 && i + 1 < argc) {
      // Text that is no number gives 0 and is raised to 1, as without a run the times would stay
      // at 1e300.
      repeats = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
      std::printf("usage: bench_ddif [-r REPEATS] [SIZE_MB]...   (default: -r %d 2 5 20)\n", DefaultRepeats);
      return 0;
    } else {
      sizes.push_back(std::strtoul(argv[i], nullptr, 10));
    }
  }
  if (sizes.empty()) sizes = {2, 5, 20};
  std::string cdaconv = directoryOfSelf() + "/cdaconv";
  if (!executable(cdaconv)) {
    std::fprintf(stderr, "bench_ddif: no cdaconv beside this program (%s)\n", cdaconv.c_str());
    return 1;
  }
  std::string wpd2text = onPath("wpd2text");
  if (wpd2text.empty()) std::printf("wpd2text is not installed (Debian: libwpd-tools): its columns are left out\n");

  std::printf("cdaconv --ddif against wpd2text, fastest of %d runs taken in turn, output to /dev/null\n",
              repeats);
  std::printf("%7s  %9s  %9s  %6s  %12s  %9s  %9s  %12s\n", "size MB", "ours s", "wpd2text", "ratio", "peak B/byte",
              "ours s/MB", "user s/MB", "wpd2text MB");
  struct Row {
    size_t megabytes;
    double inputBytes;
    Timing ours, theirs;
  };
  std::vector<Row> rows;
  int failures = 0;
  for (size_t mb : sizes) {
    bench::Bytes file = bench::document(mb);
    // Declared inside the loop because mkstemps overwrites the X's, and each size needs a fresh
    // template. The 3 passed below is the length of ".wp".
    char path[] = "/tmp/bench-ddif-XXXXXX.wp";
    int fd = mkstemps(path, 3);
    if (fd < 0) return 1;
    close(fd);
    if (!writeFile(path, file)) return 1;
    Row row{mb, static_cast<double>(file.size()), {}, {}};
    row.theirs.ok = !wpd2text.empty();
    // Taken in turn, so that both see the same load.
    for (int i = 0; i < repeats; ++i) {
      measureOnce({cdaconv, "--ddif", path}, row.ours);
      if (!wpd2text.empty()) measureOnce({wpd2text, path}, row.theirs);
    }
    unlink(path);
    double megabytes = row.inputBytes / (1024.0 * 1024.0);
    // The row is left out of the targets below and makes the exit status 1, but the remaining
    // sizes are still measured.
    if (!row.ours.ok) {
      std::printf("%7.1f  cdaconv --ddif failed\n", megabytes);
      ++failures;
      continue;
    }
    std::printf("%7.1f  %9.3f  ", megabytes, row.ours.seconds);
    if (row.theirs.ok)
      std::printf("%9.3f  %6.2f  ", row.theirs.seconds, row.ours.seconds / row.theirs.seconds);
    else
      std::printf("%9s  %6s  ", "-", "-");
    std::printf("%12.1f  %9.3f  %9.3f  ", row.ours.peakBytes / row.inputBytes, row.ours.seconds / megabytes,
                row.ours.userSeconds / megabytes);
    if (row.theirs.ok)
      std::printf("%12.1f\n", row.theirs.peakBytes / (1024.0 * 1024.0));
    else
      std::printf("%12s\n", "-");
    // Shows each row as soon as it is measured, even when the output goes to a pipe or a file.
    std::fflush(stdout);
    rows.push_back(row);
  }

  for (const Row& row : rows) {
    if (row.megabytes != TargetSize) continue;
    if (row.theirs.ok) {
      double ratio = row.ours.seconds / row.theirs.seconds;
      std::printf("target at %zu MB: time at most %.1f x wpd2text's: %.2f, %s\n", TargetSize, TimeRatioTarget, ratio,
                  verdict(ratio <= TimeRatioTarget));
    }
    double perByte = row.ours.peakBytes / row.inputBytes;
    std::printf("target at %zu MB: peak at most %.0f bytes per input byte: %.1f, %s\n", TargetSize, PeakPerByteTarget,
                perByte, verdict(perByte <= PeakPerByteTarget));
  }
  if (rows.size() >= 2) {
    double lowest = 1e300, highest = 0, lowestUser = 1e300, highestUser = 0;
    for (const Row& row : rows) {
      double megabytes = row.inputBytes / (1024.0 * 1024.0);
      lowest = std::min(lowest, row.ours.seconds / megabytes);
      highest = std::max(highest, row.ours.seconds / megabytes);
      lowestUser = std::min(lowestUser, row.ours.userSeconds / megabytes);
      highestUser = std::max(highestUser, row.ours.userSeconds / megabytes);
    }
    // With 0.50 s/MB at the best size and 0.58 at the worst the spread is 0.16, printed as 16.0%
    // and met; 0.61 would give 0.22 and miss.
    double spread = highest / lowest - 1.0;
    std::printf("target: time per MB within %.0f%% across the sizes: %.1f%%, %s (user time alone: %.1f%%)\n",
                100 * LinearSpreadTarget, 100 * spread, verdict(spread <= LinearSpreadTarget),
                100 * (highestUser / lowestUser - 1.0));
  }
  // A missed target is only printed; the status tells whether cdaconv failed on a size.
  return failures ? 1 : 0;
}
