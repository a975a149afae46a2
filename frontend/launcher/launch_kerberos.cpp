// launch_kerberos.cpp - the Kerberos security mode: the accepting side of
// the token exchange over MIT GSSAPI (frames: core/connect/connect.h).
//
//   client 0x400 + token  -> accept
//     continue-needed      -> 0x400 + token block, next round
//     complete             -> no delegation: 0x611000 + "" (error 97)
//                             else 0x800 + token block (length 0: none)
//     failure              -> number x 65536 + 0x1000 + text
//   client 0x400 + block   -> (complete) the client's identity: its local
//                             user; the delegated ticket into a FILE cache
//                             owned by that user -> 0x400
//
// NOTES
// - The acceptor takes any key of the keytab (KRB5_KTNAME).
// - The principal becomes a local user by the realm's rules
//   (gss_localname: krb5_aname_to_localname); as root the program runs as
//   that user with KRB5CCNAME naming its cache, and gets -k. A launcher
//   that is not root still runs the exchange (the client is
//   authenticated) and starts the program as itself, without -k.
// - TMRSMD 1 refuses the mode: 0x601000 + "security mode unavailable".
#include <gssapi/gssapi.h>
#include <gssapi/gssapi_ext.h>
#include <gssapi/gssapi_krb5.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/connect/connect.h"
#include "core/mem/error.h"
#include "core/mem/zone.h"
#include "core/sys/self_process.h"
#include "core/sys/user_start.h"
#include "core/wire/channel.h"
#include "frontend/launcher/launcher.h"

