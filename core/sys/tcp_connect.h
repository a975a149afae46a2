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

}  // namespace tmr
