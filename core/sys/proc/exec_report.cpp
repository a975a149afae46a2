// exec_report.cpp - the exec-failure report between a forked child and its parent.
#include "core/sys/proc/exec_report.h"

#include <unistd.h>

#include <cerrno>

namespace tmr {

void exec_report_fail(int report_fd) {
  int code = errno;
  ssize_t w = ::write(report_fd, &code, sizeof code);
  (void)w;
  ::_exit(127);
}

int exec_report_read(int fd) {
  int code = 0;
  ssize_t n;
  do {
    n = ::read(fd, &code, sizeof code);
  } while (n < 0 && errno == EINTR);
  if (n == static_cast<ssize_t>(sizeof code)) return code != 0 ? code : EIO;
  if (n < 0) return errno;
  return 0;
}

}  // namespace tmr
