// krb_cred.cpp - credentials, contexts and principal names of the
// Kerberos layer.
#include <cctype>
#include <cstdio>
#include <cstring>

#include <gssapi/gssapi_krb5.h>

#include "core/auth/auth.h"
#include "core/auth/krb_api.h"
#include "core/auth/krb_state.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"

namespace tmr {

// One process-wide instance, created on first call; cred and ctx are indexed by direction, 0
// outbound and 1 inbound.
KrbState& krb_state() {
  static KrbState s;
  return s;
}

// Holds a usable OID only after krb_load has succeeded; before that the table is still zero.
gss_OID krb_mech() { return krb().mech_krb5; }

OM_uint32 krb_import(const char* principal, gss_name_t* name, OM_uint32* minor) {
  char buf[512];
  const char* slash = strchr(principal, '/');
  gss_OID type = krb().nt_krb5_principal;
  const char* text = principal;
  if (slash != nullptr && strchr(principal, '@') == nullptr && slash - principal < 64) {
    size_t n = static_cast<size_t>(slash - principal);
    for (size_t i = 0; i < n; ++i) buf[i] = static_cast<char>(tolower(static_cast<unsigned char>(principal[i])));
    snprintf(buf + n, sizeof buf - n, "@%s", slash + 1);
    text = buf;
    type = krb().nt_hostbased;
  }
  gss_buffer_desc b = {strlen(text), const_cast<char*>(text)};
  return krb().gss_import_name(minor, &b, type, name);
}

int krb_fail(OM_uint32 major, OM_uint32 minor, char* text) {
  char t[256];
  int n = krbmsg(gss_status(major, minor), t);
  // The whole 256-byte buffer is copied before the line feed is stripped, so the caller's text
  // keeps its line feed.
  if (text != nullptr) memcpy(text, t, sizeof t);
  size_t len = strlen(t);
  if (len > 0 && t[len - 1] == '\n') t[len - 1] = '\0';
  return seterr(n, t);
}

int inicred() {
  // A load failure is reported as -E_KERBEROS rather than as krb_load's own result.
  if (krb_load("inicred") < 0) return -E_KERBEROS;
  OM_uint32 minor = 0;
  gss_OID_set mechs = GSS_C_NO_OID_SET;
  OM_uint32 major = krb().gss_indicate_mechs(&minor, &mechs);
  int present = 0;
  // When gss_indicate_mechs fails, present stays 0 and the call fails.
  if (!GSS_ERROR(major)) krb().gss_test_oid_set_member(&minor, krb_mech(), mechs, &present);
  if (mechs != GSS_C_NO_OID_SET) krb().gss_release_oid_set(&minor, &mechs);
  return present != 0 ? 0 : seterr(E_KERBEROS, "inicred");
}

int krbget(int direction, const char* principal) {
  if (direction != 0 && direction != 1) return seterr(E_INVALID, "krbget");
  if (int r = krb_load("krbget"); r < 0) return r;
  KrbState& s = krb_state();
  // The old credential of this direction is released first, so a failed call leaves none behind.
  libcrd(direction);
  OM_uint32 minor = 0;
  gss_name_t name = GSS_C_NO_NAME;
  // Only the accepting side names a principal; the initiator acquires the default one.
  if (direction == 1 && principal != nullptr && principal[0] != '\0') {
    OM_uint32 major = krb_import(principal, &name, &minor);
    if (GSS_ERROR(major)) return krb_fail(major, minor, nullptr);
  }
  gss_OID_set_desc mechs = {1, krb_mech()};
  OM_uint32 major = krb().gss_acquire_cred(&minor, name, GSS_C_INDEFINITE, &mechs,
                                           direction == 0 ? GSS_C_INITIATE : GSS_C_ACCEPT,
                                           &s.cred[direction], nullptr, nullptr);
  if (name != GSS_C_NO_NAME) krb().gss_release_name(&minor, &name);
  if (GSS_ERROR(major)) {
    s.cred[direction] = GSS_C_NO_CREDENTIAL;
    return krb_fail(major, minor, nullptr);
  }
  // An initiator whose cache holds no ticket fails here, not at the first
  // connection.
  if (direction == 0) {
    OM_uint32 lifetime = 0;
    // The credential is released again when its lifetime cannot be read.
    major = krb().gss_inquire_cred(&minor, s.cred[0], nullptr, &lifetime, nullptr, nullptr);
    if (GSS_ERROR(major)) {
      libcrd(0);
      return krb_fail(major, minor, nullptr);
    }
  }
  return 0;
}

int libcrd(int direction) {
  // An out-of-range direction gives E_KERBEROS here, whereas krbget gives E_INVALID.
  if (direction != 0 && direction != 1) return seterr(E_KERBEROS, "libcrd");
  KrbState& s = krb_state();
  OM_uint32 minor = 0;
  if (s.cred[direction] != GSS_C_NO_CREDENTIAL) krb().gss_release_cred(&minor, &s.cred[direction]);
  s.cred[direction] = GSS_C_NO_CREDENTIAL;
  return 0;
}

int libctx(int direction) {
  if (direction != 0 && direction != 1) return seterr(E_KERBEROS, "libctx");
  KrbState& s = krb_state();
  OM_uint32 minor = 0;
  if (s.ctx[direction] != GSS_C_NO_CONTEXT)
    krb().gss_delete_sec_context(&minor, &s.ctx[direction], GSS_C_NO_BUFFER);
  s.ctx[direction] = GSS_C_NO_CONTEXT;
  return 0;
}

namespace {
// Password mode is the default until setauth changes it.
int g_auth_mode = kAuthPassword;
}  // namespace

void setauth(int mode) { g_auth_mode = mode; }
int getauth() { return g_auth_mode; }

// In Kerberos mode this releases the outbound credential and returns 0; in any other mode it
// returns the mode value itself.
int krbend() { return getauth() == kAuthKerberos ? libcrd(0) : getauth(); }

int krbspn(char* out) {
  char host[256], official[256];
  out[0] = '\0';
  int r = sys_hostname(host, sizeof host, "krbspn");
  if (r < 0) return r;
  char dotted[16];
  // A failed lookup becomes E_NOTFOUND, not the lookup's own error.
  if (sys_host_lookup(host, official, dotted) < 0) return seterr(E_NOTFOUND, "krbspn");
  const char* dot = strchr(official, '.');
  size_t n = strcspn(host, ".");
  snprintf(out, 256, "%.*s@%s", static_cast<int>(n), host, dot != nullptr ? dot + 1 : "");
  return 0;
}

int krbmks(char* out, const char* host, const char* service_class, int size) {
  // With no host, the result is the local name from krbspn, not a service_class/host form.
  if (host == nullptr || host[0] == '\0') {
    char spn[256];
    int r = krbspn(spn);
    if (r < 0) return r;
    snprintf(out, static_cast<size_t>(size), "%s", spn);
    return 0;
  }
  char official[256], dotted[16];
  int r = sys_host_lookup(host, official, dotted);
  if (r < 0) return r;
  char spn[600];
  // E.g. "HOST" and official "db.example.org" give "HOST/db.example.org"; out is truncated to
  // size.
  snprintf(spn, sizeof spn, "%s/%s", service_class, official);
  snprintf(out, static_cast<size_t>(size), "%s", spn);
  return 0;
}

}  // namespace tmr
