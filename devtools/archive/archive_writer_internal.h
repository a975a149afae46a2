// archive_writer_internal.h - what the parts of the archive writer share:
// positioned reads and writes of the archive files, big-endian numbers,
// the time of writing and waiting for a lock.
//
// Internal to the archive writer.
#pragma once

#include <cstdint>

#include "core/sys/sys.h"
#include "devtools/archive/archive_writer.h"
#include "core/mem/mem.h"

namespace tmr {


// ---- positioned access (archive_writer_io.cpp) ----
//
// Reads and writes go to the file itself by position, past the stream
// (never written through; its read-ahead is dropped by every seek).

// Reads up to n bytes at `pos`: the count read (fewer at the end), or error.
int aw_read(int fn, int64_t pos, void* buf, int n);

// Reads the 4-byte number at `pos` into *v: 1, 0 when the file ends before
// it, or error.
int aw_read32(int fn, int64_t pos, uint32_t* v);

// Writes n bytes at `pos` and flushes them. 0 or error.
int aw_write(int fn, int64_t pos, const void* buf, int n);

// Writes the 4-byte number `v` at `pos` and flushes it. 0 or error.
int aw_write32(int fn, int64_t pos, uint32_t v);

// The size of the file, or error.
int64_t aw_size(int fn);

// Keeps data file `fn` while the archive lock is held: the functions above
// read its pages once and keep the writes in them. One file at a time (a
// second one goes direct). 0 or error.
int aw_hold(int fn);

// Writes what is kept of `fn` to the file (ranges that touch, or that pass
// only over bytes beyond the file's end, in one write each); the pages stay
// kept. Nothing when `fn` is not held. 0 or error.
int aw_writeout(int fn);

// Writes out and ends the hold of `fn` (nothing when not held). 0 or error.
int aw_unhold(int fn);

// ---- blocks (archive_writer_free.cpp) ----

// A block read back: [start, end), in use or free; for a free block its
// links and free time.
struct AwBlock {
  uint32_t start;
  uint32_t end;
  bool used;
  uint32_t prev;
  uint32_t next;
  uint32_t stamp;
};

// Reads the block starting at `start` of a data file of `size` bytes.
// Returns 1, or 0 when `start` is not where a block can start (below 8, not
// on a 256-byte step from 8, at or beyond the end marker) or its word does
// not give an end on such a step within the file; or a read error.
int aw_block(int dat, int64_t size, uint32_t start, AwBlock* b);

// Marks the block at `start` free (its word becomes its end). Returns 1
// when it was in use, 0 when it was already free (traced), or error.
int set_free(const AtxCtx* ctx, uint32_t start, uint32_t end);

// ---- time, trace and locks (archive_writer_io.cpp) ----

// The process id, as trace lines start with it (asked once, at opening).
inline int aw_pid(const AtxCtx* ctx) { return ctx->pid; }

// The time of writing: ctx->fixed_time when not 0, else the clock's
// seconds since 1970 (UTC).
uint32_t aw_now(const AtxCtx* ctx);

// Sleeps for the context's retry time.
void aw_pause(const AtxCtx* ctx);

// Takes a lock with `take` (the local file layer's lock convention: 1
// done, 0 busy, negative error), retrying every ctx->retry_ms milliseconds
// while it is busy; each attempt is traced with `what` ("l'archive").
// Returns 1 or error.
template <typename Take>
int aw_lock(const AtxCtx* ctx, const char* what, Take take) {
  for (int attempt = 1;; ++attempt) {
    atx_tra(ctx, "%d | Lock de %s : %d\n", aw_pid(ctx), what, attempt);
    int r = take();
    if (r != 0) return r;
    aw_pause(ctx);
  }
}

}  // namespace tmr

namespace tmr {

// The position of the chain links (W1, then W2) of the header at `pos`: the
// byte after its two text lines and its trailer. 0 when the bytes there do
// not hold two text lines; or a read error (archive_writer_entry.cpp).
int64_t hda_links(int dat, uint32_t pos);

}  // namespace tmr
