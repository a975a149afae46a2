// cbuf.h - circular byte buffers that grow.
//
// The request and reply streams of an in-process (memory) channel: a writer
// appends bytes, a reader takes them in order. The buffer lives in a memory
// zone and grows by steps of 4096 bytes when a write would fill it (a
// deferred one starts with what its first write needs).
//
// NOTES
// - The count is always below the capacity (a write grows the buffer
//   first), so equal read and write positions mean an empty buffer.
// - Growing moves the wrapped part (from the read position to the old end)
//   up to the new end, so the bytes keep their order.
#pragma once

#include <cstdint>

#include "core/mem/mem.h"

namespace tmr {

constexpr int32_t kCBufStep = 4096;  // default capacity and growth step
constexpr int32_t kCBufFirst = 256;  // a deferred buffer's first storage, in steps of it

struct CBuf {
  ZoneHandle zone = 0;   // zone holding the buffer
  int32_t rpos = 0;      // read position
  int32_t wpos = 0;      // write position
  int32_t count = 0;     // bytes held
  int32_t cap = 0;       // capacity
  uint8_t* buf = nullptr;  // cap bytes
};

// Sets `b` up empty with `capacity` bytes (0: 4096) taken from `zone`.
// Returns 0; the memory error (31, or 26 for a stale zone) from the zone, or
// 26 "cb_init" for a negative capacity; `b` is left empty without a buffer
// on failure.
int cb_init(CBuf* b, ZoneHandle zone, int32_t capacity);

// Sets `b` up empty in `zone` without storage: the first write takes it
// from the zone (the multiple of kCBufFirst above the write's size), so
// that a buffer never written costs no memory and one that carries a few
// short messages a small block; later growth is by steps of 4096.
void cb_defer(CBuf* b, ZoneHandle zone);

// Empties `b`: positions and count to 0.
void cb_clear(CBuf* b);

// Appends `n` bytes, growing the buffer first while n + count is not below
// the capacity (a deferred buffer takes its storage here). Returns n; the
// memory error of the growth, or 26 "cb_write" for a negative n or a buffer
// without storage or zone, 50 "cb_write" when the buffer would pass 2^31
// bytes; `b` is unchanged on failure.
int cb_write(CBuf* b, const void* bytes, int32_t n);

// Takes `n` bytes into `out`. Returns n; error 26 "cb_read" when n is
// negative or more than the bytes held (nothing is taken then).
int cb_read(void* out, int32_t n, CBuf* b);

// Adds max(extra, 4096) bytes of capacity through the zone's reallocation
// (an allocation for a deferred buffer). Returns 0; the memory error, 26
// "cb_grow" for a buffer without storage or zone,
// or 50 "cb_grow" when the capacity would pass 2^31 bytes; `b` is unchanged
// on failure.
int cb_grow(CBuf* b, int32_t extra);

}  // namespace tmr
