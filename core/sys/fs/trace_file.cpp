// trace_file.cpp - creation of protocol trace files.
//
// open(2) with O_NOFOLLOW and mode 0600, then a stream over the descriptor.
// An older file is truncated and set to 0600 so that a trace never stays
// readable by others; anything but a regular file (a FIFO, a device) is
// refused. Every failure closes what was opened and gives null.
#include "core/sys/fs/trace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tmr {

std::FILE* trace_fopen(const char* path) {
  if (path == nullptr || path[0] == '\0') return nullptr;
  int fd;
  do {
    fd = open(path, O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fchmod(fd, 0600) != 0) {
    close(fd);
    return nullptr;
  }
  std::FILE* f = fdopen(fd, "w+");
  if (f == nullptr) close(fd);
  return f;
}

int trace_open_append(const char* path) {
  if (path == nullptr || path[0] == '\0') return -1;
  int fd;
  do {
    // Without O_NONBLOCK a FIFO at the path would hold the open until a
    // reader comes; it is refused below anyway.
    fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st {};
  int flags = fcntl(fd, F_GETFL);
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fchmod(fd, 0600) != 0 || flags < 0 ||
      fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

long trace_pid() { return static_cast<long>(getpid()); }

}  // namespace tmr
