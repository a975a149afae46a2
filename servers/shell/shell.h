// shell.h - the data-server process shell: how a data server talks to its
// one client, from its start to its end.
//
//   srvmain(argc, argv, entry)
//     -k?            removed, Kerberos start
//     start mode     by the argument count N (program name included):
//                      1     standard input and output
//                      2, 3  socket: listen, port report on the pipe of
//                            argument 1, accept (time-limited), handshake
//                      4     inherited handles (arguments 1 and 2)
//                      5+    inherited handles and a client description
//     memory, Kerberos (-k), volumes, message file, sequential files,
//     communication layer, request channel 1, registration, signals
//     request loop   r_msg -> dispatcher, until it returns a negative
//                    number (exit with its negation) or the read fails
//                    (one byte: the error number, exit with it)
//
// Exit codes: the negated dispatcher result (1 after a disconnect), the
// error number of a failed read, the signal number of a caught SIGTERM
// (after the exit hook), 1 when the client's pipe closes, the start-up
// step's error number.
//
// NOTES
// - Socket mode listens on 127.0.0.1 unless TMRNSVADDR names an address
//   ("*": every address), on port TMRNSV (0 or unset: any), with address
//   reuse when TMRRUA is exactly one non-zero digit; the accept waits at
//   most TMRNSVTMO seconds (default 60). Before anything is served the
//   handshake is checked: a client description given as argument 2 must
//   name the peer's address; otherwise the credential block (mode 1) or
//   the Kerberos client's local user (mode 2: the token exchange is
//   accepted with the keytab's key, KRB5_KTNAME) must be the account the
//   server runs under. A refused client receives the refusal answer (in
//   mode 2 the error status of the exchange) and the server ends with
//   error 27.
// - The security mode of the connection (srv_secmode) is the handshake's
//   in socket mode, 2 with -k, else TMRSECMODE when its starter set it,
//   else 1 for the standard mode (a launcher on pipes of the session's own
//   account) and 0 for inherited handles.
// - In the standard mode, TMRRING (set by the session's launcher on pipes)
//   names an inherited descriptor: the object of a ring channel
//   (core/wire channel_ring.h). Channel 1 then runs on its rings, and the
//   pipes of standard input and output only watch the client: their end
//   (the client gone, kill -9 included) ends the server with 1, as the end
//   of its pipes does. TMRRING is taken out of the environment at start.
// - SIGTERM only sets a flag: the exit hook runs at the loop's next safe
//   point, never inside the signal handler; crash signals end at once.
#pragma once

#include <cstdint>

namespace tmr {

using SrvRegister = int (*)();
using SrvExitHook = void (*)(int signo);
using SrvDispatch = int (*)(int code, const uint8_t* body, int len);
using SrvNodeInit = int (*)();

// A server's entry: what its program hands srvmain.
struct SrvEntry {
  int mem_kb;               // memory limit of the zones
  SrvRegister reg;          // optional: fills the driver tables
  SrvExitHook exit_hook;    // optional: run with the signal that ends
  SrvDispatch dispatch;     // every received message
  int* reply_channel;       // set to 1, the request channel
  SrvNodeInit node_init;    // optional: before the registration
};

constexpr int kSrvChannel = 1;
constexpr int kSrvBodyMax = 32767;

// Runs the server. Never returns.
[[noreturn]] void srvmain(int argc, char** argv, const SrvEntry& entry);

// Server entries (the SQL servers' ora_main and odbc_main are in
// servers/sql/sql.h):
//   sys_main   stmsys: 256 KB, the system-command table driver registered
//              as kind 3, the shared table-request dispatcher (tab_dsp),
//              the server node table (ini_fsr), no exit hook;
//   ldap_main  stmldap: 1024 KB, the LDAP server's own dispatcher and its
//              reply-channel variable, no registration, no exit hook, no
//              node table.
// Never return.
[[noreturn]] void sys_main(int argc, char** argv);
[[noreturn]] void ldap_main(int argc, char** argv, SrvDispatch dispatch,
                            int* reply_channel);

// The security mode of the connection (see NOTES).
int srv_secmode();

// The client host and service of the client description ("" when none).
const char* srv_client_host();

// Splits a first byte read from a socket: r_serv. 0 or the read error.
int r_serv(int socket, int* kind, int* mode);
// The credential block from a socket into out (T and T bytes). 0 or the
// read error ("r_busers").
int r_busers(int socket, uint8_t out[256]);
// The process id, 4 bytes big-endian, on a socket. 0 or the error
// ("w_proc").
int w_proc(int socket, int32_t pid);

// This machine's official name (hstinf of its host name) becomes the
// host of server slot 1, the server's own host. Returns 0; error 26
// "stlhst" when the machine's name cannot be read; hstinf's error (the
// slot unchanged).
int stlhst();

}  // namespace tmr
