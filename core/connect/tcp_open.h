// tcp_open.h - TCP client connections to a host and port.
//
// `tcpopn` opens the stream socket behind a socket channel (Opsock): the
// host is resolved, a stream socket is connected to its first address and
// the Nagle delay is switched off, so that small records go out at once.
// The socket is both the read and the write handle; it is close-on-exec.
//
// NOTES
// - Port 0 stands for the connection service's port (get_port,
//   connect.h).
#pragma once

namespace tmr {

// Opens a TCP connection to host:port. Returns the socket (>= 0), or:
// get_port's error for port 0 when the service has no port; error 50
// "tcpopn" for a null or empty host, a port outside 0..65535, or port 0
// with a service whose port is 0;
// error 20 named by the host when it cannot be resolved (a text starting
// with a digit that is no valid address included); the socket error named
// "socket" when no socket can be made; the socket error named "connect"
// when the connection or the option fails (the socket is closed).
int tcpopn(const char* host, int port);

}  // namespace tmr
