// krb_accept.cpp - the accepting side of the token exchange (krbacc), as
// the launcher and a data server in socket mode run it.
//
//   read client status   0x400 -> its token block; other -> its error
//   accept context       failure       -> number x 65536 + 0x1000 + text
//                        continue      -> 0x400 + token block, next round
//                        complete      -> no delegation while needed:
//                                           0x611000 + "" (error 97)
//                                         else 0x800 + token block
//   read client status   0x400 + block -> (complete) the client's name and
//                                         its local user; the caller
//                                         answers 0x400 (or refuses)
//
// NOTES
// - The key is the inbound credential when krbget(1) acquired one, else
//   any key of the keytab (KRB5_KTNAME).
// - The local user comes from the realm's rules (krb5_aname_to_localname,
//   through gss_localname).
// - The delegated ticket of the last exchange is kept until krbdlg_store
//   or krbdlg_free.
#include <gssapi/gssapi.h>
#include <gssapi/gssapi_ext.h>
#include <gssapi/gssapi_krb5.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/auth/auth.h"
#include "core/auth/krb_api.h"
#include "core/auth/krb_state.h"
#include "core/mem/mem.h"

namespace tmr {

namespace {

gss_cred_id_t g_deleg = GSS_C_NO_CREDENTIAL;

// The client's status: 0 for 0x400; otherwise its error (number, named
// "kerberos client:<text>").
int client_status(int c) {
  int32_t status = 0;
  if (int r = tok_recv_status(c, kTokServer, &status); r < 0) return r;
  if (tok_kind(status) == kTokContinue) return 0;
  if (tok_kind(status) != kTokError) return seterr(E_KERBEROS, "kerberos client:invalid status");
  char text[1024];
  if (int r = tok_recv_text(c, kTokServer, text); r < 0) return r;
  std::string label = std::string("kerberos client:") + text;
  int n = tok_error_number(status);
  return seterr(n != 0 ? n : E_KERBEROS, label.c_str());
}

// Tells the client the error of a GSSAPI result and records it.
int refuse_result(int c, OM_uint32 major, OM_uint32 minor) {
  char text[256];
  int r = krb_fail(major, minor, text);
  size_t n = std::strlen(text);
  if (n > 0 && text[n - 1] == '\n') text[n - 1] = '\0';
  tok_send_error(c, kTokServer, -r, text);
  return r;
}

void copy(char* out, const gss_buffer_desc& b) {
  size_t n = b.length < 255 ? b.length : 255;
  std::memcpy(out, b.value, n);
  out[n] = '\0';
}

}  // namespace

int krbacc(int c, int need_deleg, KrbPeer* peer) {
  std::memset(peer, 0, sizeof *peer);
  krbdlg_free();
  if (int r = client_status(c); r < 0) return r;
  ZoneHandle zone = tmg_new(nullptr, nullptr);
  if (zone == 0) return -err_last();
  void* token = nullptr;
  int32_t len = 0;
  if (int r = tok_recv_token(c, kTokServer, zone, &token, &len); r < 0) {
    tmg_free(zone);
    return r;
  }
  if (int r = krb_load("krbacc"); r < 0) {
    tok_send_error(c, kTokServer, -r, "krbacc");
    tmg_free(zone);
    return r;
  }
  OM_uint32 minor = 0;
  gss_cred_id_t cred = krb_state().cred[1];
  gss_ctx_id_t ctx = GSS_C_NO_CONTEXT;
  gss_name_t src = GSS_C_NO_NAME;
  int result = 0;
  for (;;) {
    gss_buffer_desc in = {static_cast<size_t>(len), token};
    gss_buffer_desc out = GSS_C_EMPTY_BUFFER;
    OM_uint32 flags = 0;
    if (src != GSS_C_NO_NAME) krb().gss_release_name(&minor, &src);
    if (g_deleg != GSS_C_NO_CREDENTIAL) krb().gss_release_cred(&minor, &g_deleg);
    OM_uint32 major =
        krb().gss_accept_sec_context(&minor, &ctx, cred, &in, GSS_C_NO_CHANNEL_BINDINGS, &src,
                                     nullptr, &out, &flags, nullptr, &g_deleg);
    if (GSS_ERROR(major)) {
      krb().gss_release_buffer(&minor, &out);
      result = refuse_result(c, major, minor);
      break;
    }
    bool more = (major & GSS_S_CONTINUE_NEEDED) != 0;
    if (!more && need_deleg && (flags & GSS_C_DELEG_FLAG) == 0) {
      krb().gss_release_buffer(&minor, &out);
      tok_send_error(c, kTokServer, E_NODELEG, "");
      result = seterr(E_NODELEG, "krbacc");
      break;
    }
    int r = tok_send(c, kTokServer, more ? kTokContinue : kTokLast, out.value, static_cast<int>(out.length));
    krb().gss_release_buffer(&minor, &out);
    if (r >= 0) r = client_status(c);
    if (r >= 0) r = tok_recv_token(c, kTokServer, zone, &token, &len);
    if (r < 0) {
      result = r;
      break;
    }
    if (more) continue;
    // Complete: the client's name and its local user.
    gss_buffer_desc name = GSS_C_EMPTY_BUFFER, local = GSS_C_EMPTY_BUFFER;
    OM_uint32 m1 = krb().gss_display_name(&minor, src, &name, nullptr);
    OM_uint32 m2 = GSS_ERROR(m1) ? m1 : krb().gss_localname(&minor, src, GSS_C_NO_OID, &local);
    if (GSS_ERROR(m1) || GSS_ERROR(m2)) {
      char text[64];
      std::snprintf(text, sizeof text, "Token exam:%u", minor);
      tok_send_error(c, kTokServer, E_KERBEROS, text);
      result = seterr(E_KERBEROS, text);
    } else {
      copy(peer->principal, name);
      copy(peer->local, local);
      peer->delegated = g_deleg != GSS_C_NO_CREDENTIAL ? 1 : 0;
    }
    krb().gss_release_buffer(&minor, &name);
    krb().gss_release_buffer(&minor, &local);
    break;
  }
  if (src != GSS_C_NO_NAME) krb().gss_release_name(&minor, &src);
  if (ctx != GSS_C_NO_CONTEXT) krb().gss_delete_sec_context(&minor, &ctx, GSS_C_NO_BUFFER);
  if (result < 0) krbdlg_free();
  tmg_free(zone);
  return result;
}

int krbdlg_store(const char* path) {
  if (g_deleg == GSS_C_NO_CREDENTIAL) return seterr(E_NOCRED, "krbdlg");
  std::string name = std::string("FILE:") + path;
  gss_key_value_element_desc el = {"ccache", name.c_str()};
  gss_key_value_set_desc store = {1, &el};
  OM_uint32 minor = 0;
  OM_uint32 major = krb().gss_store_cred_into(&minor, g_deleg, GSS_C_INITIATE, GSS_C_NO_OID, 1, 1,
                                              &store, nullptr, nullptr);
  if (GSS_ERROR(major)) return seterr(E_KERBEROS, "krbdlg");
  return 0;
}

void krbdlg_free() {
  OM_uint32 minor = 0;
  if (g_deleg != GSS_C_NO_CREDENTIAL) krb().gss_release_cred(&minor, &g_deleg);
  g_deleg = GSS_C_NO_CREDENTIAL;
}

}  // namespace tmr