namespace tmr {

namespace {


// The GSSAPI text of a result.
std::string gss_text(OM_uint32 major, OM_uint32 minor) {
  std::string out;
  OM_uint32 ctx = 0, m = 0;
  gss_buffer_desc buf = GSS_C_EMPTY_BUFFER;
  do {
    if (gss_display_status(&m, minor != 0 ? minor : major, minor != 0 ? GSS_C_MECH_CODE : GSS_C_GSS_CODE,
                           GSS_C_NO_OID, &ctx, &buf) != GSS_S_COMPLETE)
      break;
    if (!out.empty()) out += "; ";
    out.append(static_cast<const char*>(buf.value), buf.length);
    gss_release_buffer(&m, &buf);
  } while (ctx != 0);
  if (out.size() > 200) out.resize(200);
  return out;
}

// Reads the client's status; a status other than 0x400 carries its error.
int client_status(int c) {
  int32_t status = 0;
  if (int r = tok_recv_status(c, kTokServer, &status); r < 0) return r;
  if (tok_kind(status) == kTokContinue) return 0;
  if (tok_kind(status) == kTokError) {
    char text[1024];
    tok_recv_text(c, kTokServer, text);
    std::string label = std::string("kerberos client:") + text;
    int n = tok_error_number(status);
    return seterr(n != 0 ? n : E_KERBEROS, label.c_str());
  }
  return seterr(E_KERBEROS, "kerberos client:invalid status");
}

int refuse(int c, int number, const std::string& text) {
  tok_send_error(c, kTokServer, number, text.c_str());
  return seterr(number, text.empty() ? "krbacc" : text.c_str());
}

// The delegated ticket into a FILE cache owned by the user.
int store_delegated(gss_cred_id_t deleg, const SysUser& user, std::string* ccname) {
  // A private folder of the user's holds the cache: no name in /tmp that
  // another user could have prepared.
  char dir[128] = "/tmp/tmrkrbXXXXXX";
  if (sys_make_private_dir(dir) < 0 || sys_chown_file(dir, user.uid, user.gid) < 0) return -err_last();
  std::string path = std::string(dir) + "/ccache";
  std::string name = "FILE:" + path;
  gss_key_value_element_desc el = {"ccache", name.c_str()};
  gss_key_value_set_desc store = {1, &el};
  OM_uint32 minor = 0;
  OM_uint32 major = gss_store_cred_into(&minor, deleg, GSS_C_INITIATE, GSS_C_NO_OID, 1, 1, &store, nullptr,
                                        nullptr);
  if (GSS_ERROR(major)) return seterr(E_KERBEROS, "store_cred");
  if (sys_chown_file(path.c_str(), user.uid, user.gid) < 0) return -err_last();
  *ccname = name;
  return 0;
}

// The exchange. Fills *local (the principal's local user) and *deleg.
int krbacc(int c, std::string* principal, std::string* local, gss_cred_id_t* deleg) {
  OM_uint32 minor = 0;
  gss_cred_id_t cred = GSS_C_NO_CREDENTIAL;
  OM_uint32 major = gss_acquire_cred(&minor, GSS_C_NO_NAME, GSS_C_INDEFINITE, GSS_C_NO_OID_SET, GSS_C_ACCEPT,
                                     &cred, nullptr, nullptr);
  if (int r = client_status(c); r < 0) return r;
  ZoneHandle zone = tmg_new(nullptr, nullptr);
  void* token = nullptr;
  int32_t len = 0;
  if (int r = tok_recv_token(c, kTokServer, zone, &token, &len); r < 0) return r;
  if (GSS_ERROR(major)) return refuse(c, E_KERBEROS, gss_text(major, minor));
  gss_ctx_id_t ctx = GSS_C_NO_CONTEXT;
  gss_name_t src = GSS_C_NO_NAME;
  OM_uint32 flags = 0;
  int result = 0;
  for (;;) {
    gss_buffer_desc in = {static_cast<size_t>(len), token};
    gss_buffer_desc out = GSS_C_EMPTY_BUFFER;
    if (src != GSS_C_NO_NAME) gss_release_name(&minor, &src);
    major = gss_accept_sec_context(&minor, &ctx, cred, &in, GSS_C_NO_CHANNEL_BINDINGS, &src, nullptr, &out,
                                   &flags, nullptr, deleg);
    if (GSS_ERROR(major)) {
      gss_release_buffer(&minor, &out);
      result = refuse(c, E_KERBEROS, gss_text(major, minor));
      break;
    }
    bool more = (major & GSS_S_CONTINUE_NEEDED) != 0;
    if (!more && (flags & GSS_C_DELEG_FLAG) == 0) {
      gss_release_buffer(&minor, &out);
      result = refuse(c, E_NODELEG, "");
      break;
    }
    int r = tok_send(c, kTokServer, more ? kTokContinue : kTokLast, out.value, static_cast<int>(out.length));
    gss_release_buffer(&minor, &out);
    if (r < 0) {
      result = r;
      break;
    }
    if ((r = client_status(c)) < 0 || (r = tok_recv_token(c, kTokServer, zone, &token, &len)) < 0) {
      result = r;
      break;
    }
    if (more) continue;
    // Complete: the client's identity and its local user.
    gss_buffer_desc name = GSS_C_EMPTY_BUFFER, lname = GSS_C_EMPTY_BUFFER;
    if (GSS_ERROR(gss_display_name(&minor, src, &name, nullptr)) ||
        GSS_ERROR(gss_localname(&minor, src, GSS_C_NO_OID, &lname))) {
      gss_release_buffer(&minor, &name);
      result = refuse(c, E_KERBEROS, "Token exam:" + std::to_string(minor));
      break;
    }
    principal->assign(static_cast<const char*>(name.value), name.length);
    local->assign(static_cast<const char*>(lname.value), lname.length);
    gss_release_buffer(&minor, &name);
    gss_release_buffer(&minor, &lname);
    break;
  }
  if (src != GSS_C_NO_NAME) gss_release_name(&minor, &src);
  if (ctx != GSS_C_NO_CONTEXT) gss_delete_sec_context(&minor, &ctx, GSS_C_NO_BUFFER);
  if (cred != GSS_C_NO_CREDENTIAL) gss_release_cred(&minor, &cred);
  tmg_free(zone);
  return result;
}

}  // namespace

int krbauth(int c, char** args, int n, int kind, int smd) {
  (void)n;
  LaunchState& st = lnc_state();
  if (smd == 1) {
    if (client_status(c) == 0) {
      ZoneHandle zone = tmg_new(nullptr, nullptr);
      void* token = nullptr;
      int32_t len = 0;
      tok_recv_token(c, kTokServer, zone, &token, &len);
      tok_send_error(c, kTokServer, E_LOGONDENIED, "security mode unavailable");
      errexit("security mode unavailable");
    }
    errexit("krbbad");
  }
  svcacct(args[6]);
  std::string principal, local;
  gss_cred_id_t deleg = GSS_C_NO_CREDENTIAL;
  int r = krbacc(c, &principal, &local, &deleg);
  if (r < 0) {
    char why[256];
    errnam(why);
    lnc_trace("(tmrsrv)Erreur à l'authentification: %s\n", why);
    return r;
  }
  lnc_trace("(tmrsrv)Authentification OK pour: %s\n", principal.c_str());
  OM_uint32 minor = 0;
  if (st.own_account[0] == 0) {
    std::string ccname;
    if ((r = sys_user_lookup(local.c_str(), &st.user)) < 0 ||
        (r = store_delegated(deleg, st.user, &ccname)) < 0) {
      tok_send_error(c, kTokServer, E_KERBEROS, ("Token exam:" + local).c_str());
      gss_release_cred(&minor, &deleg);
      return r;
    }
    st.logged_on = 1;
    st.env.push_back("KRB5CCNAME=" + ccname);
  }
  gss_release_cred(&minor, &deleg);
  if ((r = tok_send_status(c, kTokServer, kTokContinue)) < 0) return r;
  if (const char* opt = lnc_default_option(kind)) st.args.push_back(opt);
  if (st.own_account[0] == 0) st.args.push_back("-k");
  return 0;
}

}  // namespace tmr
