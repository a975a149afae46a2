// signal_flag.h - the recorded-signal flag, for loops that reach the safe
// point before every step.
//
// sig_poll (signal.h) is a call; a loop that polls before each of its
// steps (the execution loop) tests this flag in place and calls sig_poll
// only when it is set. The flag is set by the operating system's handler
// after it recorded a signal and cleared by sig_poll.
//
// NOTES
// - Included directly by those loops, apart from base.h, so that only
//   their files depend on it.
#pragma once

#include <csignal>

namespace tmr {

// Non-zero when a caught signal was recorded since the last sig_poll.
extern volatile std::sig_atomic_t g_sig_any;

// True when sig_poll has work: a signal was recorded.
inline bool sig_recorded() { return g_sig_any != 0; }

}  // namespace tmr
