// system_library.cpp - system libraries loaded on first use.
//
// NOTES
// - Symbols are bound when the library is loaded (RTLD_NOW): a library that
//   lacks one fails there, not in the middle of a feature. They stay local
//   to the library (RTLD_LOCAL) except for the libraries it needs itself.
// - Loaded libraries are remembered by name in a small table; a library is
//   never closed.
#include "core/sys/host/system_library.h"

#include <dlfcn.h>

#include <cstring>

#include "core/err/err.h"

namespace tmr {

namespace {

constexpr int kKept = 8;

struct Kept {
  const char* file;
  void* handle;
};
Kept g_kept[kKept];

}  // namespace

void* sys_lib_open(const char* file, const char* who) {
  int i = 0;
  for (; i < kKept && g_kept[i].handle != nullptr; ++i) {
    if (std::strcmp(g_kept[i].file, file) == 0) return g_kept[i].handle;
  }
  void* h = i < kKept ? ::dlopen(file, RTLD_NOW | RTLD_LOCAL) : nullptr;
  if (h == nullptr) {
    seterr(E_NOTFOUND, who);
    return nullptr;
  }
  g_kept[i] = Kept{file, h};
  return h;
}

void* sys_lib_symbol(void* lib, const char* name, const char* who) {
  void* p = lib != nullptr ? ::dlsym(lib, name) : nullptr;
  if (p == nullptr) seterr(E_NOTFOUND, who);
  return p;
}

}  // namespace tmr
