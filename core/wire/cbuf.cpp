// cbuf.cpp - circular byte buffers that grow.
//
// Bytes are copied in at most two pieces, wrapping at the capacity. A write
// first grows the buffer, in steps of 4096 bytes, until n + count is below
// the capacity, so the count never reaches the capacity and equal positions
// always mean an empty buffer.
//
// NOTES
// - A deferred buffer (cb_defer) has a zone, no storage and capacity 0: its
//   first write takes the multiple of 256 bytes above what it writes (the
//   short requests and answers of a channel that is opened and hardly
//   used take a small block), and it grows by steps of 4096 from there.
// - Growing takes the new capacity from the zone's reallocation; when the
//   data wraps (write position below the read position), the part from the
//   read position to the old end moves up to the new end.
#include "core/wire/cbuf.h"

#include <cstring>

#include "core/mem/mem.h"

namespace tmr {
namespace {

constexpr int32_t kCapMax = INT32_MAX;

// The error the zone recorded for a failed allocation, negated.
int cbuf_nomem() {
  int e = err_last();
  return e > 0 ? -e : seterr(E_NOMEM, "");
}

}  // namespace

int cb_init(CBuf* b, ZoneHandle zone, int32_t capacity) {
  if (capacity < 0) return seterr(E_INVALID, "cb_init");
  if (capacity == 0) capacity = kCBufStep;
  *b = CBuf{};
  b->zone = zone;
  void* p = tmg_malloc(zone, static_cast<size_t>(capacity));
  if (p == nullptr) {
    b->zone = 0;  // left without storage or zone: refused, not deferred
    return cbuf_nomem();
  }
  b->buf = static_cast<uint8_t*>(p);
  b->cap = capacity;
  return 0;
}

void cb_defer(CBuf* b, ZoneHandle zone) {
  *b = CBuf{};
  b->zone = zone;
}

void cb_clear(CBuf* b) {
  b->rpos = 0;
  b->wpos = 0;
  b->count = 0;
}

int cb_grow(CBuf* b, int32_t extra) {
  if (b->buf == nullptr && (b->zone == 0 || b->cap != 0)) return seterr(E_INVALID, "cb_grow");
  if (extra < kCBufStep) extra = kCBufStep;
  if (b->cap > kCapMax - extra) return seterr(E_BOUNDS, "cb_grow");
  int32_t old_cap = b->cap;
  void* p = b->buf == nullptr
                ? tmg_malloc(b->zone, static_cast<size_t>(extra))
                : tmg_realloc(b->zone, b->buf, static_cast<size_t>(old_cap) + extra);
  if (p == nullptr) return cbuf_nomem();
  b->buf = static_cast<uint8_t*>(p);
  b->cap = old_cap + extra;
  if (b->wpos < b->rpos) {
    std::memmove(b->buf + b->rpos + extra, b->buf + b->rpos, old_cap - b->rpos);
    b->rpos += extra;
  }
  return 0;
}

int cb_write(CBuf* b, const void* bytes, int32_t n) {
  if (n < 0 || (b->buf == nullptr && (b->zone == 0 || b->cap != 0)))
    return seterr(E_INVALID, "cb_write");
  if (n > kCapMax - kCBufStep - b->count) return seterr(E_BOUNDS, "cb_write");
  if (b->buf == nullptr) {  // deferred: storage for this write, no more
    if (n == 0) return 0;
    int64_t cap = (int64_t{n} + kCBufFirst) / kCBufFirst * kCBufFirst;
    void* p = tmg_malloc(b->zone, static_cast<size_t>(cap));
    if (p == nullptr) return cbuf_nomem();
    b->buf = static_cast<uint8_t*>(p);
    b->cap = static_cast<int32_t>(cap);
  }
  if (n + b->count >= b->cap) {
    // The steps of 4096 that bring the capacity above n + count, at once.
    int64_t need = int64_t{n} + b->count - b->cap + 1;
    int64_t extra = (need + kCBufStep - 1) / kCBufStep * kCBufStep;
    if (extra > kCapMax - b->cap) return seterr(E_BOUNDS, "cb_write");
    int r = cb_grow(b, static_cast<int32_t>(extra));
    if (r < 0) return r;
  }
  if (n == 0) return 0;
  const uint8_t* src = static_cast<const uint8_t*>(bytes);
  int32_t first = b->cap - b->wpos < n ? b->cap - b->wpos : n;
  std::memcpy(b->buf + b->wpos, src, first);
  std::memcpy(b->buf, src + first, n - first);
  b->wpos = first < n ? n - first : b->wpos + n;
  if (b->wpos == b->cap) b->wpos = 0;
  b->count += n;
  return n;
}

int cb_read(void* out, int32_t n, CBuf* b) {
  if (n < 0 || n > b->count) return seterr(E_INVALID, "cb_read");
  if (n == 0) return 0;
  uint8_t* dst = static_cast<uint8_t*>(out);
  int32_t first = b->cap - b->rpos < n ? b->cap - b->rpos : n;
  std::memcpy(dst, b->buf + b->rpos, first);
  std::memcpy(dst + first, b->buf, n - first);
  b->rpos = first < n ? n - first : b->rpos + n;
  if (b->rpos == b->cap) b->rpos = 0;
  b->count -= n;
  return n;
}

}  // namespace tmr
