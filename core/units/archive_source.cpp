// archive_source.cpp - byte sources of the archive readers: a local file,
// or bytes in memory.
//
// NOTES
// Other processes write the archive while it is read: every positioned
// read of a file starts after its stream's buffer is flushed, which drops
// the read-ahead, so what is read is what the file holds at that moment.
// The window source reads by position: one call fills its window, and a
// reader that checks for a change drops the window first, so the bytes
// checked are read after the check began. A read that came back short
// found the file's end: the size is that end until the window is dropped
// (no status call for a file that one read held whole).
#include <algorithm>
#include <cstring>

#include "core/units/archive_internal.h"
#include "core/units/atx_file.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"

namespace tmr {

int AtxFileSource::read(void* buf, int n) { return atx_fread(fn_, buf, n); }

// The stream's read-ahead is dropped first: a seek inside it would
// otherwise read bytes that another process has changed since.
int AtxFileSource::seek(int64_t pos) {
  int r = atx_fflush(fn_);
  return r < 0 ? r : atx_fseek(fn_, pos, 0);
}

int64_t AtxFileSource::size() { return atx_fsize(fn_); }

AtxWindowSource::AtxWindowSource(int fn, const char* name) : fn_(fn), name_(name) {}

int AtxWindowSource::flush_once() {
  if (flushed_) return 0;
  int r = atx_fflush(fn_);
  flushed_ = r >= 0;
  return r;
}

int AtxWindowSource::read(void* buf, int n) {
  if (n < 0) return seterr(E_INVALID, "atx_fread");
  if (int r = flush_once(); r < 0) return r;
  auto* out = static_cast<uint8_t*>(buf);
  if (wlen_ > 0 && at_ >= wpos_ && at_ + n <= wpos_ + wlen_) {
    std::memcpy(out, window_ + (at_ - wpos_), static_cast<size_t>(n));
    at_ += n;
    return n;
  }
  if (n >= kWindow) {  // past the window: straight into the caller's buffer
    int got = 0;
    while (got < n) {  // until n bytes or the end of the file
      int r = loc_pread(fn_, at_ + got, n - got, out + got);
      if (r < 0) return r;
      if (r == 0) {
        end_ = at_ + got;
        break;
      }
      got += r;
    }
    at_ += got;
    return got;
  }
  wlen_ = 0;
  int got = loc_pread(fn_, at_, kWindow, window_);
  if (got < 0) return got;
  wpos_ = at_;
  wlen_ = got;
  if (got < kWindow) end_ = at_ + got;
  int take = std::min(got, n);
  std::memcpy(out, window_, static_cast<size_t>(take));
  at_ += take;
  return take;
}

int AtxWindowSource::seek(int64_t pos) {
  if (pos < 0) return seterr(E_INVALID, "atx_fseek");
  at_ = pos;
  return 0;
}

int64_t AtxWindowSource::size() {
  if (end_ >= 0) return end_;
  if (int r = flush_once(); r < 0) return r;
  int64_t n = 0;
  int r = loc_fsize(fn_, &n);
  return r < 0 ? r : n;
}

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
