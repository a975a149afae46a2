// var_access_text.cpp - UCS-2 text fields in working form (var_access.h):
// taken, claimed, written back.
//
// NOTES
// - A slot's characters are what a load of its field would give: at most k
//   of them, none zero (a load stops at the first zero pair). Writing one
//   back stores them as st_val stores a text of that length: big-endian,
//   then zero bytes to the field's end, so the bytes are those the general
//   store would have written.
// - Only a dirty slot is written: a field only read keeps its own bytes.
#include <cstring>

#include "core/mem/mem.h"
#include "core/text/text.h"
#include "lang/vars/var_access.h"

namespace tmr {

TextWork g_text_work[kTextWorkSlots];
int g_text_held = 0;

namespace {

void text_write(const TextWork& w) {
  // The zone is live while a slot is in use (whatever could free it writes
  // the slots back first); checked all the same.
  if (!w.dirty || tmg_index(w.zone) == 0) return;
  int i = stuntob(w.p, w.c, w.len);
  std::memset(w.p + 2 * i, 0, static_cast<size_t>(2 * (w.k - i) + 2));
}

inline int text_bit(const TextWork* w) { return 1 << static_cast<int>(w - g_text_work); }

TextWork& text_slot_claim(uint8_t* p, ZoneHandle z, int k) {
  TextWork& w = text_slot_of(p);
  if (w.p != nullptr && w.p != p) text_write(w);
  g_text_held |= text_bit(&w);
  w.p = p;
  w.zone = z;
  w.k = k;
  return w;
}

}  // namespace

TextWork* text_take(uint8_t* p, ZoneHandle z, int k) {
  if (TextWork* held = text_held(p)) return held;
  TextWork& w = text_slot_claim(p, z, k);
  w.len = stbntou(w.c, p, k);
  w.dirty = false;
  return &w;
}

TextWork* text_claim(uint8_t* p, ZoneHandle z, int k) {
  TextWork& w = text_slot_claim(p, z, k);
  w.len = 0;
  w.dirty = true;
  return &w;
}

void text_flush() {
  for (int used = g_text_held; used != 0; used &= used - 1) {
    TextWork& w = g_text_work[__builtin_ctz(static_cast<unsigned>(used))];
    text_write(w);
    w.p = nullptr;
  }
  g_text_held = 0;
}

}  // namespace tmr
