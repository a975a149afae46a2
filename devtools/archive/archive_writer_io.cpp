// archive_writer_io.cpp - positioned reads and writes of the archive files,
// the time of writing and the pause between lock attempts.
//
// NOTES
// - Other processes change the files between two operations of this one,
//   so nothing is ever read from a stream's read-ahead: reads and writes go
//   to the file by position (one system call each), past the streams,
//   which the writer never writes through.
// - A write is in the file as soon as it returns: a reader or another
//   writer sees it as soon as this writer goes on.

#include "core/units/units.h"
#include "devtools/archive/archive_writer_internal.h"
#include "core/sys/sys.h"

namespace tmr {

int aw_read(int fn, int64_t pos, void* buf, int n) { return loc_pread(fn, pos, n, buf); }

int aw_read32(int fn, int64_t pos, uint32_t* v) {
  uint8_t b[4];
  int r = aw_read(fn, pos, b, 4);
  if (r < 0) return r;
  if (r < 4) return 0;
  *v = wire_get32u(b);
  return 1;
}

int aw_write(int fn, int64_t pos, const void* buf, int n) {
  return loc_pwrite(fn, pos, buf, n);
}

int aw_write32(int fn, int64_t pos, uint32_t v) {
  uint8_t b[4];
  wire_put32(b, v);
  return aw_write(fn, pos, b, 4);
}

int64_t aw_size(int fn) {
  int64_t size = 0;
  int r = loc_fsize(fn, &size);
  return r < 0 ? r : size;
}

uint32_t aw_now(const AtxCtx* ctx) {
  if (ctx->fixed_time != 0) return ctx->fixed_time;
  return static_cast<uint32_t>(sys_now());
}

void aw_pause(const AtxCtx* ctx) {
  atx_tra_flush(ctx);
  int ms = ctx->retry_ms > 0 ? ctx->retry_ms : kAtxRetryMs;
  sys_sleep_ms(ms);
}

}  // namespace tmr
