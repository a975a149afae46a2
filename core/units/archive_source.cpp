// archive_source.cpp - byte sources of the archive readers: a local file,
// or bytes in memory.
//
// NOTES
// Other processes write the archive while it is read: every positioned
// read of a file starts after its stream's buffer is flushed, which drops
// the read-ahead, so what is read is what the file holds at that moment.
#include <algorithm>
#include <cstring>

#include "core/units/archive_internal.h"
#include "core/units/atx_file.h"
#include "core/mem/mem.h"

namespace tmr {

int AtxFileSource::read(void* buf, int n) { return atx_fread(fn_, buf, n); }

// The stream's read-ahead is dropped first: a seek inside it would
// otherwise read bytes that another process has changed since.
int AtxFileSource::seek(int64_t pos) {
  int r = atx_fflush(fn_);
  return r < 0 ? r : atx_fseek(fn_, pos, 0);
}

int64_t AtxFileSource::size() { return atx_fsize(fn_); }

int AtxMemSource::read(void* buf, int n) {
  if (n < 0) return seterr(E_INVALID, "atx_fread");
  size_t left = at_ < n_ ? n_ - at_ : 0;
  size_t take = std::min(left, static_cast<size_t>(n));
  if (take > 0) std::memcpy(buf, data_ + at_, take);
  at_ += take;
  return static_cast<int>(take);
}

int AtxMemSource::seek(int64_t pos) {
  if (pos < 0) return seterr(E_INVALID, "atx_fseek");
  at_ = static_cast<size_t>(pos);
  return 0;
}

}  // namespace tmr
