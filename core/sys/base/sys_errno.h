// sys_errno.h - the saved system code and system-error reporting.
//
// The system layer keeps one saved system code per process. The lock
// primitive and the registry conversion set it to say why they failed
// (their failures are not run-time library failures); every other failure
// is reported by the C library's errno.
//
// NOTES
// - Codes are errno values (EAGAIN, EINVAL, ...), named by symbol, never by
//   number; they are mapped to error numbers by errsys (core/err/error.h).
// - On Linux socket calls report through errno, so net_errno is errno.
#pragma once

namespace tmr {

// The saved system code when it is not 0, else the current errno.
int sys_errno();

// The last socket error: the current errno.
int net_errno();

// Saves `code` as the saved system code (0 clears it).
void set_syserr(int code);

// Reports a failed system call: maps `code` with errsys (it becomes the
// last error number and the saved code of the error state), then records
// that number with `name` as the first error's name when none is recorded.
// Returns the error number negated. A `code` of 0 maps to error 25.
int sys_fail(int code, const char* name);

// The operating system's reason for system code `code` (its text for an
// errno value), "" for 0.
const char* sys_reason(int code);

}  // namespace tmr
