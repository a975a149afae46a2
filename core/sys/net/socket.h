// socket.h - whole sends and receives on stream sockets, and closing them:
// the system side of socket channels.
//
// NOTES
// - Sends use MSG_NOSIGNAL: a peer that has gone never raises SIGPIPE,
//   even before sig_set has ignored it.
// - The peer's end of stream has its own result, error 24 (E_CHANNEL):
//   an orderly close seen by a receive, or EPIPE / ECONNRESET. Other
//   failures are the socket error mapped with an empty name.
#pragma once

namespace tmr {

// Sends the n bytes at p on socket s, until every byte is sent. Returns 0;
// error 24 "tcpwr" when the peer has gone; the socket error mapped with an
// empty name.
int sys_sock_send(int s, const void* p, int n);

// Receives exactly n bytes from socket s into p. Returns 0; error 24
// "tcprd" at the peer's end of stream before n bytes (or ECONNRESET); the
// socket error mapped with an empty name.
int sys_sock_recv(int s, void* p, int n);

// Limits every later receive and send on socket s to timeout_ms (0: no
// limit again); a call that waits longer fails with the mapped EAGAIN.
// Returns 0 or the system error named "setsockopt".
int sys_sock_limit(int s, int timeout_ms);

// Shuts the sending side of socket s down, then closes it. Errors are
// ignored (s may be a descriptor that is no socket: it is closed).
void sys_sock_close(int s);

// This machine's name into out (size bytes, terminated, cut to fit).
// Returns 0 or the system error named by `name`.
int sys_hostname(char* out, int size, const char* name);

}  // namespace tmr
