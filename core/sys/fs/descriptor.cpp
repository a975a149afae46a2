// descriptor.cpp - bare file descriptors.
#include "core/sys/fs/descriptor.h"

#include "core/sys/fs/descriptor_copy.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "core/sys/base/fault.h"
#include "core/sys/base/sys_errno.h"

namespace tmr {

int sys_open_readonly(const char* path) {
  if (int code = sys_fault_hit(SysCall::kOpen)) return sys_fail(code, path);
  int fd;
  do {
    fd = ::open(path, O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return sys_fail(errno, path);
  return fd;
}

int sys_dup_fd(int fd, const char* name) {
  if (int code = sys_fault_hit(SysCall::kOpen)) return sys_fail(code, name);
  int copy;
  do {
    copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  } while (copy < 0 && errno == EINTR);
  if (copy < 0) return sys_fail(errno, name);
  return copy;
}

int sys_close(int fd) {
  // On Linux the descriptor is released even when close reports EINTR:
  // closing it again could close a descriptor opened meanwhile.
  if (::close(fd) != 0 && errno != EINTR) return sys_fail(errno, "sys_close");
  return 0;
}

}  // namespace tmr
