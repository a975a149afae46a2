// wake_word.h - what a channel over shared memory needs from the system:
// an anonymous shared object passed as a descriptor, waits on a 32-bit
// word of shared memory with their wake-ups (futex), and the watch of a
// peer through a descriptor it holds.
//
// NOTES
// - The words live in memory shared between processes (MAP_SHARED), so
//   the waits and wake-ups are the shared kind, never the private one.
// - A wait interrupted by a signal reaches the signal safe point
//   (sig_poll) and answers as a wake-up: the caller looks again.
#pragma once

#include <cstdint>

namespace tmr {

// Makes an anonymous shared object of `size` bytes (zeros), close-on-exec.
// Returns its descriptor, or the system error named "memfd".
int sys_memfd(const char* name, int size);

// The size in bytes of the object open on fd, or the system error named
// "fd_size".
int64_t sys_fd_size(int fd);

// Makes descriptor fd close-on-exec (one inherited from the starter).
// Returns 0 or the system error named "cloexec".
int sys_fd_cloexec(int fd);

// Sleeps while the 32-bit word at `word` holds `expected`, at most
// timeout_ms milliseconds. Returns 1 when the time ran out, else 0 (woken,
// the word changed, or a signal).
int sys_word_wait(const void* word, uint32_t expected, int timeout_ms);

// Wakes the one process sleeping on `word` (none: nothing).
void sys_word_wake(const void* word);

// The peer's end of a pipe held only to watch the peer: 1 when the
// descriptor shows anything (hang-up, an error, or bytes nobody should
// have written), 0 when it is quiet.
int sys_fd_watch(int fd);

// The monotonic clock in nanoseconds.
int64_t sys_mono_ns();

// A pause hint for a processor that spins on a word.
void sys_spin_pause();

}  // namespace tmr
