// signal.h - signal dispositions and the process's signal handler.
//
// A program hands sig_set a table of dispositions indexed by signal number
// and one callback. A caught signal never runs the callback inside the
// operating system's handler: the handler only records the signal (the only
// work that is safe there), and the callback runs at the next safe point,
// when the execution loop or a blocking read calls sig_poll. sig_hnd then
// counts the entry, calls the callback with its word and the signal, and
// ends the process with exit code 2 when the callback returns.
//
// Crash signals (SIGSEGV, SIGILL, SIGFPE, SIGABRT, SIGBUS) cannot wait for a
// safe point: when caught, the handler ends the process at once by raising
// the signal again with its default action (no callback runs).
//
// NOTES
// - Signal numbers are the Linux ones; callers name them with the constants
//   below (SIGABRT is 6 and SIGHUP, the hang-up signal, is 1). Number 0 is
//   the end requested by the terminal layer: it is never delivered by the
//   system, only raised synchronously with sig_hnd(kSigEnd); sig_set only
//   records its callback and word.
// - Handlers are installed without SA_RESTART, so a blocking system call
//   interrupted by a caught signal fails with EINTR: its caller calls
//   sig_poll and then retries.
// - sig_set always ignores SIGPIPE, so that writing on a broken pipe or
//   socket fails with EPIPE (an error) instead of ending the process.
#pragma once

namespace tmr {

// Signal numbers by name.
constexpr int kSigEnd = 0;    // end requested by the terminal layer (synchronous only)
constexpr int kSigHup = 1;    // hang-up: the client channel failed
constexpr int kSigInt = 2;    // interrupt
constexpr int kSigQuit = 3;
constexpr int kSigIll = 4;    // illegal instruction (crash)
constexpr int kSigAbrt = 6;   // abort (crash)
constexpr int kSigBus = 7;    // bus error (crash)
constexpr int kSigFpe = 8;    // arithmetic fault (crash)
constexpr int kSigKill = 9;
constexpr int kSigSegv = 11;  // invalid memory access (crash)
constexpr int kSigPipe = 13;  // broken pipe (always ignored by sig_set)
constexpr int kSigTerm = 15;  // termination request
constexpr int kSigCount = 64; // a disposition table covers numbers 0..63

// Dispositions of a sig_set table.
constexpr int kSigLeave = 0;         // leave the signal as it is
constexpr int kSigIgnore = 1;        // ignore it
constexpr int kSigCatchUnlessIgnored = 2;  // catch it unless it is ignored now
constexpr int kSigCatch = 3;         // catch it (any value other than 0..2)

// Callback of a caught signal: receives the signal's word and its number.
using SigCallback = void (*)(int word, int signo);

// Installs the dispositions d[0..count-1] (d[i] for signal i; count is cut
// to kSigCount) with callback `cb`; words[i] (0 when `words` is null) is
// passed to the callback for signal i. d = 0 leaves signal i alone, 1
// ignores it, 2 catches it unless it is being ignored (then it stays
// ignored), any other value catches it. Signals the system refuses to catch
// (SIGKILL, SIGSTOP, those the C library reserves) are passed over silently.
// Also ignores SIGPIPE. Nothing is returned.
void sig_set(const int* dispositions, const int* words, int count, SigCallback cb);

// The handler proper, run synchronously: by sig_poll for a recorded signal,
// or directly by the channel and terminal layers (signals 0 and 1). Counts
// the entry; beyond the 8th entry in the life of the process it ends the
// process with exit code 1 at once. Otherwise it calls the callback
// registered for `signo` (if any) with its word and `signo`, then ends the
// process with exit code 2. Never returns.
[[noreturn]] void sig_hnd(int signo);

// The safe point: when a caught signal has been recorded since the last
// call, runs sig_hnd for it (lowest number first), which ends the process.
// Returns only when nothing was recorded. Called by the execution loop
// before each instruction and by blocking reads when interrupted (EINTR).
void sig_poll();

}  // namespace tmr
