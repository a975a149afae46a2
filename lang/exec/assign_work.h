// assign_work.h - the working forms of raw Decimal fields, shared by the
// totals (assign_sum.cpp) and the assignments' flat way (assign_flat.cpp);
// defined in assign_work.cpp. Internal to lang/exec.
//
// A slot holds the value of one raw Decimal field decoded (decimal_work.h),
// found by the field's address: a whole variable and the first element of
// an array are one field, hence one slot. A slot is clean when it was taken
// to be read (the field's bytes are its value) and dirty once a value was
// put into it (the field's bytes are stale until it is written back). The
// slots in use are the bits of g_sum_work (assign.h); sum_work_flush
// writes the dirty ones back and empties every slot, so that whatever
// reads the bytes afterwards reads the value.
#pragma once

#include <cstdint>

#include "core/mem/zone.h"
#include "core/values/decimal_work.h"
#include "lang/exec/assign.h"

namespace tmr {

// A slot's value is kept in one or both of two forms, w.scale shared:
// the working form itself (w.mag, w.sign), and a signed 64-bit form (v,
// value = v x 100^w.scale) that the totals grow by Integers with one
// scaled add and an overflow test, and that the flat way's 64-bit run
// reads and stores as it is. `forms` says which of them hold the value;
// the other is made from it when asked for (work_wide, work_small).
// `step`, when not 0, is what an Integer is multiplied by to be added to
// the 64-bit form (100^-scale; the form holds the value at a scale of -4
// to 0, where an Integer times it stays below 2^58): a total's Integer is
// added with one multiplication and one overflow test. A store leaves it
// 0; the totals' sum by an Integer makes it (work_addl).
constexpr uint8_t kFormWide = 1;
constexpr uint8_t kFormSmall = 2;

// The step of the 64-bit form at `scale` (0: none).
inline int64_t work_step(int32_t scale) {
  static constexpr int64_t kStep[] = {1, 100, 10000, 1000000, 100000000};
  return scale <= 0 && scale >= -4 ? kStep[-scale] : 0;
}

struct WorkSlot {
  uint8_t* p;       // the field; null: free
  ZoneHandle zone;  // its class's zone
  bool dirty;       // the value is not yet in the field's bytes
  uint8_t forms;    // kFormWide, kFormSmall: which forms hold the value
  int64_t v;        // kFormSmall: the value's digits, signed, at w.scale
  int64_t step;     // 0, or 100^-w.scale with kFormSmall and w.scale -4..0
  DecWork w;        // kFormWide: the value, within the range check's
                    // exponents (w.scale: both forms' scale)
};

// The slot's value w alone (the working form), dirty.
inline void work_set_wide(WorkSlot* s, const DecWork& w) {
  s->w = w;
  s->forms = kFormWide;
  s->step = 0;
  s->dirty = true;
}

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
  if ((s->forms & kFormSmall) != 0) return true;
  if ((s->w.mag >> 63) != 0) return false;
  const int64_t m = static_cast<int64_t>(s->w.mag);
  s->v = s->w.sign != 0 ? m : -m;
  s->step = work_step(s->w.scale);
  s->forms |= kFormSmall;
  return true;
}

// The slot's 64-bit form given a (sub: minus a), dirty, the form alone
// holding the value: false, nothing changed, when the result leaves 63
// bits.
[[gnu::always_inline]] inline bool work_add_v(WorkSlot* s, int64_t a, int sub) {
  int64_t r;
  if (sub != 0 ? __builtin_sub_overflow(s->v, a, &r) : __builtin_add_overflow(s->v, a, &r)) {
    return false;
  }
  s->v = r;
  s->forms = kFormSmall;
  s->dirty = true;
  return true;
}

// The slot's value given n (sub: minus n) in the 64-bit form at its step,
// dirty: false, nothing changed, when the form has no step or the sum
// leaves 63 bits (work_addl decides then).
[[gnu::always_inline]] inline bool work_addl_step(WorkSlot* s, int32_t n, int sub) {
  return s->step != 0 && work_add_v(s, int64_t{n} * s->step, sub);
}

// The slot's value given n (sub: minus n), dirty: the value dcbaddl
// gives. False, the value unchanged, when the exact sum
// needs more than 16 digits or n cannot be brought to the slot's scale.
// work_addl_small in the 64-bit form when the value is kept in it (work_addl
// makes it when the value has one); else work_addl_wide in the working
// form.
[[gnu::always_inline]] inline bool work_addl_small(WorkSlot* s, int32_t n, int sub) {
  static constexpr int64_t kPow[] = {1, 100, 10000, 1000000, 100000000, 10000000000,
                                     1000000000000, 100000000000000, 10000000000000000};
  const int32_t scale = s->w.scale;
  int64_t a;
  return (s->forms & kFormSmall) != 0 && scale <= 0 && scale >= -8 &&
         !__builtin_mul_overflow(int64_t{n}, kPow[-scale], &a) && work_add_v(s, a, sub);
}
bool work_addl_wide(WorkSlot* s, int32_t n, int sub);

inline bool work_addl(WorkSlot* s, int32_t n, int sub) {
  if (work_small(s)) {
    s->step = work_step(s->w.scale);
    if (work_addl_small(s, n, sub)) return true;
  }
  return work_addl_wide(s, n, sub);
}

// Slots, one per address class: the elements of an array of up to 32 lie
// in distinct slots; another field found in the slot of p puts it out
// (written back when dirty). g_sum_work has 16 bits for them: bit b is set
// while slot b or slot b + 16 is in use.
constexpr int kWorkSlots = 32;
extern WorkSlot g_work[kWorkSlots];

inline WorkSlot& work_slot_of(const uint8_t* p) {
  return g_work[(reinterpret_cast<uintptr_t>(p) >> 2) % kWorkSlots];
}

// The slot of field p, or null when p is not held.
inline WorkSlot* work_find(const uint8_t* p) {
  WorkSlot& s = work_slot_of(p);
  return s.p == p ? &s : nullptr;
}

// A clean slot for field p (zone z) taken from its bytes, or null (nothing
// changed) when the stored value does not load or does not fit the form.
WorkSlot* work_take(uint8_t* p, ZoneHandle z);

// The slot of p given the value w (within the range check's exponents),
// dirty: the store of the field, written to its bytes at the write-back.
// Inline when p is held already, else work_put_new.
void work_put_new(uint8_t* p, ZoneHandle z, const DecWork& w);
inline void work_put(uint8_t* p, ZoneHandle z, const DecWork& w) {
  WorkSlot& s = work_slot_of(p);
  if (s.p != p) return work_put_new(p, z, w);
  work_set_wide(&s, w);
}

// The slot of p given the value v x 100^scale (scale within the range
// check's exponents: scale + 1 >= kCheckExpMin, scale + 16 <= kCheckExpMax),
// dirty, in the 64-bit form alone.
// work_set_small: the same store into s, the slot holding p already.
void work_put_small_new(uint8_t* p, ZoneHandle z, int64_t v, int32_t scale);
inline void work_set_small(WorkSlot* s, int64_t v, int32_t scale) {
  s->v = v;
  s->w.scale = scale;
  s->step = 0;  // made by the next total's sum (work_addl)
  s->forms = kFormSmall;
  s->dirty = true;
}
inline void work_put_small(uint8_t* p, ZoneHandle z, int64_t v, int32_t scale) {
  WorkSlot& s = work_slot_of(p);
  if (s.p != p) return work_put_small_new(p, z, v, scale);
  work_set_small(&s, v, scale);
}

// Writes slot s back when dirty and frees it.
void work_drop(WorkSlot* s);

}  // namespace tmr
