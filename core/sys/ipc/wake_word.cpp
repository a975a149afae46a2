// wake_word.cpp - anonymous shared objects, futex waits and wake-ups, the
// watch of a peer's descriptor.
#include "core/sys/ipc/wake_word.h"

#include <linux/futex.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "core/err/err.h"
#include "core/sys/base/signal.h"
#include "core/sys/base/sys_errno.h"

namespace tmr {

// ftruncate extends the new object with zeros; on failure the descriptor is closed so nothing
// stays open.
int sys_memfd(const char* name, int size) {
  int fd = ::memfd_create(name, MFD_CLOEXEC);
  if (fd < 0) return sys_fail(errno, "memfd");
  if (::ftruncate(fd, size) != 0) {
    // errno is saved first because close may overwrite it.
    int code = errno;
    ::close(fd);
    return sys_fail(code, "memfd");
  }
  return fd;
}

int64_t sys_fd_size(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return sys_fail(errno, "fd_size");
  return static_cast<int64_t>(st.st_size);
}

int sys_fd_cloexec(int fd) {
  int flags = ::fcntl(fd, F_GETFD);
  if (flags < 0 || ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC) != 0) return sys_fail(errno, "cloexec");
  return 0;
}

int sys_word_wait(const void* word, uint32_t expected, int timeout_ms) {
  struct timespec ts;
  // FUTEX_WAIT takes a relative timeout; e.g. 1500 ms gives 1 s and 500000000 ns.
  ts.tv_sec = timeout_ms / 1000;
  ts.tv_nsec = static_cast<long>(timeout_ms % 1000) * 1000000L;
  // The kernel sleeps only while the word still equals expected; r 0 means a wake-up, and any
  // other failure is answered 0 so the caller reads the word again.
  long r = ::syscall(SYS_futex, word, FUTEX_WAIT, expected, &ts, nullptr, 0);
  if (r == 0) return 0;
  if (errno == ETIMEDOUT) return 1;
  if (errno == EINTR) sig_poll();
  return 0;  // EAGAIN: the word had changed already
}

// Wakes at most one sleeper (count 1).
void sys_word_wake(const void* word) { ::syscall(SYS_futex, word, FUTEX_WAKE, 1, nullptr, nullptr, 0); }

int sys_fd_watch(int fd) {
  struct pollfd p;
  p.fd = fd;
  p.events = POLLIN;
  p.revents = 0;
  int r;
  // A zero timeout never blocks: poll only reports the current state, retried when a signal
  // interrupts it.
  while ((r = ::poll(&p, 1, 0)) < 0 && errno == EINTR) {
  }
  // revents may carry POLLHUP or POLLERR without being asked, so any nonzero value counts.
  return r > 0 && p.revents != 0 ? 1 : 0;
}

int64_t sys_mono_ns() {
  struct timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  // E.g. tv_sec 2 and tv_nsec 5 give 2000000005.
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void sys_spin_pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

}  // namespace tmr
