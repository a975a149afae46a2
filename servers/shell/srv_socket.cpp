// srv_socket.cpp - the socket mode of a data server: listen, port report,
// accept, handshake.
//
//   listen (TMRNSVADDR or 127.0.0.1, TMRNSV) -> port report -> accept
//   (TMRNSVTMO s) -> first byte -> mode 0, 1: credential block
//                                  mode 2:    token exchange (krbacc)
//                 -> check -> pid
//
// NOTES
// - The check is made before anything is served: with a client
//   description (argument 2), the peer must be its host; otherwise the
//   credential block's user or client user, or the Kerberos client's local
//   user, must be the account this server runs under.
// - The token exchange runs on a channel of its own over the socket,
//   before the memory zones are set up for the server's life; the channel
//   and its zone are gone before the request channel is made.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/auth/auth.h"
#include "core/connect/connect.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "core/wire/wire.h"
#include "servers/shell/shell.h"
#include "servers/shell/shell_internal.h"

namespace tmr {

namespace {

constexpr int kAcceptSeconds = 60;
constexpr int kHandshakeSeconds = 30;  // TMRNSVHSK: the whole handshake

// The end of the handshake (monotonic ms); 0 outside one.
int64_t g_deadline = 0;

// Receives exactly n bytes before the handshake's end: a client that
// sends nothing, or one byte now and then, cannot hold the server.
int hs_recv(int s, void* p, int n) {
  auto* at = static_cast<uint8_t*>(p);
  while (n > 0) {
    int64_t left = g_deadline - sys_mono_ms();
    if (left <= 0) return seterr(E_CHANNEL, "handshake");
    int r = sys_sock_limit(s, static_cast<int>(left));
    if (r >= 0) r = sys_sock_recv_some(s, at, n);
    if (r < 0) return seterr(E_CHANNEL, "handshake");
    if (r == 0) return seterr(E_CHANNEL, "tcprd");
    at += r;
    n -= r;
  }
  return 0;
}

int env_number(const char* name, int fallback) {
  const char* v = sys_getenv(name);
  if (v == nullptr || v[0] == '\0') return fallback;
  return atoi(v);
}

bool reuse_asked() {
  const char* v = sys_getenv("TMRRUA");
  return v != nullptr && v[0] >= '1' && v[0] <= '9' && v[1] == '\0';
}

bool same_user(const char* a, const char* b) {
  const char* bs = strchr(a, '\\');
  if (bs != nullptr) a = bs + 1;
  return a[0] != '\0' && strcmp(a, b) == 0;
}

// The check of a handshake. 0 when the client may be served.
int check_client(const CredTexts& cred, const char* desc, const char* peer) {
  if (desc != nullptr && desc[0] != '\0') {
    char host[256], service[256], dotted[16];
    if (anacli(desc, host, service) != 1 || hstinf(host, nullptr, 0, dotted, sizeof dotted) < 0 ||
        strcmp(dotted, peer) != 0)
      return seterr(E_ACCESS, "client");
    return 0;
  }
  char me[256];
  if (sys_user_name(me, sizeof me) < 0) return seterr(E_ACCESS, "user");
  if (!same_user(cred.user, me) && !same_user(cred.client_user, me))
    return seterr(E_ACCESS, "user");
  return 0;
}

// The Kerberos handshake: the token exchange, the check of the client's
// local user, then the acceptance (or the refusal as an error status).
int krb_handshake(int s, const char* desc, const char* peer) {
  constexpr int32_t kIdent = -2;
  ZoneHandle zone = tmg_new(nullptr, nullptr);
  if (zone == 0) return -err_last();
  int c = chnrsv(kIdent);
  if (c >= 0) c = crechn(c, kIdent, zone, kChanSocket, s, s, s, s, 0, nullptr);
  if (c < 0) {
    tmg_free(zone);
    return c;
  }
  KrbPeer who;
  int r = krbacc(c, 0, &who);
  if (r >= 0) {
    CredTexts id = {};
    snprintf(id.user, sizeof id.user, "%s", who.local);
    r = check_client(id, desc, peer);
    if (r < 0) {
      tok_send_error(c, kTokServer, E_ACCESS, err_name());
    } else {
      r = tok_send_status(c, kTokServer, kTokContinue);
    }
  }
  krbdlg_free();
  chnfree(c);
  return r;
}

}  // namespace

int r_serv(int socket, int* kind, int* mode) {
  uint8_t b = 0;
  int r = g_deadline != 0 ? hs_recv(socket, &b, 1) : sys_sock_recv(socket, &b, 1);
  if (r < 0) return r;
  cnx_split(b, kind, mode);
  return 0;
}

int r_busers(int socket, uint8_t out[256]) {
  out[0] = 0;
  auto recv = g_deadline != 0 ? hs_recv : sys_sock_recv;
  int r = recv(socket, out, 1);
  if (r >= 0 && out[0] > 0) r = recv(socket, out + 1, out[0]);
  if (r < 0) {
    out[0] = 0;
    return seterr(-r, "r_busers");
  }
  return 0;
}

int w_proc(int socket, int32_t pid) {
  uint8_t b[4];
  cnx_pack_pid(b, pid);
  int r = sys_sock_send(socket, b, 4);
  return r < 0 ? seterr(-r, "w_proc") : 0;
}

namespace {

// The handshake on the accepted socket s, within TMRNSVHSK seconds
// (default 30): the first byte, then the credential block and its check,
// or the token exchange (each of its receives and sends limited to the
// time left when it starts). Returns 0; error 27 for a client refused or
// not done in time (told so when it still listens).
int hs_run(int s, const char* desc, const char* peer, int* mode) {
  int seconds = env_number("TMRNSVHSK", kHandshakeSeconds);
  if (seconds <= 0) seconds = kHandshakeSeconds;
  g_deadline = sys_mono_ms() + static_cast<int64_t>(seconds) * 1000;
  int kind = 0;
  *mode = 0;
  uint8_t block[256];
  CredTexts cred;
  int r = r_serv(s, &kind, mode);
  if (r >= 0 && *mode == kAuthKerberos) {
    // The client was told by the exchange itself.
    int64_t left = g_deadline - sys_mono_ms();
    if (left <= 0 || sys_sock_limit(s, static_cast<int>(left)) < 0 ||
        krb_handshake(s, desc, peer) < 0)
      return seterr(E_ACCESS, "krbacc");
    return w_proc(s, sys_pid());
  }
  if (r >= 0) r = r_busers(s, block);
  if (r >= 0) r = cred_split(block + 1, block[0], &cred);
  if (r >= 0) r = check_client(cred, desc, peer);
  if (r < 0) {
    uint8_t refusal[kRefusalMax];
    int n = cnx_pack_refusal(refusal, EACCES, err_name());
    sys_sock_send(s, refusal, n);
    return seterr(E_ACCESS, "r_busers");
  }
  return w_proc(s, sys_pid());
}

}  // namespace

int srv_socket_start(int report_fd, const char* desc, int* sock, int* mode) {
  int port = 0;
  int ls = sys_listen_on(sys_getenv("TMRNSVADDR"), env_number("TMRNSV", 0), reuse_asked(), &port);
  if (ls < 0) return ls;
  if (report_fd >= 0) {
    port_report_write(report_fd, port);
    sys_close(report_fd);
  }
  char peer[16] = "";
  int seconds = env_number("TMRNSVTMO", kAcceptSeconds);
  int s = sys_accept_peer(ls, seconds > 0 ? seconds * 1000 : kAcceptSeconds * 1000, peer);
  sys_close(ls);
  if (s < 0) return s;
  int r = hs_run(s, desc, peer, mode);
  g_deadline = 0;
  if (r >= 0) r = sys_sock_limit(s, 0);  // served without a limit
  if (r < 0) {
    sys_sock_close(s);
    return r;
  }
  *sock = s;
  return 0;
}

}  // namespace tmr
