// sysvar_server.cpp - tmrcpw, tmrcus and secmod: the default server's
// password and user name and the session's security mode, served by the
// connection layer through the SysvServer service.
//
// NOTES
// - The password is given back only in the scrambled form it was held in:
//   "CRYPT:" followed by a text that unscrambles (core/text/scrambler.h). A
//   password held in clear, or behind the prefix but not well formed (which
//   is a clear text too), reads as the empty text. The clear text that the
//   check unscrambles, and every copy of the password read here, is wiped
//   before return.
// - Without the service these variables fail with error 4 named by the
//   variable: nothing pretends that a server is configured.
#include <cstring>

#include "core/mem/mem.h"
#include "core/text/text.h"
#include "lang/vars/sysvar.h"
#include "lang/vars/sysvar_internal.h"

namespace tmr {
namespace {

SysvServer g_server{};

constexpr char kCryptPrefix[] = "CRYPT:";
constexpr int kCryptPrefixLen = 6;
constexpr int kCredSize = 256;  // 255 characters and a terminator

// 1 when the text is a password in the scrambled form.
bool scrambled(const char* pw) {
  if (std::strncmp(pw, kCryptPrefix, kCryptPrefixLen) != 0) return false;
  char clear[kPwSize];
  int r = pwdecode(pw + kCryptPrefixLen, nullptr, clear);
  sv_wipe(clear, sizeof clear);
  return r == 0;
}

// The text a write stores: the value's 8-bit text, or the empty text for a
// write without value. Error 10 for a value that is not a text, 50 for one
// longer than 255 characters (a credential is never cut).
int cred_text(const VarDesc* d, const TypedValue* value, char out[kCredSize]) {
  out[0] = 0;
  if (value == nullptr) return 0;
  if (value->type != VT_LONGTEXT) return sv_err(E_TYPE, d);
  if (wst_len(value->text) >= kCredSize) return sv_err(E_BOUNDS, d);
  int r = restostr(out, kCredSize, value);
  return r < 0 ? r : 0;
}

// The accessor of the user (password = false) or the password.
int cred_access(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work,
                bool password) {
  int e = sv_elem(d, idx, n);
  if (e < 0) return e;
  int (*get)(char*) = password ? g_server.get_password : g_server.get_user;
  int (*set)(const char*) = password ? g_server.set_password : g_server.set_user;
  if (get == nullptr || set == nullptr) return sv_err(E_NOTAVAIL, d);
  char text[kCredSize];
  int r;
  if (work == nullptr && value != nullptr) {
    text[0] = 0;
    r = get(text);
    text[kCredSize - 1] = 0;
    if (r >= 0) r = sv_text8(value, password && !scrambled(text) ? "" : text, kCredSize);
  } else {
    r = cred_text(d, work != nullptr ? value : nullptr, text);
    if (r >= 0) r = set(text);
  }
  if (password) sv_wipe(text, sizeof text);
  return r < 0 ? r : 0;
}

}  // namespace

void sysv_set_server(const SysvServer* s) { g_server = s != nullptr ? *s : SysvServer{}; }

int acc_cpw(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work) {
  return cred_access(d, idx, n, value, work, true);
}

int acc_cus(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work) {
  return cred_access(d, idx, n, value, work, false);
}

int acc_secmod(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work) {
  int e = sv_elem(d, idx, n);
  if (e < 0) return e;
  if (work != nullptr || value == nullptr) return 0;
  if (g_server.auth_mode == nullptr) return sv_err(E_NOTAVAIL, d);
  value->type = VT_INT;
  value->integer = g_server.auth_mode();
  return 0;
}

}  // namespace tmr
