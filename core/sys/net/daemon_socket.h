// daemon_socket.h - the listener daemon's accepted connections: tuning
// them before they are handed to other processes, the name of a
// connection's peer, its ended children and its standard error. (The
// listening socket and the accept are listen_socket.h's.)
#pragma once

namespace tmr {

// Sets TCP_NODELAY and SO_LINGER (on, `linger_s` seconds) on s, retrying
// interrupted calls. Returns 0 or the system error named "setsockopt".
int sys_sock_tune(int s, int linger_s);

// The peer of connection s: *port its TCP port (host order); into name
// (size bytes) its host name when `resolve` is not 0 and a reverse lookup
// answers within timeout_ms (it runs in a child process that is killed
// after the limit), else its dotted address ("?" when it cannot be made);
// "-" for a peer that is not IPv4. Returns 0 or the system error named
// "getpeername".
int sys_peer_name(int s, int resolve, int timeout_ms, char* name, int size, int* port);

// Shuts socket s down in both directions (errors ignored).
void sys_sock_shutdown(int s);

// Reaps every child that has ended, without waiting. Returns how many.
int sys_reap_children();

// Makes `path` the standard error (descriptor 2): opened for appending,
// created with mode 0600 when missing, never through a symbolic link.
// Returns 0 or the system error named by the path (standard error
// unchanged).
int sys_stderr_append(const char* path);

// 1 when standard error can be written (a flush of it succeeds), else 0.
int sys_stderr_usable();

}  // namespace tmr

