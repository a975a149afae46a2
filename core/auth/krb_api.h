// krb_api.h - the GSSAPI and Kerberos functions of the security layer,
// found in the system's libraries when the layer is first used (internal
// to core/auth).
//
// NOTES
// - A session that never secures a connection nor logs on with a password
//   never maps the libraries: each entry of the layer that calls into them
//   loads them first (krb_load); the release paths call into them only for
//   objects that a loaded library handed out.
// - The libraries are named by their sonames (see docs/platform.md):
//   libgssapi_krb5.so.2 and libkrb5.so.3 of MIT Kerberos.
#pragma once

#include <gssapi/gssapi.h>
#include <gssapi/gssapi_ext.h>
#include <gssapi/gssapi_krb5.h>
#include <krb5.h>

// The functions of each library, one list each.
#define TMR_GSS_FUNCS(X)     \
  X(gss_accept_sec_context)  \
  X(gss_acquire_cred)        \
  X(gss_delete_sec_context)  \
  X(gss_display_name)        \
  X(gss_import_name)         \
  X(gss_indicate_mechs)      \
  X(gss_init_sec_context)    \
  X(gss_inquire_cred)        \
  X(gss_localname)           \
  X(gss_release_buffer)      \
  X(gss_release_cred)        \
  X(gss_release_name)        \
  X(gss_release_oid_set)     \
  X(gss_store_cred_into)     \
  X(gss_test_oid_set_member)
#define TMR_KRB5_FUNCS(X)         \
  X(krb5_cc_close)                \
  X(krb5_cc_initialize)           \
  X(krb5_cc_resolve)              \
  X(krb5_cc_store_cred)           \
  X(krb5_free_context)            \
  X(krb5_free_cred_contents)      \
  X(krb5_free_principal)          \
  X(krb5_get_init_creds_password) \
  X(krb5_init_context)            \
  X(krb5_parse_name)

namespace tmr {

struct KrbApi {
#define TMR_KRB_FIELD(f) decltype(&::f) f;
  TMR_GSS_FUNCS(TMR_KRB_FIELD)
  TMR_KRB5_FUNCS(TMR_KRB_FIELD)
#undef TMR_KRB_FIELD
  gss_OID mech_krb5;          // gss_mech_krb5
  gss_OID nt_hostbased;       // GSS_C_NT_HOSTBASED_SERVICE
  gss_OID nt_krb5_principal;  // GSS_KRB5_NT_PRINCIPAL_NAME
};

// Loads both libraries and finds every function and name type, once.
// Returns 0; error 94 named `who` when a library or one of its names is
// missing (the table stays unusable, the next call tries again).
int krb_load(const char* who);

// The table, filled by a successful krb_load.
const KrbApi& krb();

}  // namespace tmr
