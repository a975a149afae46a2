// env_secret.h - taking a secret (a password) out of the environment.
//
// NOTES
// - The value is wiped in the process's own environment block before the
//   variable is removed, so it is also gone from /proc/<pid>/environ.
#pragma once

namespace tmr {

// Copies the value of `name` into out (`size` bytes, cut and terminated;
// out may be null to only remove it), wipes it and removes the variable.
// Returns 1 when the variable was set, 0 when it was not (out untouched).
int sys_take_env(const char* name, char* out, int size);

}  // namespace tmr
