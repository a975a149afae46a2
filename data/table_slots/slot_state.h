// slot_state.h - internal to data/table_slots: the process-wide arrays of
// the open-table slots.
#pragma once

#include "data/table_slots/table_slots.h"

namespace tmr {

struct SlotState {
  FilDesc* desc[kSlots + 1] = {};
  int16_t filnum[kSlots + 1] = {};
  uint8_t* saved[kSlots + 1] = {};
  FilName names[kSlots + 1] = {};
  int maxfile = kMaxFileDefault;
  SlotHooks hooks = {};
};

SlotState& slots();

}  // namespace tmr
