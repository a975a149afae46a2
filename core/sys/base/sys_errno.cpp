// sys_errno.cpp - the saved system code and system-error reporting.
//
// NOTES
// - The saved code is process-wide: the system is one thread per process.
#include "core/sys/base/sys_errno.h"

#include <cerrno>
#include <cstring>

#include "core/err/err.h"

namespace tmr {

namespace {
int g_saved_code = 0;
}  // namespace

int sys_errno() { return g_saved_code != 0 ? g_saved_code : errno; }

int net_errno() { return errno; }

void set_syserr(int code) { g_saved_code = code; }

int sys_fail(int code, const char* name) {
  int n = -errsys(code);
  return seterr(n, name);
}

const char* sys_reason(int code) { return code == 0 ? "" : std::strerror(code); }

}  // namespace tmr
