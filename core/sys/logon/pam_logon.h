// pam_logon.h - checking a user's password through PAM.
//
// The logon of a classic connection: authenticate the user with the
// password (the conversation answers every hidden prompt with it), check
// the account (expired, locked, not allowed now) and establish the user's
// credentials. The PAM service names the machine's policy file
// (/etc/pam.d/<service>); tests run against pam_wrapper's own service
// folder and never touch the machine's.
#pragma once

namespace tmr {

// Logs `user` on with `password` through PAM service `service`. Returns 0
// when every step accepted; error 27 named "LogonUser" when a step refused
// (the PAM text of the refusal in why, `why_size` bytes, cut); error 26
// named "pam_start" when PAM cannot start. The password is not kept.
int sys_pam_logon(const char* service, const char* user, const char* password, char* why, int why_size);

}  // namespace tmr
