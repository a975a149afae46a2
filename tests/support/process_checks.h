// process_checks.h - what a test checks of its own process after the code
// under test ran: leaked descriptors, unreaped children.
#pragma once

namespace tmr::testkit {

// The number of descriptors open in this process (-1 when it cannot be
// counted).
int open_fd_count();

// True when a child of this process is left unreaped (a zombie or running).
bool has_child();

}  // namespace tmr::testkit
