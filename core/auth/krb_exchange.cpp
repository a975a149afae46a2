// krb_exchange.cpp - the client side of the token exchange (krbcon).
//
//   round:  init context (with the token received, none in round 1)
//           failure        -> error status + text to the server, fail
//           otherwise      -> 0x400 + token block (length 0: no token)
//   continue-needed: read s   0x400/0x800 -> token block, next round
//                             0x1000      -> text, fail with s / 65536
//                             0x2000      -> accepted, 0
//                             other       -> 94 "krbcon:invalid status"
//   complete:        read s   0x400       -> 0
//                             0x1000      -> text, fail with s / 65536
//                             other       -> 94 "krbcon:invalid status"
//
// NOTES
// - A status other than 0x1000 is never followed by a text this side
//   would read: the stream cannot be trusted after it.
// - An error status whose number is 0 would fail without an error: it
//   gives 94 with the server's text.
#include <cstring>

#include <gssapi/gssapi.h>

#include "core/auth/auth.h"
#include "core/auth/krb_api.h"
#include "core/auth/krb_state.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"

namespace tmr {

namespace {

OM_uint32 request_flags() {
  OM_uint32 flags = GSS_C_MUTUAL_FLAG | GSS_C_REPLAY_FLAG | GSS_C_SEQUENCE_FLAG | GSS_C_CONF_FLAG;
  const char* deleg = sys_getenv(kKrbDelegationEnv);
  if (deleg == nullptr || strcmp(deleg, "0") != 0) flags |= GSS_C_DELEG_FLAG;
  return flags;
}

// The server's error: its number (94 when it sent 0), named by its text.
int server_error(int c, int32_t status) {
  char text[1024];
  int r = tok_recv_text(c, kTokClient, text);
  if (r < 0) return r;
  int n = tok_error_number(status);
  return seterr(n != 0 ? n : E_KERBEROS, text);
}

int run(int c, gss_name_t target, ZoneHandle zone) {
  KrbState& s = krb_state();
  OM_uint32 flags = request_flags();
  gss_buffer_desc in = GSS_C_EMPTY_BUFFER;
  for (int round = 1;; ++round) {
    gss_buffer_desc out = GSS_C_EMPTY_BUFFER;
    OM_uint32 minor = 0, major = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
      major = krb().gss_init_sec_context(
          &minor, s.cred[0], &s.ctx[0], target, krb_mech(), flags, 0, GSS_C_NO_CHANNEL_BINDINGS,
          in.length > 0 ? &in : GSS_C_NO_BUFFER, nullptr, &out, nullptr, nullptr);
      if (round > 1 || gss_status(major, minor) != kSecLogonDenied) break;
      krb().gss_release_buffer(&minor, &out);
      libctx(0);
    }
    uint32_t st = gss_status(major, minor);
    if (st != 0 && st != kSecContinueNeeded) {
      OM_uint32 m2 = 0;
      krb().gss_release_buffer(&m2, &out);
      char text[256];
      int err = krb_fail(major, minor, text);
      size_t n = strlen(text);
      if (n > 0 && text[n - 1] == '\n') text[n - 1] = '\0';
      tok_send_error(c, kTokClient, -err, text);
      return err;
    }
    if (out.length > static_cast<size_t>(kTokenMax)) {
      krb().gss_release_buffer(&minor, &out);
      return seterr(E_KERBEROS, "krbcon:token length");
    }
    int r = tok_send(c, kTokClient, kTokContinue, out.value, static_cast<int>(out.length));
    krb().gss_release_buffer(&minor, &out);
    if (r < 0) return r;
    int32_t status = 0;
    if ((r = tok_recv_status(c, kTokClient, &status)) < 0) return r;
    int kind = tok_kind(status);
    if (st == 0) {
      if (kind == kTokContinue) return 0;
      if (kind == kTokError) return server_error(c, status);
      return seterr(E_KERBEROS, "krbcon:invalid status");
    }
    if (kind == kTokAccepted) return 0;
    if (kind == kTokError) return server_error(c, status);
    if (kind != kTokContinue && kind != kTokLast) return seterr(E_KERBEROS, "krbcon:invalid status");
    void* token = nullptr;
    int32_t len = 0;
    if ((r = tok_recv_token(c, kTokClient, zone, &token, &len)) < 0) return r;
    in.value = token;
    in.length = static_cast<size_t>(len);
  }
}

}  // namespace

int krbcon(int c, const char* target) {
  if (int r = krb_load("krbcon"); r < 0) return r;
  ZoneHandle zone = tmg_new(nullptr, nullptr);
  if (zone == 0) return err_last() > 0 ? -err_last() : seterr(E_NOMEM, "krbcon");
  OM_uint32 minor = 0;
  gss_name_t name = GSS_C_NO_NAME;
  OM_uint32 major = krb_import(target, &name, &minor);
  int r;
  if (GSS_ERROR(major)) {
    char text[256];
    r = krb_fail(major, minor, text);
  } else {
    libctx(0);
    r = run(c, name, zone);
    krb().gss_release_name(&minor, &name);
  }
  tmg_free(zone);
  return r < 0 ? r : 0;
}

}  // namespace tmr
