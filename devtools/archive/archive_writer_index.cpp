// archive_writer_index.cpp - the writer's side of the index file: finding a
// name's entry, free slots, adding an entry, switching its position.
//
// NOTES
// - The index is read from the file itself in blocks of 227 entries; only
//   whole entries count (a last entry cut short is one being appended, or
//   the rest of a failed append, and is written over).
// - An entry is written position first and name last: a reader matching
//   the name always finds it with its position.
#include <cstring>

#include "core/units/units.h"
#include "core/mem/mem.h"
#include "devtools/archive/archive_writer_internal.h"

namespace tmr {

namespace {

// Calls `visit(entry position, entry bytes)` for each whole entry from the
// start until it returns true; returns that entry's position, -1 when none
// did, or a read error.
template <typename Visit>
int64_t scan(int ind, const AtxCtx* ctx, Visit visit) {
  uint8_t block[kIndBlock];
  for (int64_t at = 0;; at += kIndBlock) {
    int n = aw_read(ind, at, block, kIndBlock);
    if (n < 0) return n;
    if (ctx != nullptr) atx_tra(ctx, "%d | dans ind_pos %s\n", aw_pid(ctx), ctx->name);
    for (int off = 0; off + kIndEntry <= n; off += kIndEntry) {
      if (visit(at + off, block + off)) return at + off;
    }
    if (n < kIndBlock) return -1;
  }
}

// The name as the index holds it: 12 bytes, NUL-padded.
void index_name(const char* name, uint8_t out[kIndNameLen]) {
  std::memset(out, 0, kIndNameLen);
  std::memcpy(out, name, strnlen(name, kIndNameLen));
}

}  // namespace

int64_t ind_pos(AtxCtx* ctx, const char* name) {
  ctx->entry = -1;
  if (name == nullptr || name[0] == '\0') return seterr(E_INVALID, "ind_pos");
  uint8_t want[kIndNameLen];
  index_name(name, want);
  uint32_t position = 0;
  int64_t at = scan(ctx->ind, ctx, [&](int64_t, const uint8_t* e) {
    if (std::memcmp(e + kIndNameOff, want, kIndNameLen) != 0) return false;
    position = wire_get32u(e + kIndPosOff);
    return true;
  });
  if (at < 0) return at == -1 ? seterr(E_NOTINARCHIVE, name) : at;
  ctx->entry = at;
  ctx->hda = position;
  return at;
}

int64_t ind_free(int ind) {
  int64_t at = scan(ind, nullptr, [](int64_t pos, const uint8_t* e) {
    return pos > 0 && e[kIndNameOff] == 0;
  });
  return at == -1 ? 0 : at;
}

int ind_add(AtxCtx* ctx, uint32_t position) {
  int64_t at = ctx->free_slot;
  if (at <= 0) {
    int64_t size = aw_size(ctx->ind);
    if (size < 0) return static_cast<int>(size);
    at = size - size % kIndEntry;
    if (at / kIndEntry >= kIndMaxEntries) return seterr(E_FBIG, "ind_add");
  }
  uint8_t e[kIndEntry] = {};
  wire_put32(e + kIndPosOff, position);
  int r = aw_write(ctx->ind, at, e, kIndEntry);  // state 0, no name yet
  uint8_t name[kIndNameLen];
  index_name(ctx->name, name);
  if (r >= 0) r = aw_write(ctx->ind, at + kIndNameOff, name, kIndNameLen);
  if (r < 0) return r;
  ctx->entry = at;
  if (ctx->free_slot > 0) {
    int64_t next = ind_free(ctx->ind);
    if (next < 0) return static_cast<int>(next);
    ctx->free_slot = next;
  }
  return 1;
}

int ind_setpos(int ind, int64_t entry, uint32_t position, uint32_t* old) {
  if (entry < 0) return seterr(E_INVALID, "ind_setpos");
  if (old != nullptr) {
    uint32_t was = 0;
    int r = aw_read32(ind, entry + kIndPosOff, &was);
    if (r < 0) return r;
    *old = was;
  }
  int r = aw_write32(ind, entry + kIndPosOff, position);
  return r < 0 ? r : 1;
}

int ind_state(int ind, int64_t entry) {
  uint8_t b[2];
  int r = aw_read(ind, entry, b, 2);
  if (r < 0) return r;
  if (r < 2) return 0;
  auto state = static_cast<int16_t>((b[0] << 8) | b[1]);
  return state > 0 ? state : 0;
}

int ind_alloc_lock(int ind, int mode) { return ind_lock(ind, kIndAllocLock, mode); }

}  // namespace tmr
