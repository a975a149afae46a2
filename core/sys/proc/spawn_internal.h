// spawn_internal.h - what the two ways of starting a child share
// (spawn.cpp on pipes, spawn_socket.cpp on a socket pair).
#pragma once

#include "core/sys/proc/child_start.h"

namespace tmr {

// In the child: standard input from in_fd, output on out_fd, standard
// error on err_fd (-1: the parent's), default signals, then exec. Reports
// errno on report_fd when the exec fails.
[[noreturn]] void run_child(int in_fd, int out_fd, int err_fd, int report_fd, const char* path,
                            char* const argv[], char* const envp[]);

}  // namespace tmr
