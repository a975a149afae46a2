// event.h - event blocks: key and event bindings made by Onkey and
// Onevent, looked up and run by the screen layer.
//
// A block binds key slots 1..51 and events 1..9 to a label of a unit. A
// set entry holds one use of its unit (process_cache.h), so a bound
// process stays loaded while the binding lives. Three blocks are in force:
//
//   global   statements marked Global (variant 75)
//   current  per call level: set aside and cleared by every label call,
//            put back when the call returns (label_call.h)
//   screen   optional, set by the screen layer (sw_evt); Onkey and Onevent
//            bind there when it is set, else in the current block
//
// Lookups (fnd_onkey, fnd_onevt, run_evt, tchact) try the given block,
// then the current one, then the global one.
//
// Key slots: key code 2 is slot 1; codes 129..178 are slots 2..51.
// Events: 1 BEFORE_AREA, 2 INIT_AREA, 3 BEFORE_INPUT, 4 CONTROL,
// 5 AFTER_AREA, 6 AFTER_CHANGE, 7 BEFORE_LINE, 8 AFTER_LINE, 9 ITM_MENU
// (names compared exactly).
//
// NOTES
// - An entry counts as set when its zone is live (tmg_index) and its unit
//   is not null; an entry whose unit's zone was freed is simply unset.
// - The blocks of the screen layer live in one zone made at start-up
//   (ini_evt); the global and current blocks are static.
#pragma once

#include <cstdint>

#include "core/units/units.h"
#include "core/mem/mem.h"

namespace tmr {

constexpr int kEvtKeySlots = 52;   // key entries 0..51 (slot 0 unused)
constexpr int kEvtEvents = 9;      // events 1..9
constexpr int kEvtLabelMax = 58;   // characters of a key's label name
constexpr int kEvtGlobal = 75;     // Onkey/Onevent variant: Global

struct EvtKey {
  ZoneHandle zone;   // zone of the unit (0: unset)
  CodeUnit* unit;
  uint16_t label;    // label instruction index
  char16_t name[kEvtLabelMax + 1];  // label name
};

struct EvtEntry {
  uint16_t label;    // label instruction index
  ZoneHandle zone;
  CodeUnit* unit;
};

// A cleared block is empty.
struct EventBlock {
  // Set by Onkey/Onevent when they bind an entry, cleared only with the
  // whole block: a block without it has no entry set, so the label calls
  // and the release skip their scans of its 60 entries.
  bool bound;
  EvtKey keys[kEvtKeySlots];
  EvtEntry events[kEvtEvents + 1];  // events[1..9]; [0] unused
};

// Whether a key or event entry is set (NOTES above).
template <class Entry>
bool evt_entry_set(const Entry& e) { return e.unit != nullptr && tmg_index(e.zone) != 0; }

// ---- names and slots (event_block.cpp) ----

// Slot of a key code (1..51), 0 when the code has none.
int key_slot(int code);
// Number of an event name (1..9), 0 when unknown.
int evt_num(const char* name);

// ---- blocks (event_block.cpp) ----

// Creates the zone of the screen layer's blocks (once, from the executor
// set-up). Returns 0 or the zone error (31).
int ini_evt();

// A cleared block in the blocks' zone, or null with the zone's error.
EventBlock* new_evt();

// Releases the uses of the block's set entries (null: the current block)
// and clears it. Returns 0.
int raz_evt(EventBlock* b);

// Makes `b` (may be null) the screen block; returns the previous one.
EventBlock* sw_evt(EventBlock* b);

// raz_evt, then frees the block (a block of the blocks' zone). A block
// that is the screen block stops being it. Returns 0 or error 26 "fre_evt"
// for a block not of that zone.
int fre_evt(EventBlock* b);

// The three blocks in force, read in place (the current one by each call).
inline EventBlock g_evt_global{}, g_evt_current{};
inline EventBlock* g_evt_screen = nullptr;
inline EventBlock* evt_global() { return &g_evt_global; }
inline EventBlock* evt_current() { return &g_evt_current; }
inline EventBlock* evt_screen() { return g_evt_screen; }

// ---- runs and lookups (event_run.cpp) ----

// Makes `b` the screen block, runs `u` from instruction `label` (report
// 0) and puts the previous screen block back. Returns execute's result.
int run_lab(CodeUnit* u, int label, EventBlock* b);

// Runs the binding of event `ev` (1..9) found in `b` (may be null), the
// current block or the global block: its result, or 0 when unbound.
// Error 26 "run_evt" for an event outside 1..9.
int run_evt(EventBlock* b, int ev);

// The label index bound to event `ev` (same search), 0 when none.
int fnd_onevt(EventBlock* b, int ev);

// 1 when key `code` is bound in `b`, the current or the global block, with
// the label name in `name` (kEvtLabelMax + 1 units; empty when the binding
// was found only in the global block); 0 when not bound or no slot.
int fnd_onkey(int code, EventBlock* b, char16_t* name);

// The screen layer's key action: a code without slot shows error 50
// "tchact" and answers -2; an unbound key answers 0; a bound key runs its
// label (run_lab); a failure is shown, the error state cleared and -2
// answered; success answers 0.
int tchact(EventBlock* b, int code);

// ---- statements (event_stmt.cpp) ----

// Onkey (101): op1 the key code expression (integer; no slot: error 50
// "Onkey"); op2 the label index; op3 the label name expression (text,
// error 10). Binds the slot to the current unit with one use, or clears
// it (no label index, or an empty name). Returns `next` or an error.
int onkey_i(CodeUnit* u, int i);

// Onevent (150): op1 the event name's identifier offset (0: no screen
// block any more, continue); an unknown name fails with error 50 named by
// it; op2 the label index. Binds or clears as Onkey. Returns `next`.
int onevent_i(CodeUnit* u, int i);

// ---- test support ----

// Clears the global, current and screen blocks (releasing their uses) and
// forgets the blocks' zone.
void evt_test_reset();

}  // namespace tmr
