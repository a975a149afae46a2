// listen_socket.h - listening TCP sockets of servers (a data server in
// socket mode): bind to a chosen address, accept with a time limit, the
// peer's address.
#pragma once

namespace tmr {

// A listening socket (close-on-exec, keep-alive; accept queue: the
// system's largest, or the setting TMRBACKLOG when it is a positive
// number) on `address`
// (dotted IPv4; null or empty: 127.0.0.1; "*" or "0.0.0.0": every local
// address) and `port` (0: any free port, written back to *bound). With
// `reuse` not 0 the address may be reused. Returns the socket; the system
// error named by the failing call ("socket", "bind", "listen",
// "getsockname", "ecoutsock" for an option); error 20 named by the address
// when it is no dotted address.
int sys_listen_on(const char* address, int port, int reuse, int* bound);

// Accepts one connection, waiting at most timeout_ms (negative: no
// limit), retrying interrupted calls. The peer's dotted address goes to
// peer (16 bytes) when not null. Returns the connected socket
// (close-on-exec); error 24 "Accept" when none came in time (or the one
// that came was aborted before it was taken); the system error named
// "Accept".
int sys_accept_peer(int ls, int timeout_ms, char* peer);

}  // namespace tmr
