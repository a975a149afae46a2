// connect.h - server slots and connections: how a session reaches a
// server kind on a named server, and the byte layouts every side of a
// connection shares (the requesting runtime, the launcher, the daemon and
// the data servers).
//
// Byte layouts (all numbers big-endian):
//
//   first byte (ConnectHandshake)
//                 kind + 100 x mode, modulo 256. Split by the reader:
//                 kind = byte % 100 when byte >= 100, else byte;
//                 mode = byte / 100.
//   CredBlock     T (1 byte, unsigned: the bytes that follow), then three
//                 Text1 without terminator: user, client user, password.
//                 T = the three lengths + 3, so T <= 255: the writer caps
//                 the user and the client user at 84 bytes each and the
//                 password at what is left (at least 84).
//   pid answer    4 bytes: the started server's process id (never 0, -1).
//   refusal       4 bytes 0xFF (-1), N (1 byte, = text length + 5), the
//                 4-byte system error code, the text, a zero byte. The
//                 writer caps the text at 250 bytes so that N holds.
//   port report   0x02, then the listening port (2 bytes), written by a
//                 data server started in socket mode on its report pipe.
//
// Server slots (ServerTable), 26 of them: 0 the client's machine ("#"),
// 1 the launcher on this machine through pipes (""), 2 the default server
// (no name), 3..25 taken by host names as they are first used; an alias
// table of 24 names remembers how callers named them.
//
// NOTES
// - The password of the credential block travels in the clear over TCP:
//   the protocol carries it so. "CRYPT:" passwords are scrambled, not
//   protected.
// - Requesting-side writers use the request stream, serving-side writers
//   the reply stream (core/wire/channel.h).
#pragma once

#include <cstdint>

#include "core/connect/tcp_open.h"
#include "core/mem/mem.h"
#include "core/wire/wire.h"

