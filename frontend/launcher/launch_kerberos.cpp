// launch_kerberos.cpp - the Kerberos security mode of daemon mode: the
// accepting side of the token exchange (core/auth krbacc), then the
// client's identity as the account the program runs as.
//
//   TMRSMD 1             -> 0x601000 + "security mode unavailable", exit
//   krbacc (delegation)  -> refused: the client was told, the launcher ends
//   as root              -> the principal's local user; the delegated
//                           ticket into a FILE cache that user owns
//                           (KRB5CCNAME of the program), -k
//   not root             -> the program runs as the launcher's own user,
//                           without -k
//   then                 -> 0x400 (accepted)
//
// NOTES
// - The acceptor takes any key of the keytab (KRB5_KTNAME).
// - The cache lies in a private folder made for it below $TMPDIR (else
//   /tmp): no name that another user could have prepared.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/auth/auth.h"
#include "core/connect/connect.h"
#include "core/files/files.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "core/wire/wire.h"
#include "frontend/launcher/launcher.h"

namespace tmr {

namespace {

// The delegated ticket of the exchange into a FILE cache owned by `user`.
int store_delegated(const SysUser& user, std::string* ccname) {
  // TMPDIR is taken when it names a folder of the installation
  // (vol_inside), else the system's own /tmp: the environment never
  // places the cache anywhere else.
  const char* tmp = sys_getenv("TMPDIR");
  inivol(nullptr);
  bool inside = tmp != nullptr && tmp[0] == '/' && vol_inside(tmp, "TMPDIR") == 0;
  if (!inside) raz_err();
  char dir[256];
  std::snprintf(dir, sizeof dir, "%s/tmrccXXXXXX", inside ? tmp : "/tmp");
  if (sys_make_private_dir(dir) < 0 || sys_chown_file(dir, user.uid, user.gid) < 0) return -err_last();
  std::string path = std::string(dir) + "/ccache";
  if (int r = krbdlg_store(path.c_str()); r < 0) return r;
  if (sys_chown_file(path.c_str(), user.uid, user.gid) < 0) return -err_last();
  *ccname = "FILE:" + path;
  return 0;
}

// The client's first round when the mode is refused: its token is read
// and dropped, the refusal sent. Returns 0 when it was sent.
int refuse_mode(int c) {
  int32_t status = 0;
  if (tok_recv_status(c, kTokServer, &status) < 0 || tok_kind(status) != kTokContinue) return -1;
  ZoneHandle zone = tmg_new(nullptr, nullptr);
  void* token = nullptr;
  int32_t len = 0;
  int r = tok_recv_token(c, kTokServer, zone, &token, &len);
  tmg_free(zone);
  if (r < 0) return r;
  return tok_send_error(c, kTokServer, E_LOGONDENIED, "security mode unavailable");
}

}  // namespace

int krbauth(int c, char** args, int n, int kind, int smd) {
  (void)n;
  LaunchState& st = lnc_state();
  if (smd == 1) {
    if (refuse_mode(c) == 0) errexit("security mode unavailable");
    errexit("krbbad");
  }
  svcacct(args[6]);
  KrbPeer peer;
  int r = krbacc(c, 1, &peer);
  if (r < 0) {
    char why[256];
    errnam(why);
    lnc_trace("(tmrsrv)Erreur à l'authentification: %s\n", why);
    return r;
  }
  lnc_trace("(tmrsrv)Authentification OK pour: %s\n", peer.principal);
  if (st.own_account[0] == 0) {
    std::string ccname;
    if ((r = sys_user_lookup(peer.local, &st.user)) < 0 || (r = store_delegated(st.user, &ccname)) < 0) {
      tok_send_error(c, kTokServer, E_KERBEROS, (std::string("Token exam:") + peer.local).c_str());
      krbdlg_free();
      return r;
    }
    st.logged_on = 1;
    st.env.push_back("KRB5CCNAME=" + ccname);
  }
  krbdlg_free();
  if ((r = tok_send_status(c, kTokServer, kTokContinue)) < 0) return r;
  if (const char* opt = lnc_default_option(kind)) st.args.push_back(opt);
  if (st.own_account[0] == 0) st.args.push_back("-k");
  return 0;
}

}  // namespace tmr
