// process_checks.h - what a test checks of its own process after the code
// under test ran: leaked descriptors, unreaped children.
#pragma once

namespace tmr::testkit {

// The number of descriptors open in this process (-1 when it cannot be
// counted).
int open_fd_count();

// True when a child of this process is left unreaped (a zombie or running).
bool has_child();

// Waits at most ms milliseconds for the child `pid` to end, and leaves it
// unreaped (a zombie, as its parent has not yet waited for it). True when
// it ended. A signal that ends a process is delivered when the process
// next runs, not when kill returns: a test that checks what an ended but
// unreaped process looks like waits for its end here first.
bool wait_unreaped(int pid, int ms);

}  // namespace tmr::testkit
