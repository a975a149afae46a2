// socket_pair.h - connected socket pairs on this machine, for tests of
// the channels: Unix-domain pairs and a loopback TCP connection.
#pragma once

namespace tmr {

// A connected Unix-domain pair, close-on-exec. `packets` not 0 makes a
// SOCK_SEQPACKET pair, which keeps the boundary of every send (so a test
// can see how a writer cut its output); else a stream pair. Returns 0 or
// the socket error named "socketpair".
int sys_socketpair(int sv[2], int packets);

// A TCP connection over 127.0.0.1 on an ephemeral port: *client is the
// connecting side, *server the accepted side (the listening socket is
// closed again). Returns 0 or the socket error named by the failing step.
int sys_tcp_loopback_pair(int* client, int* server);

// One receive of at most n bytes (one packet on a SOCK_SEQPACKET pair).
// Returns the bytes received (0 at end of stream) or the socket error
// named "recv".
int sys_sock_recv_some(int s, void* p, int n);

}  // namespace tmr
