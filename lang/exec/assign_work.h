// assign_work.h - the working forms of raw Decimal fields that the
// assignments' flat way (assign_flat.cpp) reads and stores; defined in
// assign_work.cpp. Internal to lang/exec.
//
// A slot holds one raw Decimal field decoded (decimal_work.h); when it is clean
// or dirty and when it is written back: README.md, "Decimals in working form".
#pragma once

#include <cstdint>

#include "core/mem/zone.h"
#include "core/values/decimal_work.h"
#include "lang/eval/operator.h"
#include "lang/exec/assign.h"

namespace tmr {

// The relation of a comparison, in the order of the node codes ND_GT to
// ND_NE (the flat way's and the text way's conditions), their evaluators
// kRelFns, their truth tables kRelTruth (bit c + 1: whether the relation
// holds for c, the comparison's -1, 0 or 1); rel_holds: whether relation
// r holds for c (no branch on r).
enum : uint8_t { kRelGt, kRelGe, kRelLt, kRelLe, kRelEq, kRelNe };
constexpr NodeFn kRelFns[] = {gt_op, ge_op, lt_op, le_op, eq_op, ne_op};
constexpr uint8_t kRelTruth[] = {0b100, 0b110, 0b001, 0b011, 0b010, 0b101};
inline int32_t rel_holds(int r, int c) { return (kRelTruth[r] >> (c + 1)) & 1; }

constexpr uint8_t kFormWide = 1;
constexpr uint8_t kFormSmall = 2;

struct WorkSlot {
  uint8_t* p;       // the field; null: free
  ZoneHandle zone;  // its class's zone
  bool dirty;       // the value is not yet in the field's bytes
  uint8_t forms;    // kFormWide, kFormSmall: which forms hold the value
  uint16_t level;   // g_work_depth when claimed
  int64_t v;        // kFormSmall: the value's digits, signed, at w.scale
  DecWork w;        // kFormWide: the value, within the range check's
                    // exponents (w.scale: both forms' scale)
};

// The slot's value in working form (made from the 64-bit form when only
// that one holds it).
inline const DecWork& work_wide(WorkSlot* s) {
  if ((s->forms & kFormWide) == 0) {
    const uint64_t m = static_cast<uint64_t>(s->v);
    s->w.mag = s->v >= 0 ? m : 0 - m;
    s->w.sign = s->v >= 0 ? 1 : 0;
    s->forms |= kFormWide;
  }
  return s->w;
}

// The slot's value as a signed 64-bit number at w.scale (made from the
// working form when its magnitude is below 2^63): false when it has none.
inline bool work_small(WorkSlot* s) {
  if ((s->forms & kFormSmall) != 0) [[likely]] return true;
  if ((s->w.mag >> 63) != 0) return false;
  const int64_t m = static_cast<int64_t>(s->w.mag);
  s->v = s->w.sign != 0 ? m : -m;
  s->forms |= kFormSmall;
  return true;
}

// Slots, two per address class (slot b, its home, and slot b + 32): the
// elements of an array of up to 32 lie in distinct homes, and two fields of
// one class (a caller's and its callee's at one offset of their blocks) are
// held at once; a third puts one out (written back when dirty).
constexpr int kWorkSlots = 64;
extern WorkSlot g_work[kWorkSlots];

inline WorkSlot& work_slot_of(const uint8_t* p) { return g_work[(reinterpret_cast<uintptr_t>(p) >> 2) % 32]; }

// The slot of field p, or null when p is not held.
inline WorkSlot* work_find(const uint8_t* p) {
  WorkSlot* s = &work_slot_of(p);
  return s->p == p ? s : s[32].p == p ? s + 32 : nullptr;
}

// The slot holding field p, else a clean one (zone z) taken from its bytes, or null
// (nothing changed) when the stored value does not load or does not fit the form.
WorkSlot* work_take(uint8_t* p, ZoneHandle z);

// The slot of p given the value w (within the range check's exponents),
// dirty: the store of the field, written to its bytes at the write-back.
// Inline when p is held already, else work_put_new.
void work_put_new(uint8_t* p, ZoneHandle z, const DecWork& w);
inline void work_put(uint8_t* p, ZoneHandle z, const DecWork& w) {
  WorkSlot& s = work_slot_of(p);
  if (s.p != p) return work_put_new(p, z, w);
  s.w = w;
  s.forms = kFormWide;
  s.dirty = true;
}

// The slot of p given the value v x 100^scale (scale within the range
// check's exponents: scale + 1 >= kCheckExpMin, scale + 16 <= kCheckExpMax),
// dirty, in the 64-bit form alone.
// work_set_small: the same store into s, the slot holding p already.
void work_put_small_new(uint8_t* p, ZoneHandle z, int64_t v, int32_t scale);
inline void work_set_small(WorkSlot* s, int64_t v, int32_t scale) {
  s->v = v;
  s->w.scale = scale;
  s->forms = kFormSmall;
  s->dirty = true;
}
inline void work_put_small(uint8_t* p, ZoneHandle z, int64_t v, int32_t scale) {
  WorkSlot& s = work_slot_of(p);
  if (s.p != p) return work_put_small_new(p, z, v, scale);
  work_set_small(&s, v, scale);
}

}  // namespace tmr
