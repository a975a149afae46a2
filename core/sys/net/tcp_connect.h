// tcp_connect.h - the system side of TCP client connections (tcpopn).
#pragma once

namespace tmr {

// Resolves `host` (IPv4, a name or a dotted address), makes a stream
// socket (close-on-exec), connects it to the first address and port, and
// sets TCP_NODELAY. Returns the socket, or: error 20 named by the host when
// it cannot be resolved; the mapped system error named "socket" when the
// socket cannot be made; the mapped system error named "connect" when the
// connection or the option fails (the socket is then closed).
// REQUIRES: host not null, port 1..65535.
int sys_tcp_connect(const char* host, int port);

// A listening TCP socket on 127.0.0.1 with an ephemeral port (written to
// *port), close-on-exec: the peer of the tests of socket channels. Returns
// the socket or the system error named "listen".
int sys_tcp_listen_loopback(int* port);

// Accepts one connection on listening socket ls, waiting at most
// timeout_ms milliseconds. Returns the connected socket (close-on-exec);
// error 24 "accept" when none came in time; the system error named
// "accept".
int sys_tcp_accept(int ls, int timeout_ms);

}  // namespace tmr
