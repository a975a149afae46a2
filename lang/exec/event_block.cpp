// event_block.cpp - event blocks: key slots, event names, the three blocks
// in force, and the uses their entries hold.
#include <cstring>

#include "core/mem/mem.h"
#include "lang/exec/exec_loop.h"
#include "lang/exec/event.h"

namespace tmr {

namespace {

// Zone of the screen layer's blocks, made when first needed by ini_evt; evt_test_reset forgets it
// without freeing it.
ZoneHandle g_event_zone = 0;

// Index 0 holds an empty name so that indices equal event numbers; evt_num starts at 1, so that
// name never matches.
constexpr const char* kEventNames[kEvtEvents + 1] = {
    "", "BEFORE_AREA", "INIT_AREA", "BEFORE_INPUT", "CONTROL", "AFTER_AREA",
    "AFTER_CHANGE", "BEFORE_LINE", "AFTER_LINE", "ITM_MENU"};

}  // namespace

int key_slot(int code) {
  if (code == 2) return 1;
  // Codes 129..178 map to slots 2..51: 129 - 127 = 2 and 178 - 127 = 51.
  if (code >= 129 && code <= 178) return code - 127;
  return 0;
}

int evt_num(const char* name) {
  if (name == nullptr) return 0;
  for (int i = 1; i <= kEvtEvents; ++i) {
    if (std::strcmp(name, kEventNames[i]) == 0) return i;
  }
  return 0;
}

int ini_evt() {
  if (g_event_zone != 0 && tmg_index(g_event_zone) != 0) return 0;
  g_event_zone = tmg_new(nullptr, nullptr);
  if (g_event_zone != 0) return 0;
  int last = err_last();
  // Reports the zone layer's own last error, negated, when it left one; otherwise reports E_NOMEM.
  return last > 0 ? -last : seterr(E_NOMEM, "ini_evt");
}

EventBlock* new_evt() {
  if (ini_evt() < 0) return nullptr;
  auto* b = static_cast<EventBlock*>(tmg_malloc(g_event_zone, sizeof(EventBlock)));
  // Zeroing leaves bound false and every entry unset, so raz_evt on a fresh block returns at once.
  if (b != nullptr) std::memset(static_cast<void*>(b), 0, sizeof *b);
  return b;
}

int raz_evt(EventBlock* b) {
  if (b == nullptr) b = &g_evt_current;
  if (!b->bound) return 0;  // nothing bound: nothing to release or clear
  for (int i = 1; i <= kEvtEvents; ++i) {
    if (evt_entry_set(b->events[i])) exec_rls_prg(b->events[i].unit);
  }
  for (int i = 1; i < kEvtKeySlots; ++i) {
    if (evt_entry_set(b->keys[i])) exec_rls_prg(b->keys[i].unit);
  }
  std::memset(static_cast<void*>(b), 0, sizeof *b);
  return 0;
}

EventBlock* sw_evt(EventBlock* b) {
  EventBlock* old = g_evt_screen;
  g_evt_screen = b;
  return old;
}

int fre_evt(EventBlock* b) {
  if (b == nullptr) return 0;
  // The static global and current blocks are refused, and so is any block once the zone is gone.
  if (b == &g_evt_global || b == &g_evt_current || tmg_index(g_event_zone) == 0)
    return seterr(E_INVALID, "fre_evt");
  raz_evt(b);
  if (g_evt_screen == b) g_evt_screen = nullptr;
  return tmg_memfree(g_event_zone, b) < 0 ? seterr(E_INVALID, "fre_evt") : 0;
}

void evt_test_reset() {
  raz_evt(&g_evt_global);
  raz_evt(&g_evt_current);
  g_evt_screen = nullptr;
  g_event_zone = 0;
}

}  // namespace tmr
