// error.cpp - recording errors and mapping system codes.
#include "core/err/error.h"

#include <cerrno>
#include <cstring>

namespace tmr {

namespace {

constexpr int kNameMax = 255;

// The single process-wide record. `last` is 16 bits because every number is masked to its low 16
// bits. `first` and the names are claimed once per reset.
struct ErrorState {
  int16_t last = 0;
  int32_t syscode = 0;
  int32_t first = 0;
  char name[kNameMax + 1] = {};
  char16_t namew[kNameMax + 1] = {};
};

ErrorState g_err;

}  // namespace

int seterr(int number, const char* name) {
  int n = number & 0xffff;
  if (n == 0) return 0;
  // The first-error slot is claimed only while both `first` and the 8-bit name are empty. An empty
  // or null name still claims it, so a later named error cannot replace it.
  if (g_err.first == 0 && g_err.name[0] == '\0') {
    if (name != nullptr && name[0] != '\0') {
      std::strncpy(g_err.name, name, kNameMax);
      g_err.name[kNameMax] = '\0';
    }
    g_err.first = n;
  }
  g_err.last = static_cast<int16_t>(n);
  return -n;
}

int seterrw(int number, const char16_t* name) {
  int n = number & 0xffff;
  if (n == 0) return 0;
  // This checks the UCS-2 name only. An earlier seterr has already set `first`, which keeps this
  // one out of the slot.
  if (g_err.first == 0 && g_err.namew[0] == 0) {
    if (name != nullptr && name[0] != 0) {
      int i = 0;
      for (; i < kNameMax && name[i] != 0; ++i) g_err.namew[i] = name[i];
      g_err.namew[i] = 0;
    }
    g_err.first = n;
  }
  g_err.last = static_cast<int16_t>(n);
  return -n;
}

int errno_to_error(int code) {
  switch (code) {
    case EPERM: case EACCES: case EEXIST: case EISDIR: case EROFS:
      return E_ACCESS;
    case ENOENT: case ENOTDIR:
      return E_NOTFOUND;
    case ESRCH:
      return E_NOPROC;
    case EAGAIN: case ENOMEM:
      return E_NOMEM;
    case ENFILE: case EMFILE:
      return E_NFILES;
    case EFBIG:
      return E_FBIG;
    case ENOSPC:
      return E_NOSPACE;
    case EDOM: case ERANGE:
      return E_BOUNDS;
    case EDEADLK: case ENOLCK:
      return E_LOCKED;
    // Any code not listed, 0, EIO and EPIPE included, becomes E_SYSTEM.
    default:
      return E_SYSTEM;
  }
}

// This never touches `first` or the names. After seterr(20, "abc"), errsys(EACCES) leaves first 20
// and sets last 27.
int errsys(int code) {
  int n = errno_to_error(code);
  g_err.syscode = code;
  g_err.last = static_cast<int16_t>(n);
  return -n;
}

// `syscode` is left alone, so the system code survives a reset.
int raz_err() {
  g_err.last = 0;
  g_err.first = 0;
  g_err.name[0] = '\0';
  g_err.namew[0] = 0;
  return 0;
}

int16_t err_last() { return g_err.last; }
int32_t err_first() { return g_err.first; }
int32_t err_syscode() { return g_err.syscode; }
const char* err_name() { return g_err.name; }
const char16_t* err_namew() { return g_err.namew; }
void set_err_last(int16_t number) { g_err.last = number; }

}  // namespace tmr