namespace tmr {

// ---- the client description (client_desc.cpp) ----

// Reads the client description the listener daemon writes for the
// programs it starts, "(client=HOST,port=PORT,srv=SERVICE)": the host is the text after the first "="
// up to the next ","; the service the text after the third "=" up to the
// next ")". Each is cut to 255 characters. Returns 1 when both were found;
// 0 when a "=", "," or ")" is missing (what was found by then is set).
int anacli(const char* desc, char* host, char* service);

// ---- server kinds and the first byte (server_kind.cpp) ----

constexpr int kServerKinds = 16;
enum ServerKindNo : int {
  kKindQ5 = 1,
  kKindStmcis = 2,
  kKindStmora = 3,
  kKindStmsys = 4,
  kKindLp = 5,
  kKindStmfsq = 6,
  kKindTamrol = 7,
  kKindStmodbc = 8,
  kKindTmrdwhat = 9,
  kKindStmudb = 10,
  kKindStmwss = 11,
  kKindStmldap = 13,
};

// The program name of server kind `kind` ("stmfsq" for 6); "" for the
// empty entries 0, 12, 14, for 15 (none) and for a kind outside 0..15.
const char* srvknd_name(int kind);

// 1 when the program of `kind` runs the data-server shell (stmora,
// stmsys, stmfsq, stmodbc, stmldap), so that the launcher on pipes can hand
// it a ring channel; 0 for any other kind, and for every kind when the
// setting TMRPIPES is "1" (every local server on its pipes).
int srvknd_ring(int kind);

// The first byte of a connection: (kind + 100 x mode) modulo 256.
int cnx_qkind(int kind, int mode);

// Splits a first byte: *kind = byte % 100 when byte >= 100, else byte;
// *mode = byte / 100.
void cnx_split(int byte, int* kind, int* mode);

// ---- credential block (cred_block.cpp) ----

constexpr int kCredNameMax = 84;   // user and client user, each
constexpr int kCredBlockMax = 256; // T and at most 255 bytes

// The three texts of a credential block, split and terminated.
struct CredTexts {
  char user[256];
  char client_user[256];
  char password[256];
};

// Packs a credential block into out (256 bytes) with the caps above (null
// texts are empty). Returns the bytes written (T + 1).
int cred_pack(uint8_t out[kCredBlockMax], const char* user, const char* client_user,
              const char* password);

// Splits the T bytes of a block (after its T byte) into *out. Returns 0;
// error 30 "credsplit" when a length runs past the T bytes or bytes are
// left over (out is then all empty). T = 0 gives three empty texts.
int cred_split(const uint8_t* body, int t, CredTexts* out);

// Writes a packed block on channel c's request stream (requesting side).
// 0 or the write error.
int w_credblk(int c, const char* user, const char* client_user, const char* password);

// Serving side: reads T and T bytes from channel c's request stream and
// splits them. Returns T (0 for an empty block); the read error; error 30
// "credsplit" for a malformed block.
int r_credblk(int c, CredTexts* out);

// ---- the launcher's answer (launcher_answer.cpp) ----

constexpr int kRefusalTextMax = 250;
constexpr int kRefusalMax = 4 + 1 + 4 + kRefusalTextMax + 1;

// The pid answer into out. Returns 4.
int cnx_pack_pid(uint8_t out[4], int32_t pid);
// The refusal answer into out (kRefusalMax bytes), the text capped at 250
// bytes. Returns the bytes written (10 + text length).
int cnx_pack_refusal(uint8_t out[kRefusalMax], int32_t code, const char* text);

// Serving side, on channel c's reply stream. 0 or the write error.
int w_cnx_pid(int c, int32_t pid);
int w_cnx_refusal(int c, int32_t code, const char* text);

// An answer as read by the requesting side.
struct CnxAnswer {
  int32_t pid;     // the process id; 0 or -1 for a refusal
  int32_t code;    // refusal: the system error code
  char text[256];  // refusal: the text, terminated here
};

// Requesting side: reads one answer from channel c's reply stream.
// Returns 0 for a pid answer, 1 for a refusal (code and text filled); the
// read error; error 30 "r_cnx" for a pid below -1 (nothing more is read),
// or when N is below 5 (the N bytes are read)
// or the text has no zero byte within N (the text is still cut and
// terminated).
int r_cnx_answer(int c, CnxAnswer* a);

// ---- port report (port_report.cpp) ----

constexpr int kPortReportBytes = 3;
constexpr int kPortReportTag = 0x02;

void port_report_pack(uint8_t out[kPortReportBytes], int port);
// 0 with *port set; error 30 "port_report" when the tag is not 0x02.
int port_report_parse(const uint8_t in[kPortReportBytes], int* port);
// Writes the report on descriptor fd. 0 or the write error.
int port_report_write(int fd, int port);
// Reads the report from descriptor fd, waiting at most timeout_ms for it.
// 0 with *port set; error 24 "port_report" when the pipe ends or nothing
// came in time; error 30 for a wrong tag; the read error.
int port_report_read(int fd, int timeout_ms, int* port);

// ---- server slots (server_table.cpp) ----

constexpr int kServerSlots = 26;     // slots 0..25
constexpr int kSlotClient = 0;       // "#": the client's machine
constexpr int kSlotLauncher = 1;     // "": the launcher on pipes
constexpr int kSlotDefault = 2;      // no name: the default server
constexpr int kSlotUserMax = 65;     // user and password, characters

// One server slot. The password is kept as given (plain or "CRYPT:").
struct ServerSlot {
  char host[256];    // official name; empty while the slot is free
  int32_t port;      // 0: the connection service's port
  char user[kSlotUserMax + 1];
  char password[kSlotUserMax + 1];
};

// The slot of a server name: null (no name) 2, "" 1, "#" 0; otherwise the
// alias table, then the slot of the same official host and port, then the
// first free one (its user is slot 2's; its password stays empty: another
// host needs its own srvusr). "host:port" names a port, a bare host the
// service's port (get_port). Returns the slot; the lookup's error
// (hstinf, get_port); error 85 named by the name when every slot is taken
// or when the alias table is full for a name it does not hold yet.
int srvslt(const char* name);
// Sets the user and password of the named server's slot (cut to 65
// characters). 0 or srvslt's error.
int srvusr(const char* name, const char* user, const char* password);
// Copies the slot's host into buffer (at most size - 1 characters).
// Returns its length + 1; 0 for a slot outside 0..25.
int srvhost(int slot, char* buffer, int size);
// The default server's (slot 2) user and password.
int getdusr(char* buffer, int size);
int setdusr(const char* user);
int getdpw(char* buffer, int size);
int setdpw(const char* password);
// The record of slot 0..25 (null outside).
ServerSlot* srv_slot(int slot);
// Sets slot 0 (the client's machine: host, session's user, empty
// password) and slot 1 (this machine). Called at start-up after inicom.
int srv_init(const char* client_host, const char* os_user);
// Empties every slot and alias (start of a test).
void srv_reset();

// ---- the connection service (service_port.cpp) ----

// Environment setting that gives the service's port when the services
// database has no line for the service name.
constexpr const char* kServicePortEnv = "TMRSVCPORT";
// The descriptor of a ring channel's object, in the environment of the
// launcher on pipes and of the server it starts (pipsrv_ring, srvmain).
constexpr const char* kRingEnv = "TMRRING";

// Sets the service (256 characters; null or empty: the empty service).
void set_svc(const char* service);
// The service set (default "tamrol").
const char* get_svc();
// The service's port: a positive number is the port; an empty service or
// one starting with "0" gives 0; a name is looked up in the services
// database for "tcp", then in TMRSVCPORT. Returns the port; error 20
// named by the service when neither knows it.
int get_port();
// Official name and dotted address of a host (each cut to its size when
// the size is above 0; a null buffer is not filled). 0 or error 20 named
// by the name.
int hstinf(const char* name, char* official, int osize, char* dotted, int dsize);

// ---- connections (consrv.cpp, cnx_answer.cpp) ----

// The connector that reaches the client's machine (slot 0); null: none.
void setloc(LocalConnector connector);

// The channel ident of a kind on a slot: (kind x 256 + slot) x 65536.
int32_t cnxid(int kind, int slot);
// 1 with *chan set when a channel of that kind and slot is open; 0 with a
// free channel number reserved in *chan; chnrsv's errors (85).
int cnxslt(int kind, int slot, int* chan);

// Connects to server kind `kind` on the named server (srvslt), in the
// security mode of new connections (getauth, core/auth), or gives
// the open channel of that kind and slot again. With `inproc`, a memory
// channel whose after-send callback is the in-process server (no
// handshake). Otherwise the transport of the slot (0 the local connector,
// 1 the launcher on pipes, others TCP to the slot's host and port), the
// first byte, the credential block (mode 1, or slot 0) or the Kerberos
// exchange (mode 2), and the answer (r_cnx). The launcher's pipes to any
// kind but the client program (1) end with error 24 instead of ending the
// session (chn_srvpipe). Returns 1 (an open channel
// given again) or 0 (connected), *chan set; the error of the failing step
// (error 4 "consrv" for "#" without a local connector), nothing left open.
int consrv(const char* name, int kind, ChanCallback inproc, int* chan);

// The first byte: kind + 100 x the mode, on the request stream.
int w_qkind(int c, int kind);
// The credential block of a slot's user and password: the user, or when
// empty slot 0's user after its first backslash; the client user, slot 0's
// user after its first backslash; the password, or when empty slot 0's.
int w_cred(int c, const char* user, const char* password);
// Reads the answer: a pid is recorded with logsrv (kinds other than 1, 5
// and 7); a refusal fails with the error mapped from its code, named by
// its text. 0 or the error (read errors, error 30 for a malformed answer).
int r_cnx(int c, int slot, int kind);
// Records a started server "%s(%s)" (kind's program, slot's host) in the
// session's record of users file 1, or queues it until the record exists.
// Failures are cleared, never reported. Returns 0.
int logsrv(int slot, int kind, int32_t pid);

// ---- transports (launcher_pipes.cpp, tcp_cnx.cpp) ----

// Starts the launcher "tmrsrv" of the installation ($TMRDIR/bin, else the
// running program's folder) on two pipes: handles[0] the reply read end,
// handles[1] the request write end. 0; the system error named "pipe" or
// "tmrsrv" (nothing left open).
int pipsrv(ChanHandle handles[2]);
// pipsrv for a server that takes a ring channel: also makes the rings
// (ring_make, kRingCap, the end in `zone`) and hands their object to the
// launcher, and through it to the server, as the descriptor named by the
// setting TMRRING in their environment. 0 with *ring set; pipsrv's errors,
// the ring's (nothing left open or mapped).
int pipsrv_ring(ChanHandle handles[2], ZoneHandle zone, RingEnd** ring);
// TCP to host:port (0: get_port): both handles the socket. 0 or tcpopn's
// errors.
int tcpcnx(const char* host, int port, ChanHandle handles[2]);
// Shuts the sending side down and closes; errors ignored.
void tcpclo(int socket);

}  // namespace tmr
