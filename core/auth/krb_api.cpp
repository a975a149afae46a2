// krb_api.cpp - the GSSAPI and Kerberos libraries, loaded on first use.
//
// NOTES
// - The table is filled completely before it is marked ready: a library
//   that lacks one name leaves the layer failing cleanly at its entries.
#include "core/auth/krb_api.h"

#include "core/mem/mem.h"
#include "core/sys/sys.h"

namespace tmr {

namespace {

constexpr const char* kGssLib = "libgssapi_krb5.so.2";
constexpr const char* kKrb5Lib = "libkrb5.so.3";

KrbApi g_api;
bool g_ready = false;

// Stores the address of `name` into `slot`; false when missing.
template <typename T>
bool find(void* lib, const char* name, T* slot, const char* who) {
  void* p = sys_lib_symbol(lib, name, who);
  if (p == nullptr) return false;
  *slot = reinterpret_cast<T>(p);
  return true;
}

// The value of the name-type variable `name` (a gss_OID) of `lib`.
bool find_oid(void* lib, const char* name, gss_OID* out, const char* who) {
  void* p = sys_lib_symbol(lib, name, who);
  if (p == nullptr) return false;
  *out = *static_cast<gss_OID*>(p);
  return true;
}

}  // namespace

int krb_load(const char* who) {
  if (g_ready) return 0;
  void* gss = sys_lib_open(kGssLib, who);
  void* k5 = gss != nullptr ? sys_lib_open(kKrb5Lib, who) : nullptr;
  if (k5 == nullptr) return seterr(E_KERBEROS, who);
  KrbApi api{};
  bool ok = true;
#define TMR_FIND_GSS(f) ok = ok && find(gss, #f, &api.f, who);
#define TMR_FIND_KRB5(f) ok = ok && find(k5, #f, &api.f, who);
  TMR_GSS_FUNCS(TMR_FIND_GSS)
  TMR_KRB5_FUNCS(TMR_FIND_KRB5)
#undef TMR_FIND_GSS
#undef TMR_FIND_KRB5
  ok = ok && find_oid(gss, "gss_mech_krb5", &api.mech_krb5, who) &&
       find_oid(gss, "GSS_C_NT_HOSTBASED_SERVICE", &api.nt_hostbased, who) &&
       find_oid(gss, "GSS_KRB5_NT_PRINCIPAL_NAME", &api.nt_krb5_principal, who);
  if (!ok) return seterr(E_KERBEROS, who);
  g_api = api;
  g_ready = true;
  return 0;
}

const KrbApi& krb() { return g_api; }

}  // namespace tmr
