// signal_hold.cpp - a signal ignored for the length of a piece of work.
#include "core/sys/proc/signal_hold.h"

#include <signal.h>

#include <cerrno>
#include <cstring>

#include "core/err/err.h"
#include "core/sys/base/sys_errno.h"

namespace tmr {

// prev holds a struct sigaction as raw bytes; this checks that it fits in the 256 bytes.
static_assert(sizeof(struct sigaction) <= sizeof(SigHold::prev), "room for the kept action");

namespace {
bool sig_ok(int signo) { return signo >= 1 && signo < 64; }
}  // namespace

int sig_hold(SigHold* h, int signo) {
  // Cleared first so that a failed hold leaves h not held, and a later sig_release does nothing.
  h->held = 0;
  if (!sig_ok(signo)) return seterr(E_INVALID, "sig_hold");
  struct sigaction ign {};
  ign.sa_handler = SIG_IGN;
  sigemptyset(&ign.sa_mask);
  struct sigaction old {};
  // The same call installs SIG_IGN and returns the previous action, so there is no gap between
  // reading and replacing it.
  if (::sigaction(signo, &ign, &old) != 0) return sys_fail(errno, "sig_hold");
  std::memcpy(h->prev, &old, sizeof old);
  h->signo = signo;
  h->held = 1;
  return 0;
}

int sig_release(SigHold* h) {
  if (!h->held) return 0;
  // Cleared before sigaction runs, so h is no longer held even when putting the action back fails.
  h->held = 0;
  struct sigaction old {};
  std::memcpy(&old, h->prev, sizeof old);
  if (::sigaction(h->signo, &old, nullptr) != 0) return sys_fail(errno, "sig_release");
  return 0;
}

int sig_ignored(int signo) {
  if (!sig_ok(signo)) return seterr(E_INVALID, "sig_ignored");
  struct sigaction cur {};
  if (::sigaction(signo, nullptr, &cur) != 0) return sys_fail(errno, "sig_ignored");
  // Only SIG_IGN gives 1; a default or caught handler gives 0.
  return cur.sa_handler == SIG_IGN ? 1 : 0;
}

}  // namespace tmr
