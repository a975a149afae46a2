// private_file.cpp - files created readable by their owner only.
#include "core/sys/fs/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/sys/base/sys_errno.h"

namespace tmr {

int sys_create_private(const char* path) {
  int fd;
  do {
    fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return sys_fail(errno, path);
  // The mode given to open applies only to a new file.
  if (::fchmod(fd, 0600) != 0) {
    int e = errno;
    ::close(fd);
    return sys_fail(e, path);
  }
  return fd;
}

}  // namespace tmr
