// krb_logon.cpp - a background task's logon with a password (krbaut): a
// ticket for the process's user, kept in a private in-memory cache that
// becomes the process's credential cache.
//
// NOTES
// - The cache is "MEMORY:tmrkrbaut": it lives in this process only and is
//   never written to disk; KRB5CCNAME names it for every later use.
// - The password is not kept: it goes to the KDC exchange and nowhere else.
#include <cstdio>
#include <cstring>

#include <krb5.h>

#include "core/auth/auth.h"
#include "core/auth/krb_api.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"

namespace tmr {

namespace {

constexpr const char* kCache = "MEMORY:tmrkrbaut";

int fail(krb5_context ctx, krb5_error_code code) {
  uint32_t st;
  switch (code) {
    case KRB5KDC_ERR_PREAUTH_FAILED:
    case KRB5KRB_AP_ERR_BAD_INTEGRITY:
      st = kSecLogonDenied;
      break;
    case KRB5KDC_ERR_C_PRINCIPAL_UNKNOWN:
      st = kSecUnknownCredentials;
      break;
    case KRB5_KDC_UNREACH:
    case KRB5_REALM_CANT_RESOLVE:
      st = kSecNoAuthenticatingAuthority;
      break;
    default:
      st = kSecInternalError;
      break;
  }
  if (ctx != nullptr) krb().krb5_free_context(ctx);
  char text[256];
  int n = krbmsg(st, text);
  return seterr(n, "krbaut");
}

}  // namespace

int krbaut(const char* domain, const char* password) {
  if (int r = krb_load("krbaut"); r < 0) return r;
  char user[256];
  int r = sys_user_name(user, sizeof user);
  if (r < 0) return seterr(-r, "krbaut");
  char principal[600];
  // A "domain\user" form keeps the part after the backslash.
  const char* name = strrchr(user, '\\') != nullptr ? strrchr(user, '\\') + 1 : user;
  if (domain != nullptr && domain[0] != '\0' && strcmp(domain, ".") != 0)
    snprintf(principal, sizeof principal, "%s@%s", name, domain);
  else
    snprintf(principal, sizeof principal, "%s", name);

  krb5_context ctx = nullptr;
  if (krb5_error_code e = krb().krb5_init_context(&ctx); e != 0) return fail(nullptr, e);
  krb5_principal client = nullptr;
  krb5_error_code e = krb().krb5_parse_name(ctx, principal, &client);
  if (e != 0) return fail(ctx, e);
  krb5_creds creds;
  memset(&creds, 0, sizeof creds);
  e = krb().krb5_get_init_creds_password(ctx, &creds, client, password != nullptr ? password : "",
                                         nullptr, nullptr, 0, nullptr, nullptr);
  krb5_ccache cache = nullptr;
  if (e == 0) e = krb().krb5_cc_resolve(ctx, kCache, &cache);
  if (e == 0) e = krb().krb5_cc_initialize(ctx, cache, client);
  if (e == 0) e = krb().krb5_cc_store_cred(ctx, cache, &creds);
  if (cache != nullptr) krb().krb5_cc_close(ctx, cache);
  krb().krb5_free_cred_contents(ctx, &creds);
  krb().krb5_free_principal(ctx, client);
  if (e != 0) return fail(ctx, e);
  krb().krb5_free_context(ctx);
  return sys_setenv("KRB5CCNAME", kCache);
}

}  // namespace tmr
