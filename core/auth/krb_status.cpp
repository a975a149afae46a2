// krb_status.cpp - the security layer's status table (krbmsg) and the
// mapping of GSSAPI results onto it.
//
// NOTES
// - GSSAPI reports a routine error (major) and a mechanism code (minor,
//   a krb5 error for the Kerberos mechanism); both choose the table's
//   status, so that the error numbers keep their meaning: 95 when there is
//   no ticket to present, 96 when the KDC refused the password, 94 for
//   everything else with the status's text.
#include <cstdio>
#include <cstring>

#include <gssapi/gssapi.h>
#include <krb5.h>

#include "core/auth/auth.h"
#include "core/mem/mem.h"

namespace tmr {

namespace {

struct StatusRow {
  uint32_t status;
  const char* text;
  int number;
};

constexpr StatusRow kTable[] = {
    {kSecInsufficientMemory, "SSPI SEC_E_INSUFFICIENT_MEMORY", E_KERBEROS},
    {kSecInvalidHandle, "SSPI SEC_E_INVALID_HANDLE", E_KERBEROS},
    {kSecUnsupportedFunction, "SSPI SEC_E_UNSUPPORTED_FUNCTION", E_KERBEROS},
    {kSecTargetUnknown, "SSPI SEC_E_TARGET_UNKNOWN", E_KERBEROS},
    {kSecInternalError, "SSPI SEC_E_INTERNAL_ERROR", E_KERBEROS},
    {kSecSecpkgNotFound, "SEC_E_SECPKG_NOT_FOUND", E_KERBEROS},
    {kSecNotOwner, "SEC_E_NOT_OWNER", E_KERBEROS},
    {kSecInvalidToken, "SSPI SEC_E_INVALID_TOKEN", E_KERBEROS},
    {kSecLogonDenied, "", E_LOGONDENIED},
    {kSecUnknownCredentials, "SSPI SEC_E_UNKNOWN_CREDENTIALS", E_KERBEROS},
    {kSecNoCredentials, "", E_NOCRED},
    {kSecNoAuthenticatingAuthority, "SSPI SEC_E_NO_AUTHENTICATING_AUTHORITY", E_KERBEROS},
    {kSecWrongPrincipal, "SSPI SEC_E_WRONG_PRINCIPAL", E_KERBEROS},
    {kSecQosFailed, "SEC_E_SECURITY_QOS_FAILED", E_KERBEROS},
};
static_assert(sizeof(kTable) / sizeof(kTable[0]) == 14);

uint32_t minor_status(uint32_t minor) {
  switch (static_cast<krb5_error_code>(minor)) {
    case KRB5KDC_ERR_S_PRINCIPAL_UNKNOWN:
      return kSecTargetUnknown;
    case KRB5KDC_ERR_C_PRINCIPAL_UNKNOWN:
      return kSecUnknownCredentials;
    case KRB5_FCC_NOFILE:
    case KRB5_CC_NOTFOUND:
    case KRB5_CC_NOSUPP:
    case KRB5KRB_AP_ERR_TKT_EXPIRED:
      return kSecNoCredentials;
    case KRB5KDC_ERR_PREAUTH_FAILED:
    case KRB5KRB_AP_ERR_BAD_INTEGRITY:
      return kSecLogonDenied;
    case KRB5_KDC_UNREACH:
    case KRB5_REALM_CANT_RESOLVE:
    case KRB5_REALM_UNKNOWN:
      return kSecNoAuthenticatingAuthority;
    case KRB5KRB_AP_ERR_MODIFIED:
    case KRB5KRB_AP_ERR_BADMATCH:
    case KRB5_KT_NOTFOUND:
      return kSecWrongPrincipal;
    default:
      return kSecInternalError;
  }
}

}  // namespace

int krbmsg(uint32_t status, char* text) {
  for (const StatusRow& r : kTable) {
    if (r.status == status) {
      snprintf(text, 256, "%s\n", r.text);
      return r.number;
    }
  }
  snprintf(text, 256, "%s:%d\n", "Unknow code", static_cast<int32_t>(status));
  return E_KERBEROS;
}

uint32_t gss_status(uint32_t major, uint32_t minor) {
  if (!GSS_ERROR(major)) return (major & GSS_S_CONTINUE_NEEDED) != 0 ? kSecContinueNeeded : 0;
  switch (GSS_ROUTINE_ERROR(major)) {
    case GSS_S_NO_CRED:
    case GSS_S_CREDENTIALS_EXPIRED:
      return minor != 0 && minor_status(minor) != kSecInternalError ? minor_status(minor)
                                                                      : kSecNoCredentials;
    case GSS_S_DEFECTIVE_TOKEN:
    case GSS_S_BAD_SIG:
    case GSS_S_DEFECTIVE_CREDENTIAL:
    case GSS_S_DUPLICATE_TOKEN:
    case GSS_S_OLD_TOKEN:
      return kSecInvalidToken;
    case GSS_S_BAD_NAME:
    case GSS_S_BAD_NAMETYPE:
      return kSecWrongPrincipal;
    case GSS_S_BAD_MECH:
      return kSecSecpkgNotFound;
    case GSS_S_NO_CONTEXT:
      return kSecInvalidHandle;
    case GSS_S_UNAVAILABLE:
      return kSecUnsupportedFunction;
    default:
      return minor_status(minor);
  }
}

}  // namespace tmr
