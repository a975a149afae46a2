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
  int maxfile = 0;  // tmrmto's limit, 0 for kMaxFileDefault: a record
                    // of zeros is not written into the program's data
  SlotHooks hooks = {};
  int top = 0;  // highest slot whose desc is set, 0 when none: the walks
                // of every slot stop there

  int max_file() const { return maxfile != 0 ? maxfile : kMaxFileDefault; }

  // After desc[slot] was set (or emptied): top follows.
  void opened(int slot) {
    if (slot > top) top = slot;
  }
  void emptied() {
    while (top > 0 && desc[top] == nullptr) --top;
  }
};

SlotState& slots();

}  // namespace tmr
