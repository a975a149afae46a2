// signal.cpp - signal dispositions, the recording handler and the safe point.
//
// The operating system's handler (on_signal) does only async-signal-safe
// work: it records the signal in a flag, or, for a crash signal, puts the
// default action back and raises the signal again so that the process ends
// with it. The owner's callback runs later, in sig_hnd, called from the safe
// point sig_poll.
//
// NOTES
// - The numbers of core/sys/base/signal.h are checked against <signal.h> here, so
//   that a caller naming kSigAbrt gets the system's SIGABRT.
// - sig_hnd may be entered again while a callback runs (a nested safe point,
//   or the hang-up raised by a read inside the callback); the entries are
//   counted over the life of the process and the 9th ends it at once.
#include "core/sys/base/signal.h"
#include "core/sys/base/signal_flag.h"

#include <signal.h>

#include <cstdlib>

namespace tmr {

static_assert(kSigHup == SIGHUP && kSigInt == SIGINT && kSigQuit == SIGQUIT);
static_assert(kSigIll == SIGILL && kSigAbrt == SIGABRT && kSigBus == SIGBUS);
static_assert(kSigFpe == SIGFPE && kSigKill == SIGKILL && kSigSegv == SIGSEGV);
static_assert(kSigPipe == SIGPIPE && kSigTerm == SIGTERM);
static_assert(kSigCount <= NSIG + 1);

// Written by the handler, read at the safe point (and in place by the loops
// of signal_flag.h).
volatile std::sig_atomic_t g_sig_any = 0;

namespace {

constexpr int kMaxEntries = 8;  // entries of sig_hnd allowed in a process's life

SigCallback g_callback[kSigCount];
int g_word[kSigCount];
int g_entries = 0;

// Written by the handler, read at the safe point.
volatile sig_atomic_t g_pending[kSigCount];

bool is_crash(int signo) {
  return signo == SIGSEGV || signo == SIGILL || signo == SIGFPE || signo == SIGABRT ||
         signo == SIGBUS;
}

// The operating system's handler: async-signal-safe work only.
void on_signal(int signo) {
  if (is_crash(signo)) {
    // Default action, then raise: the signal is blocked while this handler
    // runs, so it is delivered (and ends the process) when the handler
    // returns; a real fault also repeats at once with the default action.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(signo, &dfl, nullptr);
    raise(signo);
    return;
  }
  if (signo > 0 && signo < kSigCount) {
    g_pending[signo] = 1;
    g_sig_any = 1;
  }
}

void set_action(int signo, void (*handler)(int)) {
  struct sigaction act {};
  act.sa_handler = handler;
  sigemptyset(&act.sa_mask);
  act.sa_flags = 0;  // no SA_RESTART: blocking calls fail with EINTR
  sigaction(signo, &act, nullptr);  // a refused signal is passed over
}

// Installs the handler unless the signal is ignored now, in one call: the
// handler goes in and the action it replaced comes back. A signal that was
// ignored is ignored again at once, and one that came in between is
// dropped, as the ignoring would have dropped it. True when it stays
// ignored.
bool catch_unless_ignored(int signo) {
  struct sigaction act {};
  act.sa_handler = on_signal;
  sigemptyset(&act.sa_mask);
  act.sa_flags = 0;
  struct sigaction old {};
  if (sigaction(signo, &act, &old) != 0) return false;  // refused: passed over
  if ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_IGN) return false;
  set_action(signo, SIG_IGN);
  g_pending[signo] = 0;
  return true;
}

}  // namespace

void sig_set(const int* dispositions, const int* words, int count, SigCallback cb) {
  if (count > kSigCount) count = kSigCount;
  for (int i = 0; dispositions != nullptr && i < count; i++) {
    int d = dispositions[i];
    if (d == kSigLeave) continue;
    if (i == kSigEnd) {  // synchronous only: nothing to install
      g_callback[i] = cb;
      g_word[i] = words ? words[i] : 0;
      continue;
    }
    if (d == kSigIgnore) {
      set_action(i, SIG_IGN);
      continue;
    }
    if (d == kSigCatchUnlessIgnored) {
      if (catch_unless_ignored(i)) continue;
    } else {
      set_action(i, on_signal);
    }
    g_callback[i] = cb;
    g_word[i] = words ? words[i] : 0;
  }
  set_action(SIGPIPE, SIG_IGN);
}

void sig_hnd(int signo) {
  if (++g_entries > kMaxEntries) std::_Exit(1);
  // The handler stays installed (sigaction keeps it): nothing to re-arm.
  if (signo >= 0 && signo < kSigCount && g_callback[signo] != nullptr) {
    g_callback[signo](g_word[signo], signo);
  }
  std::exit(2);
}

void sig_poll() {
  if (!g_sig_any) return;
  g_sig_any = 0;
  for (int s = 1; s < kSigCount; s++) {
    if (g_pending[s]) {
      g_pending[s] = 0;
      sig_hnd(s);
    }
  }
}

}  // namespace tmr
