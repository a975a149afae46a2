// for3_stack.cpp - the For3 stack and the buffers of a table loop's frame.
#include <cstring>

#include "core/mem/mem.h"
#include "data/table_loops/for3_internal.h"
#include "data/table_loops/table_loops.h"
#include "data/table_slots/table_slots.h"
#include "data/table_stmts/table_stmts.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

// Frames live in an array allocated from the stack's own zone; depth counts the frames in use,
// room the frames allocated, and a zone of 0 means nothing is made yet.
struct For3Stack {
  ZoneHandle zone = 0;
  For3Frame* frames = nullptr;
  int depth = 0;
  int room = 0;
};
For3Stack g_stack;

// Makes the zone and a first array of kFor3Step frames, only once; on a failed array allocation
// the zone is freed and reset to 0, so a later call tries again.
int make_zone() {
  if (g_stack.zone != 0) return 0;
  g_stack.zone = tmg_new(nullptr, nullptr);
  if (g_stack.zone == 0) return seterr(E_NOMEM, "for3");
  g_stack.frames = static_cast<For3Frame*>(tmg_malloc(g_stack.zone, sizeof(For3Frame) * kFor3Step));
  if (g_stack.frames == nullptr) {
    tmg_free(g_stack.zone);
    g_stack.zone = 0;
    return seterr(E_NOMEM, "for3");
  }
  g_stack.room = kFor3Step;
  g_stack.depth = 0;
  return 0;
}

// Makes `buf` the record buffer of table `slot` and the data area of its
// field class.
void use_buffer(int slot, uint8_t* buf) {
  FilDesc* d = gt_fil(slot);
  if (d == nullptr || buf == nullptr) return;
  d->recbuf = buf;
  VarClass* c = d->fcla > 0 ? cls_get(d->fcla) : nullptr;
  if (c != nullptr) c->data = buf;
}

}  // namespace

int nb_for3() { return g_stack.depth; }

const int* for3_depth() { return &g_stack.depth; }

// n counts down from the top: with depth 3, n 0 gives frames[2] and n 2 gives frames[0].
For3Frame* for3_top(int n) {
  if (n < 0 || n >= g_stack.depth) return nullptr;
  return &g_stack.frames[g_stack.depth - 1 - n];
}

int for3_push(const For3Frame* f) {
  int r = make_zone();
  if (r < 0) return r;
  // A full stack grows by kFor3Step frames, for example room 5 and depth 5 becomes room 10; if the
  // realloc fails, frames, room and depth stay as they were.
  if (g_stack.depth == g_stack.room) {
    size_t size = sizeof(For3Frame) * static_cast<size_t>(g_stack.room + kFor3Step);
    auto* grown = static_cast<For3Frame*>(tmg_realloc(g_stack.zone, g_stack.frames, size));
    if (grown == nullptr) return seterr(E_NOMEM, "for3_push");
    g_stack.frames = grown;
    g_stack.room += kFor3Step;
  }
  // The frame is copied whole, so its buffer pointers are shared with the caller's frame.
  g_stack.frames[g_stack.depth++] = *f;
  return 0;
}

// Drops the top frame without any other effect.
void for3_pop() {
  if (g_stack.depth > 0) --g_stack.depth;
}

int for3_init(For3Frame* f) {
  int r = make_zone();
  if (r < 0) return r;
  FilDesc* d = gt_fil(f->slot);
  if (d == nullptr) return -E_NOTFOUND;
  int n = 0;
  uint8_t* buf = nullptr;
  int32_t len = 0;
  int base = gt_recbuf(f->slot, &buf, &len);
  if (base < 0) return base;
  // The number gt_recbuf returns becomes the first table; linked tables follow until a zero entry,
  // keeping n below kFor3Tables so the zero terminator at tables[n] always fits.
  f->tables[n++] = static_cast<uint8_t>(base);
  for (int k = 0; k < d->nlinked && k < 255 && d->linked[k] != 0 && n < kFor3Tables - 1; ++k)
    f->tables[n++] = d->linked[k];
  f->tables[n] = 0;
  // Any failure frees the loop buffers made so far; a record length of 0 still gets a 1-byte
  // buffer.
  for (int k = 0; k < n; ++k) {
    FilDesc* t = gt_fil(f->tables[k]);
    if (t == nullptr) {
      for (int j = 0; j < k; ++j) tmg_memfree(g_stack.zone, f->loopbuf[j]);
      return -E_NOTFOUND;
    }
    f->reclen[k] = t->reclen;
    f->ownbuf[k] = t->recbuf;
    size_t size = static_cast<size_t>(t->reclen > 0 ? t->reclen : 1);
    f->loopbuf[k] = static_cast<uint8_t*>(tmg_malloc(g_stack.zone, size));
    if (f->loopbuf[k] == nullptr) {
      for (int j = 0; j < k; ++j) tmg_memfree(g_stack.zone, f->loopbuf[j]);
      return seterr(E_NOMEM, "for3_init");
    }
    std::memset(f->loopbuf[k], 0, size);
  }
  return 0;
}

void for3_own(For3Frame* f) {
  for (int k = 0; k < kFor3Tables && f->tables[k] != 0; ++k) use_buffer(f->tables[k], f->ownbuf[k]);
}

void for3_loop(For3Frame* f) {
  for (int k = 0; k < kFor3Tables && f->tables[k] != 0; ++k) use_buffer(f->tables[k], f->loopbuf[k]);
}

void for3_copy(For3Frame* f) {
  for (int k = 0; k < kFor3Tables && f->tables[k] != 0; ++k)
    if (f->ownbuf[k] != nullptr && f->loopbuf[k] != nullptr && f->reclen[k] > 0)
      std::memcpy(f->ownbuf[k], f->loopbuf[k], static_cast<size_t>(f->reclen[k]));
}

int for3_end(For3Frame* f) {
  for3_own(f);
  // A nested frame (outer not 0) keeps its loop buffers; a top-level frame frees them and nulls
  // the pointers, so a second for3_end frees nothing twice.
  if (f->outer == 0) {
    for (int k = 0; k < kFor3Tables && f->tables[k] != 0; ++k) {
      if (f->loopbuf[k] != nullptr && g_stack.zone != 0) tmg_memfree(g_stack.zone, f->loopbuf[k]);
      f->loopbuf[k] = nullptr;
    }
  }
  int r = 0;
  // The condition is detached only while the hook exists and the table is still open, but where is
  // cleared either way; only a negative detach result is passed on.
  if (f->where != 0) {
    const TabWhere& w = tab_where();
    if (w.del_wher != nullptr && gt_fil(f->slot) != nullptr) r = w.del_wher(f->slot, f->where);
    f->where = 0;
  }
  return r < 0 ? r : 0;
}

// Frees the zone, then resets the stack to empty with zone 0, so the next push or init makes a new
// zone.
int for3_reset() {
  if (g_stack.zone != 0) tmg_free(g_stack.zone);
  g_stack = For3Stack{};
  return 0;
}

}  // namespace tmr
