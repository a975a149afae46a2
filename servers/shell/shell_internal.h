// shell_internal.h - the socket mode of the data-server shell (internal).
#pragma once

namespace tmr {

// Environment setting: the security mode a starter gives the program it
// starts on inherited handles (0, 1 or 2).
constexpr const char* kSecModeEnv = "TMRSECMODE";

// The socket mode: listens, writes the port report on `report_fd` (closed
// afterwards; -1: none), accepts one client within the time limit, reads
// and checks its handshake (against the client description `desc` when
// not null, else against this account) and answers the pid or a refusal.
// Returns 0 with *sock the client's socket and *mode the handshake's
// security mode; the error of the listen or the accept; error 27 named
// "r_busers" for a refused client ("krbacc" for a refused Kerberos
// client; its socket is closed).
int srv_socket_start(int report_fd, const char* desc, int* sock, int* mode);

}  // namespace tmr
