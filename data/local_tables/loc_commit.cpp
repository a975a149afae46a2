// loc_commit.cpp - commits of the local tables: the commit mark, the cut
// back of what a writer appended, the recovery of a writer that is gone,
// and the session's transaction over its writers.
//
// NOTES
// - Order of a commit: the records (synced), then the mark (synced), then
//   the count of a binary table. A writer killed before the mark is
//   written loses the commit (the next writer cuts its records off); once
//   the mark is written the commit holds (the next writer puts the mark's
//   count into bytes 0-3).
// - The mark is created before the first record is appended, and is
//   overwritten in place afterwards (one 12-byte write), so that it always
//   names a committed state.
// - Writers of this session are listed (open ones by address, those closed
//   inside a transaction by a copy of their file state) so that the
//   transaction reaches them all and a reader of this session sees what
//   this session's writer of the same table appended.
#include <cstring>

#include "core/files/files.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "data/local_tables/loc_commit.h"
#include "data/local_tables/loc_table.h"
#include "data/local_tables/local_tables.h"

namespace tmr {

namespace {

LocTable* g_open[kLocCount];   // writers open in this session
LocTable g_kept[kLocCount];    // writers closed inside the transaction (fn != 0)
bool g_trans = false;

bool sync_wanted() { return sys_getenv("TMRNOSYNC") == nullptr; }

int out(LocTable* t) { return sync_wanted() ? loc_fsync(t->fn) : loc_fflush(t->fn); }

void put_mark(uint8_t b[kMarkBytes], int64_t size, int32_t count) {
  wire_put32(b, static_cast<int32_t>(static_cast<uint64_t>(size) >> 32));
  wire_put32(b + 4, static_cast<int32_t>(size & 0xffffffff));
  wire_put32(b + 8, count);
}

// Writes the mark (size, count) of t: created on the first call, then
// overwritten in place. Returns 0 or the error named by the table.
int mark_put(LocTable* t, int64_t size, int32_t count) {
  int fn = loc_open(t->mark, t->marked ? "r+b" : "wb");
  if (fn < 0) return fn;
  uint8_t b[kMarkBytes];
  put_mark(b, size, count);
  int r = loc_fwrite(fn, b, kMarkBytes);
  if (r >= 0) r = sync_wanted() ? loc_fsync(fn) : loc_fflush(fn);
  int c = loc_close(fn);
  if (r >= 0 && c < 0) r = c;
  if (r < 0) return r;
  t->marked = true;
  return 0;
}

// Reads the mark at logical name `mark`. Returns 1 with *size and *count,
// 0 when there is none, 2 when it is shorter than a mark (being made), or
// the error.
int mark_get(const char* mark, int64_t* size, int32_t* count) {
  int fn = loc_open(mark, "rb");
  if (fn == -E_NOTFOUND) {
    raz_err();
    return 0;
  }
  if (fn < 0) return fn;
  uint8_t b[kMarkBytes];
  int r = loc_fread(fn, kMarkBytes, b);
  loc_close(fn);
  if (r < 0) return r;
  if (r < kMarkBytes) return 2;
  *size = (static_cast<int64_t>(wire_get32u(b)) << 32) | wire_get32u(b + 4);
  *count = wire_get32(b + 8);
  return 1;
}

int put_count(LocTable* t, int32_t count) {
  uint8_t b[kTivCountBytes];
  wire_put32(b, count);
  t->at_end = false;
  int r = loc_fseek(t->fn, 0, 0);
  if (r >= 0) r = loc_fwrite(t->fn, b, kTivCountBytes);
  if (r >= 0) r = loc_fflush(t->fn);
  t->wrote = true;
  return r < 0 ? seterr(-r, t->kind == 0 ? ".dat" : ".dt2") : 0;
}

// Ends a writer: its lock let go, its file closed. Returns 0 or the
// error.
int finish(LocTable* t) {
  lt_release(t);
  int c = loc_close(t->fn);
  t->fn = 0;
  return c < 0 ? c : 0;
}

}  // namespace

void lt_release(LocTable* t) {
  if (!t->locked) return;
  // A writer that could neither commit nor cut back leaves its mark: the
  // next writer cuts back to it.
  if (t->marked && !t->dirty && loc_remove(t->mark) < 0) raz_err();
  t->marked = false;
  if (loc_lock(t->fn, kLockRelease, 0, 1) < 0) raz_err();  // it goes with the file
  t->locked = false;
  t->wrote = true;
  t->at_end = false;
}

int lt_commit(LocTable* t) {
  if (t->dirty) {
    int r = out(t);
    if (r >= 0 && t->kind == 1) {
      // The mark holds the commit until the count is written.
      r = mark_put(t, t->size, t->count);
      if (r >= 0) r = put_count(t, t->count);
      if (r >= 0) r = out(t);
    }
    if (r < 0) return r;
    t->csize = t->size;
    t->ccount = t->count;
    t->dirty = false;
  }
  lt_release(t);  // text tables: removing the mark commits
  return 0;
}

int lt_rollback(LocTable* t) {
  if (t->dirty) {
    t->at_end = false;
    int r = loc_ftrunc(t->fn, t->csize);
    if (r < 0) return r;
    t->size = t->csize;
    t->count = t->ccount;
    if (t->rdpos > t->csize) t->rdpos = t->csize;
    t->dirty = false;
  }
  lt_release(t);
  return 0;
}

int lt_mark(LocTable* t) { return mark_put(t, t->csize, t->ccount); }

int lt_recover(LocTable* t) {
  int64_t size = 0;
  int32_t count = 0;
  int m = mark_get(t->mark, &size, &count);
  if (m <= 0) return m;
  int r = 0;
  if (m == 1) {
    int64_t now = 0;
    r = loc_fsize(t->fn, &now);
    if (r >= 0 && now > size) r = loc_ftrunc(t->fn, size);
    if (r >= 0 && t->kind == 1) r = put_count(t, count);
    if (r >= 0) r = sync_wanted() ? loc_fsync(t->fn) : 0;
  }
  if (r >= 0) r = loc_remove(t->mark);
  return r;
}

int lt_committed_text(const LocTable* t, int64_t size, int64_t* limit) {
  int64_t msize = 0;
  int32_t mcount = 0;
  int m = mark_get(t->mark, &msize, &mcount);
  if (m < 0) return m;
  *limit = m == 1 && msize < size ? msize : size;
  return 0;
}

void lt_enlist(LocTable* t) {
  for (LocTable*& e : g_open)
    if (e == nullptr) {
      e = t;
      return;
    }
}

void lt_delist(LocTable* t) {
  for (LocTable*& e : g_open)
    if (e == t) e = nullptr;
}

const LocTable* lt_writer_of(const LocTable* t) {
  for (LocTable* e : g_open)
    if (e != nullptr && e != t && e->locked && e->kind == t->kind && std::strcmp(e->path, t->path) == 0)
      return e;
  for (const LocTable& e : g_kept)
    if (e.fn != 0 && e.kind == t->kind && std::strcmp(e.path, t->path) == 0) return &e;
  return nullptr;
}

bool lt_adopt(LocTable* t) {
  for (LocTable& e : g_kept) {
    if (e.fn == 0 || e.kind != t->kind || std::strcmp(e.path, t->path) != 0) continue;
    t->fn = e.fn;
    t->size = e.size;
    t->csize = e.csize;
    t->count = e.count;
    t->ccount = e.ccount;
    t->dirty = e.dirty;
    t->marked = e.marked;
    t->locked = e.locked;
    t->wait_ms = e.wait_ms;
    e.fn = 0;
    return true;
  }
  return false;
}

int lt_end(LocTable* t) {
  if (g_trans && t->dirty && t->locked) {
    for (LocTable& e : g_kept) {
      if (e.fn != 0) continue;
      e = *t;
      e.rec = e.enc = nullptr;
      e.fields = nullptr;
      lt_delist(t);
      t->fn = 0;
      return 0;
    }
    // No room to keep it: the records are committed now.
  }
  int r = lt_commit(t);
  if (r < 0) lt_rollback(t);
  lt_delist(t);
  int c = finish(t);
  return r < 0 ? r : c;
}

int lt_trbegin() {
  int first = 0;
  for (LocTable* e : g_open) {
    if (e == nullptr) continue;
    int r = lt_commit(e);
    if (r < 0 && first == 0) first = r;
  }
  if (first == 0) g_trans = true;
  return first;
}

int lt_trend(int commit) {
  g_trans = false;
  int first = 0;
  auto end_one = [&](LocTable* e) {
    int r = commit ? lt_commit(e) : lt_rollback(e);
    if (r < 0) {
      if (first == 0) first = r;
      if (commit) lt_rollback(e);
    }
  };
  for (LocTable* e : g_open)
    if (e != nullptr) end_one(e);
  for (LocTable& e : g_kept) {
    if (e.fn == 0) continue;
    end_one(&e);
    int r = finish(&e);
    if (r < 0 && first == 0) first = r;
  }
  return first;
}

int lt_intrans() { return g_trans ? 1 : 0; }

void lt_test_forget() {
  for (LocTable*& e : g_open) e = nullptr;
  for (LocTable& e : g_kept) e.fn = 0;
  g_trans = false;
}

}  // namespace tmr
