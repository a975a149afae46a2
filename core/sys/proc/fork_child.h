// fork_child.h - a child process that runs a function of this program (a
// server loop under test, a peer that must be a real second process).
//
// NOTES
// The child shares nothing with the parent after the fork but the
// descriptors it inherits; it leaves with _exit (no atexit handlers, no
// flushing of the parent's buffers twice). Whoever forks waits (sys_wait).
#pragma once

namespace tmr {

// Forks; the child runs fn(arg) and leaves with its result's low 8 bits
// as exit status. Returns the child's process id to the parent, or the
// system error named "sys_fork_call" when no process can be made.
int sys_fork_call(int (*fn)(void*), void* arg);

}  // namespace tmr
