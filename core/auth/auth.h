// auth.h - Kerberos authentication of connections, over MIT GSSAPI.
//
// A session in Kerberos mode (security mode 2) proves its user's identity
// to the launcher of another host with a Kerberos ticket instead of a
// password: the token exchange runs on the new connection, right after
// its first byte (frames below).
//
//   client (krbcon)                         server (krbacc: the launcher, a
//                                           data server in socket mode)
//   init context -> 0x400 + token block  -> accept
//                <- 0x400/0x800 + block  <- (continue / last token)
//   init context -> 0x400 + block        -> ...
//                <- 0x400 (accepted)        or 0x1000 + number + text
//
// Token frames (all numbers big-endian):
//
//   status word   4 bytes; its low 16 bits:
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
// Process-wide state: the outbound credential (the session's own ticket
// cache) and the inbound one (for a process that accepts), and one
// security context of each direction.
//
// Status codes: the exchange reports failures with the error numbers and
// texts of the security layer's status table (krbmsg): GSSAPI results are
// first mapped onto that table's statuses (gss_status), so that 94, 95 and
// 96 keep their meaning.
//
// NOTES
// - Delegation is requested by default, as the launcher wants it; the
//   environment setting TMRKRBDLG=0 leaves it out of the request flags.
// - The ticket cache, the keytab and the configuration are MIT's
//   (KRB5CCNAME, KRB5_KTNAME, KRB5_CONFIG).
#pragma once

#include <cstdint>

#include "core/mem/mem.h"
#include "core/wire/wire.h"

namespace tmr {

// ---- the security mode of new connections (krb_cred.cpp) ----

// AuthMode: 0 none, 1 the password (credential block, the default), 2
// Kerberos (the token exchange).
constexpr int kAuthNone = 0;
constexpr int kAuthPassword = 1;
constexpr int kAuthKerberos = 2;

void setauth(int mode);
int getauth();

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

// ---- the exchange (krb_cred.cpp, krb_exchange.cpp, krb_status.cpp) ----

// Status codes of the security layer's table (krbmsg).
constexpr uint32_t kSecInsufficientMemory = 0x80090300;
constexpr uint32_t kSecInvalidHandle = 0x80090301;
constexpr uint32_t kSecUnsupportedFunction = 0x80090302;
constexpr uint32_t kSecTargetUnknown = 0x80090303;
constexpr uint32_t kSecInternalError = 0x80090304;
constexpr uint32_t kSecSecpkgNotFound = 0x80090305;
constexpr uint32_t kSecNotOwner = 0x80090306;
constexpr uint32_t kSecInvalidToken = 0x80090308;
constexpr uint32_t kSecLogonDenied = 0x8009030C;
constexpr uint32_t kSecUnknownCredentials = 0x8009030D;
constexpr uint32_t kSecNoCredentials = 0x8009030E;
constexpr uint32_t kSecNoAuthenticatingAuthority = 0x80090311;
constexpr uint32_t kSecContinueNeeded = 0x00090312;
constexpr uint32_t kSecWrongPrincipal = 0x80090322;
constexpr uint32_t kSecQosFailed = 0x80090332;

constexpr const char* kKrbDelegationEnv = "TMRKRBDLG";

// Checks that the Kerberos mechanism is available. 0 or error 94 "inicred".
int inicred();
// Acquires the credential of a direction: 0 outbound (the ticket cache, no
// principal), 1 inbound (the keytab's key of `principal`, "service@host"
// or a full principal). Error 26 "krbget" for another direction; the
// mapped status (krbmsg), named by its text.
int krbget(int direction, const char* principal);
// Frees the credential / deletes the context of a direction. 0.
int libcrd(int direction);
int libctx(int direction);
// In mode 2 (getauth) frees the outbound credential; otherwise returns the
// mode.
int krbend();
// The service principal of a host: "CLASS/official-name" (size bytes,
// cut). An empty host gives the local principal (krbspn). 0; error 20
// named by the host when it is unknown.
int krbmks(char* out, const char* host, const char* service_class, int size);
// This machine's name, "@" and its domain (256 bytes). 0 or the error
// named "krbspn".
int krbspn(char* out);
// The client side of the token exchange on channel c after its first
// byte, towards the principal `target`. 0; 94, 95, 96 with the layer's
// text; the number and text the server sent; 94 "krbcon:invalid status".
int krbcon(int c, const char* target);
// The error number of a status of the table and its text (256 bytes,
// ended by a line feed).
int krbmsg(uint32_t status, char* text);
// The table status of a GSSAPI result.
uint32_t gss_status(uint32_t major, uint32_t minor);
// A background task's logon with a password: gets a ticket for the
// process's user (or `domain`'s realm when given) into a private in-memory
// cache, which becomes the process's credential. 0 or the error named
// "krbaut".
int krbaut(const char* domain, const char* password);

// ---- the accepting side (krb_accept.cpp) ----

// What the accepting side learned of its client.
struct KrbPeer {
  char principal[256];  // "user@REALM"
  char local[256];      // its local user, by the realm's mapping rules
  int delegated;        // 1: the client delegated its ticket (krbdlg_store)
};

// The server side of the token exchange on channel c after the first
// byte: accepts the client's context with the inbound credential (krbget
// direction 1) or, without one, any key of the keytab. With need_deleg a
// context that grants no delegation is refused (0x611000 and an empty
// text). The final acceptance (0x400) is left to the caller, who may still
// refuse the identity. Returns 0 with *peer; the client's error (its
// number, named "kerberos client:<text>"); the mapped error of a refused
// context (the client was told); error 97 "krbacc"; error 94 "Token
// exam:<code>" when the client's name cannot be read.
int krbacc(int c, int need_deleg, KrbPeer* peer);
// Stores the ticket the client of the last krbacc delegated into the FILE
// cache at `path`. 0; error 95 "krbdlg" when none was delegated; error 94
// "krbdlg" when it cannot be stored.
int krbdlg_store(const char* path);
// Releases the delegated ticket of the last krbacc.
void krbdlg_free();

}  // namespace tmr
