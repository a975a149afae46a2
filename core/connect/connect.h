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
//   token frames  status word (4 bytes); its low 16 bits:
//                   0x400  a token block follows (client each round; server
//                          while the exchange goes on); a Block of length 0
//                          when the round has no token. The server's final
//                          acceptance 0x400 (after the client's last token)
//                          carries nothing.
//                   0x800  the server's last token block follows
//                   0x1000 error: the high 16 bits are the error number, a
//                          Text2 (2-byte length, no terminator) follows
//                   0x2000 accepted without authentication; nothing follows
//                 token block: 4-byte length, the bytes; a reader refuses a
//                 length above 64 KiB (error 94) and breaks the channel.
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
//   the reply stream (core/wire/channel.h); the token frames take the side.
#pragma once

#include <cstdint>

#include "core/mem/zone.h"
#include "core/wire/channel.h"

namespace tmr {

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

// AuthMode: the security mode of new connections.
constexpr int kAuthNone = 0;
constexpr int kAuthPassword = 1;
constexpr int kAuthKerberos = 2;

// The program name of server kind `kind` ("stmfsq" for 6); "" for the
// empty entries 0, 12, 14, for 15 (none) and for a kind outside 0..15.
const char* srvknd_name(int kind);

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
// read error; error 30 "r_cnx" when N is below 5 (the N bytes are read)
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

// ---- token frames (token_frame.cpp) ----

constexpr int32_t kTokContinue = 0x400;
constexpr int32_t kTokLast = 0x800;
constexpr int32_t kTokError = 0x1000;
constexpr int32_t kTokAccepted = 0x2000;
constexpr int32_t kTokenMax = 65536;

// Which side of the connection a frame call runs on: the client writes
// the request stream and reads the reply stream, the server the reverse.
enum TokSide : int { kTokClient = 0, kTokServer = 1 };

// The low 16 bits that tell a status word's meaning.
constexpr int tok_kind(int32_t status) { return status & 0xffff; }
// The error status of error `number`: number x 65536 + 0x1000.
constexpr int32_t tok_error_status(int number) {
  return static_cast<int32_t>(static_cast<uint32_t>(number) << 16) | kTokError;
}
// The error number of an error status (its high 16 bits).
constexpr int tok_error_number(int32_t status) {
  return static_cast<int>(static_cast<uint32_t>(status) >> 16);
}

// A status word. 0 or the write error.
int tok_send_status(int c, TokSide side, int32_t status);
// A status word and a token block of n bytes (n = 0, token may be null:
// a block of length 0). 0, the write error, or error 50 "tok_send" for n
// outside 0..64 KiB (nothing written).
int tok_send(int c, TokSide side, int32_t status, const void* token, int n);
// The error status of `number` and its text (Text2, capped at 1022 bytes).
// 0 or the write error.
int tok_send_error(int c, TokSide side, int number, const char* text);

// A status word into *status. 0 or the read error.
int tok_recv_status(int c, TokSide side, int32_t* status);
// A token block into a block allocated in `zone` (*token, null for 0
// bytes; *len its length). 0; the read error; error 94 "token length"
// for a length below 0 or above 64 KiB (the channel is broken: clschn);
// the memory error.
int tok_recv_token(int c, TokSide side, ZoneHandle zone, void** token, int32_t* len);
// A Text2 into text (1024 bytes), terminated. Returns its length; the
// read error; error 50 "tok_recv_text" for a length above 1023 (the bytes
// are read and dropped).
int tok_recv_text(int c, TokSide side, char text[1024]);

}  // namespace tmr
