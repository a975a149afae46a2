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

struct WorkSlot {
  uint8_t* p;       // the field; null: free
  ZoneHandle zone;  // its class's zone
  bool dirty;       // w is not yet in the field's bytes
  DecWork w;        // the value, within the range check's exponents
};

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
  s.w = w;
  s.dirty = true;
}

// Writes slot s back when dirty and frees it.
void work_drop(WorkSlot* s);

}  // namespace tmr
