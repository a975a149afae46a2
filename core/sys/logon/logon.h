// logon.h - the public interface of core/sys/logon: logon through PAM,
//   secrets taken from the environment, programs started as another user.
//
// NOTES
// - The headers beside this one are the folder's internals; other
//   folders include this header or core/sys/sys.h (see README.md).
#pragma once

#include "core/sys/logon/env_secret.h"
#include "core/sys/logon/pam_logon.h"
#include "core/sys/logon/user_start.h"
