// What the benchmarks share: a quiet message sink, a timer, the peak memory of a run and the timing of an outside program.
#pragma once
#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace bench {

// Message boxes cost time and flood the terminal: the benchmarks drop them unless BENCH_MESSAGES is set.
inline void quietSink(const char*, const char*, unsigned) {}

// The sizes in MB named on the command line, or the defaults when none is named.
inline std::vector<size_t> sizesFrom(int argc, char** argv, std::vector<size_t> defaults) {
  std::vector<size_t> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::strtoul(argv[i], nullptr, 10));
  return sizes.empty() ? defaults : sizes;
}

struct Timer {
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  double seconds() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); }
};

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"), as MB; 0 where the file is not there.
inline double statusMB(const char* field) {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  double mb = 0;
  size_t n = std::strlen(field);
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, field, n) == 0 && line[n] == ':') mb = std::strtod(line + n + 1, nullptr) / 1024.0;
  std::fclose(f);
  return mb;
}

// The peak of one run inside a process that runs many: the kernel's high-water mark is reset before it
// (writing 5 to clear_refs) and read after it, less what the process held before. What earlier runs freed
// is first given back to the system, or a run would reuse it unseen.
struct PeakMemory {
  double before = 0;
  bool reset = false;
  void start() {
    malloc_trim(0);
    int fd = open("/proc/self/clear_refs", O_WRONLY);
    reset = fd >= 0 && write(fd, "5", 1) == 1;
    if (fd >= 0) close(fd);
    before = statusMB("VmRSS");
  }
  // MB above the size before the run; negative when the mark could not be reset.
  double aboveStart() const { return reset ? statusMB("VmHWM") - before : -1; }
};

inline bool installed(const char* program) {
  std::string probe = std::string("command -v ") + program + " >/dev/null 2>&1";
  return std::system(probe.c_str()) == 0;
}

struct Outside {
  bool ran = false;       // the program could be started
  bool timedOut = false;  // and was stopped after the time allowed
  int exitStatus = -1;
  double seconds = 0;
  double peakMB = 0;      // its own peak resident size, as last seen while it ran
};

// VmHWM of another process in MB, 0 once it has ended.
inline double peakOf(pid_t pid) {
  std::string path = "/proc/" + std::to_string(pid) + "/status";
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return 0;
  char line[256];
  double mb = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "VmHWM:", 6) == 0) mb = std::strtod(line + 6, nullptr) / 1024.0;
  std::fclose(f);
  return mb;
}

// Runs a program with no input and its output thrown away, in a process group of its own so that what it
// starts ends with it when it runs out of time. Its peak is watched from the moment it has replaced the
// forked copy of this process: the child's own figure at its end would count this process's size too.
inline Outside runOutside(const std::vector<std::string>& args, double timeoutSeconds) {
  Outside o;
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int started[2];
  if (pipe2(started, O_CLOEXEC) != 0) return o;
  std::fflush(stdout);
  Timer timer;
  pid_t child = fork();
  if (child < 0) return o;
  if (child == 0) {
    setpgid(0, 0);
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) dup2(null, 0), dup2(null, 1), dup2(null, 2);
    execvp(argv[0], argv.data());
    char failed = 1;
    if (write(started[1], &failed, 1) != 1) _exit(126);
    _exit(127);
  }
  setpgid(child, child);
  close(started[1]);
  // The pipe closes on the exec, or carries a byte when the program could not be started.
  char failed = 0;
  bool execFailed = read(started[0], &failed, 1) == 1;
  close(started[0]);
  int status = 0;
  for (;;) {
    if (!execFailed) o.peakMB = std::max(o.peakMB, peakOf(child));
    pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (done < 0) return o;
    if (timer.seconds() > timeoutSeconds) {
      kill(-child, SIGKILL);
      waitpid(child, &status, 0);
      o.timedOut = true;
      break;
    }
    usleep(1000);
  }
  o.seconds = timer.seconds();
  o.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  o.ran = !execFailed;
  return o;
}

}  // namespace bench
