// Files by name and the destination: what a name names, and a file replaced only once it is whole.
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "allg/csi.h"

// A chain of symbolic links longer than this is taken for a loop, as the system itself does.
enum : int { LinkHopsMax = 40 };
// Names tried for a temporary file before giving up; a name is taken only by a file of another run.
enum : int { TemporaryAttempts = 100 };
// The part of the target's name kept in the temporary's, so that the temporary's fits a directory entry.
enum : size_t { TemporaryStemMax = 64 };
// Permission bits kept from a replaced file; a new file gets what the umask leaves of these.
enum : mode_t { PermissionBits = 07777, NewFileMode = 0666 };

int16_t CSI_F_FileKind(const char* name) {
  struct stat st;
  if (!name || stat(name, &st) != 0) return CsiFileMissing;
  return S_ISREG(st.st_mode) ? CsiFileRegular : CsiFileOther;
}

static std::string directoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Where a chain of symbolic links ends: replacing a link's target keeps the link. A link to
// nothing ends in the name it points to, which the new file then takes. False with errno set.
static bool chainEnd(std::string& path) {
  for (int hop = 0; hop < LinkHopsMax; ++hop) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    std::vector<char> buffer(CsiSpecSize);
    ssize_t n = readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) return false;
    if (static_cast<size_t>(n) >= buffer.size()) {
      errno = ENAMETOOLONG;
      return false;
    }
    std::string to(buffer.data(), static_cast<size_t>(n));
    path = to[0] == '/' ? to : directoryOf(path) + to;
  }
  errno = ELOOP;
  return false;
}

static bool putName(char* out, const std::string& name) {
  if (name.size() >= CsiSpecSize) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::memcpy(out, name.c_str(), name.size() + 1);
  return true;
}

static unsigned long randomNumber() {
  unsigned long number = 0;
  if (getrandom(&number, sizeof number, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof number)) return number;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<unsigned long>(now.tv_nsec) ^ (static_cast<unsigned long>(getpid()) << 20);
}

// Creates a new file beside target, never opening one that exists or following a link: the
// descriptor, or -1 with errno set. Its name goes to out (CsiSpecSize bytes).
static int createTemporary(const std::string& target, char* out) {
  std::string directory = directoryOf(target);
  std::string stem = target.substr(directory.size(), TemporaryStemMax);
  for (int attempt = 0; attempt < TemporaryAttempts; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08lx", randomNumber() & 0xFFFFFFFFul);
    std::string name = directory + "." + stem + suffix;
    if (!putName(out, name)) return -1;
    int fd = open(out, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, NewFileMode);
    if (fd >= 0) return fd;
    out[0] = '\0';
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

// Removes the temporary file, keeping the errno of what failed.
static void removeTemporary(CsiOutput* output) {
  int saved = errno;
  if (output->temporary[0]) unlink(output->temporary);
  output->temporary[0] = '\0';
  errno = saved;
}

FILE* CSI_F_OpenOutput(CsiOutput* output, const char* name, const char* mode) {
  output->stream = nullptr;
  output->target[0] = output->temporary[0] = '\0';
  if (!name || !mode) {
    errno = EINVAL;
    return nullptr;
  }
  std::string target = name;
  if (!chainEnd(target) || !putName(output->target, target)) return nullptr;
  struct stat st;
  bool exists = stat(output->target, &st) == 0;
  // A device or a FIFO cannot be replaced, and what is written to it is not a file to keep.
  if (exists && !S_ISREG(st.st_mode)) {
    output->stream = std::fopen(name, mode);
    return output->stream;
  }
  // A file the user may not write is not replaced either.
  if (exists && access(output->target, W_OK) != 0) return nullptr;
  int fd = createTemporary(target, output->temporary);
  if (fd < 0) return nullptr;
  if ((exists && fchmod(fd, st.st_mode & PermissionBits) != 0) || !(output->stream = fdopen(fd, mode))) {
    int saved = errno;
    close(fd);
    errno = saved;
    removeTemporary(output);
    return nullptr;
  }
  return output->stream;
}

int CSI_F_CloseOutput(CsiOutput* output) {
  if (!output->stream) return 0;
  // Buffered bytes fail only at the flush or the close; an earlier failed write leaves the error mark.
  errno = 0;
  int flushError = std::fflush(output->stream) != 0 || std::ferror(output->stream) ? (errno ? errno : EIO) : 0;
  errno = 0;
  int closeError = std::fclose(output->stream) != 0 ? (errno ? errno : EIO) : 0;
  output->stream = nullptr;
  return flushError ? flushError : closeError;
}

int CSI_F_KeepOutput(CsiOutput* output) {
  if (!output->temporary[0]) return 0;
  if (std::rename(output->temporary, output->target) != 0) {
    int error = errno ? errno : EIO;
    removeTemporary(output);
    return error;
  }
  output->temporary[0] = '\0';
  return 0;
}

void CSI_F_DropOutput(CsiOutput* output) {
  if (output->stream) std::fclose(output->stream);
  output->stream = nullptr;
  removeTemporary(output);
}
