// library.cpp - libraries loaded at run time.
//
// NOTES
// - dlopen and dlsym report through dlerror, not errno: a library or a
//   function that cannot be found is reported as ENOENT (error 20), unless
//   the loader left a more precise errno (EACCES, ENOMEM...).
#include "core/sys/host/library.h"

#include <dlfcn.h>

#include <cerrno>

#include "core/err/err.h"
#include "core/sys/base/sys_errno.h"

namespace tmr {

namespace {

void* g_libs[kLibCount];

bool valid_entry(int entry) { return entry >= 1 && entry <= kLibCount; }

// The errno to report after a loader failure.
int loader_code() {
  int code = errno;
  return (code == 0 || code == EINVAL) ? ENOENT : code;
}

}  // namespace

int loadlib(const char* name, int* entry) {
  *entry = 0;
  int i = 0;
  while (i < kLibCount && g_libs[i] != nullptr) ++i;
  if (i == kLibCount) return seterr(E_INVALID, "loadlib");
  errno = 0;
  void* h = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (h == nullptr) return sys_fail(loader_code(), "loadlib");
  g_libs[i] = h;
  *entry = i + 1;
  return 0;
}

int loadproc(int entry, const char* func, void** addr) {
  *addr = nullptr;
  if (!valid_entry(entry) || g_libs[entry - 1] == nullptr) return seterr(E_INVALID, "loadproc");
  ::dlerror();
  errno = 0;
  void* p = ::dlsym(g_libs[entry - 1], func);
  if (p == nullptr) return sys_fail(loader_code(), "loadproc");
  *addr = p;
  return 0;
}

int freelib(int entry) {
  if (!valid_entry(entry)) return seterr(E_INVALID, "freelib");
  void* h = g_libs[entry - 1];
  if (h == nullptr) return 0;
  g_libs[entry - 1] = nullptr;
  if (::dlclose(h) != 0) return sys_fail(loader_code(), "freelib");
  return 0;
}

}  // namespace tmr
