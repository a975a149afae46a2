// std_input.cpp - reading descriptor 0 directly.
#include "core/sys/fs/std_input.h"

#include <unistd.h>

#include <cerrno>

#include "core/err/err.h"
#include "core/sys/base/signal.h"
#include "core/sys/base/sys_errno.h"

namespace tmr {

// A negative count is refused; a count of 0 goes to read, which returns 0.
int sys_stdin_read(void* p, int n, const char* name) {
  if (n < 0) return seterr(E_INVALID, name);
  for (;;) {
    ssize_t r = ::read(0, p, static_cast<size_t>(n));
    if (r >= 0) return static_cast<int>(r);
    // An interrupted read lets sig_poll handle the caught signal and then reads again; any other
    // failure is reported as the mapped system error.
    if (errno != EINTR) return sys_fail(errno, name);
    sig_poll();
  }
}

}  // namespace tmr
