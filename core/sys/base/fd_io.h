// fd_io.h - whole reads and writes on descriptors, pipes and moving
// descriptors: the system side of descriptor channels.
//
// NOTES
// - A write goes on until every byte is written: a short write (a pipe
//   near full, a signal) is followed by the rest.
// - An interrupted read or write (EINTR) reaches the signal safe point
//   (sig_poll) and is retried.
// - SIGPIPE is ignored by sig_set, so a write whose reader is gone fails
//   with EPIPE; it is reported as error 24, the peer's end of stream.
#pragma once

namespace tmr {

// Writes the n bytes at p on fd. Returns 0; error 24 "w_fd" when the
// reader is gone (EPIPE); the system error mapped with an empty name.
// Bytes may have been written before a failure.
int sys_fd_write(int fd, const void* p, int n);

// Reads exactly n bytes from fd into p. Returns 0; error 24 "r_fd" at end
// of file before n bytes; the system error mapped with an empty name.
int sys_fd_read(int fd, void* p, int n);

// Makes a pipe, both ends close-on-exec: fds[0] the read end, fds[1] the
// write end. Returns 0 or the system error named "pipe".
int sys_pipe(int fds[2]);

// Moves descriptor old_r onto new_r and old_w onto new_w (the new numbers
// are not close-on-exec, as standard descriptors are inherited) and closes
// the old ones. Either move is skipped when its numbers are equal. Returns
// 0, or the system error named "chnstd" (the old descriptors are then
// left open).
int sys_fd_move(int old_r, int new_r, int old_w, int new_w);

// Test support: from now on every read and write call of descriptors and
// sockets (fd_io, socket) moves at most max_bytes bytes, so that short
// reads and writes happen at will; 0 turns it off.
void sys_io_cap(int max_bytes);

// The cap in force for a call of n bytes (n when off).
int sys_io_capped(int n);

}  // namespace tmr
