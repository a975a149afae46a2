// archive_writer_io.cpp - positioned reads and writes of the archive files,
// the data file kept while the archive lock is held, the time of writing
// and the pause between lock attempts.
//
// NOTES
// - Other processes change the files between two operations of this one,
//   so nothing is ever read from a stream's read-ahead: reads and writes go
//   to the file by position (one system call each), past the streams,
//   which the writer never writes through.
// - While it holds the archive lock, the writer keeps the pages of the data
//   file it read or wrote (aw_hold): a unit's blocks, free-list links and
//   chain links go out together when the hold ends, the new blocks at the
//   file's end in one write. The order of the writes within a hold does
//   not matter to readers: they reach an entry only through the index,
//   which is written after the write-out, and they load an entry again
//   when its index position changed while they read it.
#include <algorithm>
#include <cstring>

#include "core/units/units.h"
#include "devtools/archive/archive_writer_internal.h"
#include "core/sys/sys.h"

namespace tmr {

// ---- the data file while the archive lock is held ----
//
// Under the archive lock no other writer changes the data file, so what
// this writer read of it stays true until the lock is released: the
// pages read are kept, and its writes go into them. They go to the file
// before the lock is released, before the index is written (an index
// entry designates only an entry that is in the file) and before a
// header is read through the reader's stream.

namespace {

constexpr int kHoldPage = 4096;

// A page of the data file: its bytes (zeros past the file's end) and the
// range written since the last write-out (lo == hi: none).
struct HoldPage {
  int64_t index;  // -1: free slot
  uint8_t* bytes;
  int lo;
  int hi;
};

struct Hold {
  int fn;            // the data file held, 0 when none
  ZoneHandle zone;   // pages and tables, freed when the hold ends
  int64_t disk;      // the file's size when it was last in step with it
  int64_t size;      // the file's size with the writes kept
  HoldPage* slots;   // open addressing, a power of two of them
  int cap;
  int used;
  uint8_t* out;      // the buffer a run of ranges is written from
  int out_cap;
};

Hold g_hold{};

bool holding(int fn) { return fn != 0 && fn == g_hold.fn; }

size_t hold_hash(int64_t index, int cap) {
  return static_cast<size_t>((static_cast<uint64_t>(index) * 0x9E3779B97F4A7C15ull) >> 32) &
         static_cast<size_t>(cap - 1);
}

// The slot table grown to twice its size. 0 or error.
int hold_grow() {
  int cap = g_hold.cap == 0 ? 64 : 2 * g_hold.cap;
  auto* slots = static_cast<HoldPage*>(tmg_malloc(g_hold.zone, sizeof(HoldPage) * cap));
  if (slots == nullptr) return seterr(E_NOMEM, "aw_hold");
  for (int i = 0; i < cap; ++i) slots[i].index = -1;
  for (int i = 0; i < g_hold.cap; ++i) {
    const HoldPage& p = g_hold.slots[i];
    if (p.index < 0) continue;
    size_t at = hold_hash(p.index, cap);
    while (slots[at].index >= 0) at = (at + 1) & static_cast<size_t>(cap - 1);
    slots[at] = p;
  }
  if (g_hold.slots != nullptr) tmg_memfree(g_hold.zone, g_hold.slots);
  g_hold.slots = slots;
  g_hold.cap = cap;
  return 0;
}

// Page `index`, read from the file the first time. Null on error.
HoldPage* hold_page(int64_t index) {
  if (2 * (g_hold.used + 1) > g_hold.cap && hold_grow() < 0) return nullptr;
  size_t mask = static_cast<size_t>(g_hold.cap - 1);
  size_t at = hold_hash(index, g_hold.cap);
  for (; g_hold.slots[at].index >= 0; at = (at + 1) & mask) {
    if (g_hold.slots[at].index == index) return &g_hold.slots[at];
  }
  auto* bytes = static_cast<uint8_t*>(tmg_malloc(g_hold.zone, kHoldPage));
  if (bytes == nullptr) {
    seterr(E_NOMEM, "aw_hold");
    return nullptr;
  }
  int64_t start = index * kHoldPage;
  int got = 0;
  if (start < g_hold.disk) {
    int want = static_cast<int>(std::min<int64_t>(kHoldPage, g_hold.disk - start));
    got = loc_pread(g_hold.fn, start, want, bytes);
    if (got < 0) return nullptr;
  }
  std::memset(bytes + got, 0, static_cast<size_t>(kHoldPage - got));
  HoldPage& p = g_hold.slots[at];
  p = HoldPage{index, bytes, 0, 0};
  ++g_hold.used;
  return &p;
}

// Calls piece(page, off, done, k) for each run of [pos, pos + n) that lies
// in one page: k bytes at `off` in the page, `done` bytes from pos. False
// when a page could not be read (its error recorded).
template <class Piece>
bool hold_pieces(int64_t pos, int n, Piece piece) {
  for (int done = 0; done < n;) {
    int64_t at = pos + done;
    HoldPage* p = hold_page(at / kHoldPage);
    if (p == nullptr) return false;
    int off = static_cast<int>(at % kHoldPage);
    int k = std::min(n - done, kHoldPage - off);
    piece(p, off, done, k);
    done += k;
  }
  return true;
}

int hold_read(int64_t pos, void* buf, int n) {
  if (pos >= g_hold.size || n <= 0) return 0;
  n = static_cast<int>(std::min<int64_t>(n, g_hold.size - pos));
  auto* to = static_cast<uint8_t*>(buf);
  bool ok = hold_pieces(pos, n, [to](HoldPage* p, int off, int done, int k) {
    std::memcpy(to + done, p->bytes + off, static_cast<size_t>(k));
  });
  return ok ? n : -err_last();
}

int hold_write(int64_t pos, const void* buf, int n) {
  const auto* from = static_cast<const uint8_t*>(buf);
  bool ok = hold_pieces(pos, n, [from](HoldPage* p, int off, int done, int k) {
    std::memcpy(p->bytes + off, from + done, static_cast<size_t>(k));
    if (p->lo == p->hi) {
      p->lo = off;
      p->hi = off + k;
    } else {
      p->lo = std::min(p->lo, off);
      p->hi = std::max(p->hi, off + k);
    }
  });
  if (!ok) return -err_last();
  g_hold.size = std::max(g_hold.size, pos + n);
  return 0;
}

// Writes [start, end) from the pages (zeros where no page is kept: only
// past the file's end, where the file reads as zeros too).
int hold_put_run(int64_t start, int64_t end) {
  int n = static_cast<int>(end - start);
  if (n > g_hold.out_cap) {
    auto* out = static_cast<uint8_t*>(tmg_malloc(g_hold.zone, static_cast<size_t>(n)));
    if (out == nullptr) return seterr(E_NOMEM, "aw_hold");
    if (g_hold.out != nullptr) tmg_memfree(g_hold.zone, g_hold.out);
    g_hold.out = out;
    g_hold.out_cap = n;
  }
  for (int64_t at = start; at < end;) {
    int64_t index = at / kHoldPage;
    int off = static_cast<int>(at % kHoldPage);
    int k = static_cast<int>(std::min<int64_t>(end - at, kHoldPage - off));
    const HoldPage* p = nullptr;
    for (size_t s = hold_hash(index, g_hold.cap); g_hold.slots[s].index >= 0;
         s = (s + 1) & static_cast<size_t>(g_hold.cap - 1)) {
      if (g_hold.slots[s].index == index) {
        p = &g_hold.slots[s];
        break;
      }
    }
    if (p != nullptr) {
      std::memcpy(g_hold.out + (at - start), p->bytes + off, static_cast<size_t>(k));
    } else {
      std::memset(g_hold.out + (at - start), 0, static_cast<size_t>(k));
    }
    at += k;
  }
  return loc_pwrite(g_hold.fn, start, g_hold.out, n);
}

}  // namespace

int aw_hold(int fn) {
  if (g_hold.fn != 0) return 0;  // another file is held: this one goes direct
  int64_t size = 0;
  int r = loc_fsize(fn, &size);
  if (r < 0) return r;
  ZoneHandle zone = tmg_new(nullptr, nullptr);
  if (zone == 0) return -err_last();
  g_hold = Hold{fn, zone, size, size, nullptr, 0, 0, nullptr, 0};
  return 0;
}

int aw_writeout(int fn) {
  if (!holding(fn) || g_hold.used == 0) return 0;
  // The written pages in file order; runs of ranges that touch, or that
  // only pass over bytes past the file's end, go out in one write.
  auto* order = static_cast<HoldPage**>(
      tmg_malloc(g_hold.zone, sizeof(HoldPage*) * static_cast<size_t>(g_hold.used)));
  if (order == nullptr) return seterr(E_NOMEM, "aw_hold");
  int n = 0;
  for (int i = 0; i < g_hold.cap; ++i) {
    HoldPage& p = g_hold.slots[i];
    if (p.index >= 0 && p.lo != p.hi) order[n++] = &p;
  }
  std::sort(order, order + n, [](const HoldPage* a, const HoldPage* b) { return a->index < b->index; });
  int r = 0;
  int64_t start = -1;
  int64_t end = -1;
  for (int i = 0; i < n && r >= 0; ++i) {
    int64_t lo = order[i]->index * kHoldPage + order[i]->lo;
    int64_t hi = order[i]->index * kHoldPage + order[i]->hi;
    if (start >= 0 && (lo == end || end >= g_hold.disk)) {
      end = hi;
      continue;
    }
    if (start >= 0) r = hold_put_run(start, end);
    start = lo;
    end = hi;
  }
  if (r >= 0 && start >= 0) r = hold_put_run(start, end);
  for (int i = 0; i < n; ++i) order[i]->lo = order[i]->hi = 0;
  tmg_memfree(g_hold.zone, order);
  if (r < 0) return r;
  g_hold.disk = std::max(g_hold.disk, g_hold.size);
  return 0;
}

int aw_unhold(int fn) {
  if (!holding(fn)) return 0;
  int r = aw_writeout(fn);
  tmg_free(g_hold.zone);
  g_hold = Hold{};
  return r;
}

int aw_read(int fn, int64_t pos, void* buf, int n) {
  if (holding(fn)) return hold_read(pos, buf, n);
  return loc_pread(fn, pos, n, buf);
}

int aw_read32(int fn, int64_t pos, uint32_t* v) {
  uint8_t b[4];
  int r = aw_read(fn, pos, b, 4);
  if (r < 0) return r;
  if (r < 4) return 0;
  *v = wire_get32u(b);
  return 1;
}

int aw_write(int fn, int64_t pos, const void* buf, int n) {
  if (holding(fn) && pos >= 0 && n >= 0) return hold_write(pos, buf, n);
  return loc_pwrite(fn, pos, buf, n);
}

int aw_write32(int fn, int64_t pos, uint32_t v) {
  uint8_t b[4];
  wire_put32(b, v);
  return aw_write(fn, pos, b, 4);
}

int64_t aw_size(int fn) {
  if (holding(fn)) return g_hold.size;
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
