// whole_file.cpp - a local file read in one piece.
#include "core/sys/fs/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/err/err.h"
#include "core/sys/base/sys_errno.h"

namespace tmr {

int sys_read_whole(const char* path, std::string* out, int max_bytes) {
  // *out is emptied first so that a failed open also leaves it empty.
  out->clear();
  int fd;
  do {
    fd = ::open(path, O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return sys_fail(errno, path);
  char buf[8192];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int e = errno;
      ::close(fd);
      out->clear();
      return sys_fail(e, path);
    }
    if (n == 0) break;
    // The check comes before the append, so a file of exactly max_bytes is accepted: with
    // max_bytes 10000, reads of 8192 then 1808 pass, while 8192 then 1809 give E_FBIG.
    if (out->size() + static_cast<size_t>(n) > static_cast<size_t>(max_bytes)) {
      ::close(fd);
      out->clear();
      return seterr(E_FBIG, path);
    }
    out->append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  // The size fits an int because it never exceeds max_bytes.
  return static_cast<int>(out->size());
}

}  // namespace tmr
