// spawn_socket.h - a child whose standard input and output are one end of
// a connected stream socket pair (a program that talks to its peer over a
// socket on descriptors 0 and 1, as the runtime talks to its client).
#pragma once

#include "core/sys/proc/spawn.h"

namespace tmr {

// Starts `path` (argv and env as sys_spawn) with descriptors 0 and 1 on
// one end of a new Unix-domain stream socket pair; the other end is
// child->in_fd, and child->out_fd a second descriptor of it (close both to
// close the socket). With `capture_err` not 0 the child's standard error
// goes into a pipe (child->err_fd). Returns 0, or the system error named
// "sys_spawn" (nothing stays open).
int sys_spawn_sock(const char* path, char* const argv[], const char* const env[],
                   int capture_err, SysChild* child);

// Shuts down the sending side of socket `fd` (the peer reads the end of
// the stream). Errors are ignored.
void sys_sock_shut(int fd);

}  // namespace tmr
