// auth.h - Kerberos authentication of connections, over MIT GSSAPI.
//
// A session in Kerberos mode (security mode 2) proves its user's identity
// to the launcher of another host with a Kerberos ticket instead of a
// password: the token exchange runs on the new connection, right after
// its first byte (frames: core/connect/connect.h, token frames).
//
//   client (krbcon)                         server (krbacc: the launcher, a
//                                           data server in socket mode)
//   init context -> 0x400 + token block  -> accept
//                <- 0x400/0x800 + block  <- (continue / last token)
//   init context -> 0x400 + block        -> ...
//                <- 0x400 (accepted)        or 0x1000 + number + text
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

namespace tmr {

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
