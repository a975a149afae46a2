// signal_hold.h - a signal ignored for the length of a piece of work, its
// previous handling put back afterwards (commit and rollback must not be
// cut in the middle by an interrupt).
//
// NOTES
// - The previous action is kept whole in the SigHold (handler, mask and
//   flags), so that a caught, ignored or default signal comes back exactly
//   as it was. Holds nest when released in the reverse order.
#pragma once

namespace tmr {

struct SigHold {
  int signo = 0;
  int held = 0;                      // 1 between sig_hold and sig_release
  alignas(16) unsigned char prev[256];  // the previous action
};

// Ignores signal `signo` and keeps its previous action in *h. Returns 0;
// error 26 "sig_hold" for a signal outside 1..63; the system's error (the
// signal then unchanged, h not held).
int sig_hold(SigHold* h, int signo);
// Puts back the action kept by sig_hold (nothing for a SigHold not held).
// Returns 0 or the system's error; h is no longer held either way.
int sig_release(SigHold* h);
// 1 when signal `signo` is ignored now, 0 when not, error 26 "sig_ignored"
// for a signal outside 1..63.
int sig_ignored(int signo);

}  // namespace tmr
