// atx_file.cpp - the archive files over the local file layer.
//
// NOTES
// Thin wrappers: the local file layer names its errors by the file's path.
#include "core/units/atx_file.h"

#include "core/units/atx_format.h"
#include "core/files/files.h"
#include "core/sys/sys.h"

namespace tmr {

int atx_fopen(const FileRef& ref, const char* mode) {
  return loc_open(ref.full, mode);
}

int atx_fread(int fn, void* buf, int n) { return loc_fread(fn, n, buf); }

int atx_fwrite(int fn, const void* buf, int n) {
  return loc_fwrite(fn, buf, n);
}

int atx_fseek(int fn, int64_t offset, int whence) {
  return loc_fseek(fn, whence, offset);
}

int64_t atx_ftell(int fn) {
  int64_t pos = 0;
  int r = loc_ftell(fn, &pos);
  return r < 0 ? r : pos;
}

int atx_fflush(int fn) { return loc_fflush(fn); }

int64_t atx_fsize(int fn) {
  int r = loc_fseek(fn, 2, 0);
  if (r < 0) return r;
  return atx_ftell(fn);
}

int atx_lock(int fn, int mode) {
  return loc_lock(fn, mode, kAtxLockOffset, kAtxLockLength);
}

int ind_lock(int fn, int64_t entry, int mode) {
  return loc_lock(fn, mode, entry, kIndLockLength);
}

}  // namespace tmr
