// krb_state.h - the process-wide GSSAPI state of the Kerberos layer
// (internal to core/auth).
#pragma once

#include <gssapi/gssapi.h>

namespace tmr {

// Credential and security context of each direction: 0 outbound, 1
// inbound.
struct KrbState {
  gss_cred_id_t cred[2] = {GSS_C_NO_CREDENTIAL, GSS_C_NO_CREDENTIAL};
  gss_ctx_id_t ctx[2] = {GSS_C_NO_CONTEXT, GSS_C_NO_CONTEXT};
};
KrbState& krb_state();

// The Kerberos mechanism's OID.
gss_OID krb_mech();

// Imports a principal for GSSAPI: "CLASS/host" as the host-based service
// "class@host", anything else as a Kerberos principal name. GSS major
// status; *name set on success.
OM_uint32 krb_import(const char* principal, gss_name_t* name, OM_uint32* minor);

// Records the error of a GSSAPI result: krbmsg's number, named by its text
// without the line feed. Returns the number negated; *text (256 bytes)
// holds the text with its line feed when not null.
int krb_fail(OM_uint32 major, OM_uint32 minor, char* text);

}  // namespace tmr
