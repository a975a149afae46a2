// fd_io.cpp - whole reads and writes on descriptors, pipes, moving
// descriptors.
//
// NOTES
// - The cap of sys_io_cap is for tests only; it is 0 (off) in programs.
#include "core/sys/base/fd_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "core/err/err.h"
#include "core/sys/base/fault.h"
#include "core/sys/base/signal.h"
#include "core/sys/base/sys_errno.h"

namespace tmr {

namespace {
int g_io_cap = 0;
}  // namespace

void sys_io_cap(int max_bytes) { g_io_cap = max_bytes > 0 ? max_bytes : 0; }

int sys_io_capped(int n) { return g_io_cap > 0 && n > g_io_cap ? g_io_cap : n; }

int sys_fd_write(int fd, const void* p, int n) {
  const char* at = static_cast<const char*>(p);
  while (n > 0) {
    ssize_t w = ::write(fd, at, static_cast<size_t>(sys_io_capped(n)));
    if (w < 0) {
      if (errno == EINTR) {
        sig_poll();
        continue;
      }
      if (errno == EPIPE) return seterr(E_CHANNEL, "w_fd");
      return sys_fail(errno, "");
    }
    at += w;
    n -= static_cast<int>(w);
  }
  return 0;
}

int sys_fd_read(int fd, void* p, int n) {
  char* at = static_cast<char*>(p);
  while (n > 0) {
    ssize_t r = ::read(fd, at, static_cast<size_t>(sys_io_capped(n)));
    if (r < 0) {
      if (errno == EINTR) {
        sig_poll();
        continue;
      }
      return sys_fail(errno, "");
    }
    if (r == 0) return seterr(E_CHANNEL, "r_fd");
    at += r;
    n -= static_cast<int>(r);
  }
  return 0;
}

int sys_pipe(int fds[2]) {
  if (int code = sys_fault_hit(SysCall::kPipe)) return sys_fail(code, "pipe");
  if (::pipe2(fds, O_CLOEXEC) != 0) return sys_fail(errno, "pipe");
  return 0;
}

int sys_fd_move(int old_r, int new_r, int old_w, int new_w) {
  // When the write descriptor sits where the read one is to go, it is
  // first moved out of the way, so that no move overwrites the other.
  int w = old_w;
  int parked = -1;
  if (old_w == new_r && old_r != new_r) {
    parked = ::fcntl(old_w, F_DUPFD_CLOEXEC, 3);
    if (parked < 0) return sys_fail(errno, "chnstd");
    w = parked;
  }
  if (old_r != new_r && ::dup2(old_r, new_r) < 0) {
    int code = errno;
    if (parked >= 0) ::close(parked);
    return sys_fail(code, "chnstd");
  }
  if (w != new_w && ::dup2(w, new_w) < 0) {
    int code = errno;
    if (parked >= 0) ::close(parked);
    return sys_fail(code, "chnstd");
  }
  if (old_r != new_r && old_r != new_w) ::close(old_r);
  if (parked >= 0) {
    ::close(parked);  // old_w itself became new_r
  } else if (old_w != new_w && old_w != new_r) {
    ::close(old_w);
  }
  return 0;
}

}  // namespace tmr
