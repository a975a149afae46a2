// launch_classic.cpp - the classic security mode: the credential block and
// the password logon through PAM.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/connect/connect.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "core/text/text.h"
#include "frontend/evtlog/evtlog.h"
#include "frontend/launcher/launcher.h"
#include "frontend/perf/perf.h"

namespace tmr {

namespace {

constexpr const char* kPamService = "tamrol";
constexpr const char* kCryptPrefix = "CRYPT:";
constexpr int kCryptPrefixLen = 6;

// The client description's service ("srv=") as a port number, 0 when none.
int described_port(const char* desc) {
  const char* srv = std::strstr(desc, "srv=");
  // This uses the first "srv=" in the text. atoi gives 0 when the digits are missing.
  return srv != nullptr ? std::atoi(srv + 4) : 0;
}

// Logs the user on: PAM always checks the password; as root the local
// account of the user name (after a "domain\") is looked up to run as.
// On refusal the client gets the refusal (code 1, the user's text).
int clslogon(const char* user, const char* password, int sock, const char* service) {
  LaunchState& st = lnc_state();
  // svcacct fills own_account, which the account lookup below depends on.
  if (int r = svcacct(service); r < 0) return r;
  const char* bs = std::strchr(user, '\\');
  const char* name = bs != nullptr ? bs + 1 : user;
  const char* pam = sys_getenv("TMRPAMSVC");
  char why[256];
  int r = sys_pam_logon(pam != nullptr && pam[0] != 0 ? pam : kPamService, name, password, why, sizeof why);
  // The account is looked up only when own_account is empty, that is when the launcher runs as
  // root; otherwise the program runs as the launcher's own user.
  if (r == 0 && st.own_account[0] == 0) {
    r = sys_user_lookup(name, &st.user);
    if (r == 0) st.logged_on = 1;
  }
  if (r < 0) {
    // The text sent to the client is the user string, not PAM's reason, which this line
    // overwrites.
    std::snprintf(why, sizeof why, "%s", user);
    sndError(sock, 1, why);
    return r;
  }
  return 0;
}

}  // namespace

int svcacct(const char* service) {
  (void)service;
  LaunchState& st = lnc_state();
  // own_account is cleared on each call: empty means root (the client's account is used),
  // otherwise it holds the current user name, or "tmrd" when that cannot be read.
  st.own_account[0] = 0;
  if (sys_euid() == 0) return 0;  // "LocalSystem": the user logs on
  if (sys_user_name(st.own_account, sizeof st.own_account) < 0)
    std::snprintf(st.own_account, sizeof st.own_account, "tmrd");
  return 0;
}

void cred_unscramble(CredTexts* cred) {
  if (std::strncmp(cred->password, kCryptPrefix, kCryptPrefixLen) != 0) return;
  char clear[kPwSize];
  // The password is replaced only when decoding succeeds and the clear text fits with its
  // terminator; otherwise the "CRYPT:" text is kept. The clear copy is wiped in either case.
  if (pwdecode(cred->password + kCryptPrefixLen, nullptr, clear) == 0 && std::strlen(clear) < sizeof cred->password)
    std::memcpy(cred->password, clear, std::strlen(clear) + 1);
  std::memset(clear, 0, sizeof clear);
}

int credsplit(const uint8_t* body, int t, CredTexts* out) {
  // When the split fails, its error is returned and no unscrambling is done.
  if (int r = cred_split(body, t, out); r < 0) return r;
  cred_unscramble(out);
  return 0;
}

int clsauth(int c, char** args, int n, int kind, int smd) {
  LaunchState& st = lnc_state();
  // Word layout of args: 2 and 3 are the sockets, 5 the client description, 6 the service and 7 an
  // optional desktop when n is 8.
  int sock_in = std::atoi(args[2]);
  int sock_out = std::atoi(args[3]);
  CredTexts cred;
  int t = r_credblk(c, &cred);
  if (t < 0) errexit("r_busers");
  // The block is read before the refusal, and the credentials are wiped before errexit ends the
  // process.
  if (smd == 2) {
    std::memset(&cred, 0, sizeof cred);
    sndError(sock_out, 27, "security mode unavailable");
    errexit("unavailable security mode");
  }
  // A return of 0 means no credential block was received, which is fatal.
  if (t == 0) errexit("no bufUsers");
  cred_unscramble(&cred);
  int port = described_port(args[5]);
  if (clslogon(cred.user, cred.password, sock_out, args[6]) < 0) {
    char why[256];
    errnam(why);
    lnc_trace("(tmrsrv)%s : Connection refused : %d\n%s (%s)\n", cred.user, err_syscode(), "logon refused", why);
    // fndslot and majmxconnect run only when PERFCNT is non-zero; perfcnt_get reads the
    // environment again here.
    if (perfcnt_get() && fndslot(port) == 0) majmxconnect();
    std::memset(&cred, 0, sizeof cred);
    sys_close(sock_in);
    errexit("rconnect");
  }
  lnc_trace("connexion OK pour %s\n", st.own_account[0] != 0 ? st.own_account : cred.user);
  // A kind outside 1..11 returns success without adding any options to the argument list.
  if (kind < 1 || kind > 11) {
    sys_close(sock_in);
    return 0;
  }
  if (const char* opt = lnc_default_option(kind)) st.args.push_back(opt);
  if (n == 8) std::snprintf(st.desktop, sizeof st.desktop, "%s", args[7]);
  // Only when running as root with kind kKindTamrol is the user passed with -x. The password
  // travels rescrambled in TMRSRVPWD with the "CRYPT:" prefix, and -z is added.
  if (kind == kKindTamrol && st.own_account[0] == 0) {
    if (cred.user[0] != 0) {
      st.args.push_back("-x");
      st.args.push_back(cred.user);
    }
    if (cred.password[0] != 0) {
      char scrambled[kPwSize];
      // A pwcode failure is only traced; the variable is still added.
      if (pwcode(cred.password, nullptr, scrambled) < 0) lnc_trace("(tmrsrv) : Erreur de cryptage");
      st.env.push_back(std::string("TMRSRVPWD=") + kCryptPrefix + scrambled);
      std::memset(scrambled, 0, sizeof scrambled);
      st.args.push_back("-z");
    }
  }
  std::memset(&cred, 0, sizeof cred);
  return 0;
}

}  // namespace tmr
