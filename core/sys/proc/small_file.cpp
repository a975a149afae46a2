// small_file.cpp - the whole of a small file read into a buffer (see
// small_file.h).
#include "core/sys/proc/small_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace tmr {

int sys_read_small(const char* path, char* buf, int cap) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  int n = 0;
  while (n < cap - 1) {
    ssize_t r = ::read(fd, buf + n, static_cast<size_t>(cap - 1 - n));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      int e = errno;
      ::close(fd);
      errno = e;
      return -1;
    }
    if (r == 0) break;
    n += static_cast<int>(r);
  }
  ::close(fd);
  buf[n] = '\0';
  return n;
}

}  // namespace tmr
