// event_run.cpp - looking key and event bindings up (in the order event.h
// gives) and running them.
#include <cstring>
#include <cstddef>

#include "core/mem/mem.h"
#include "lang/exec/assign.h"
#include "lang/exec/event.h"
#include "lang/exec/exec_loop.h"

namespace tmr {

namespace {

// Entry n of a block's `entries` (its events or its keys) in the first of
// b, the current and the global block that holds it set, null when none;
// *global (when asked) whether it came from the global block only.
template <class Entry, size_t N>
const Entry* find_entry(EventBlock* b, Entry (EventBlock::*entries)[N], int n, bool* global = nullptr) {
  EventBlock* const in[] = {b, evt_current(), evt_global()};
  for (int k = 0; k < 3; ++k) {
    if (global != nullptr) *global = k == 2;
    if (in[k] != nullptr && evt_entry_set((in[k]->*entries)[n])) return &(in[k]->*entries)[n];
  }
  return nullptr;
}

}  // namespace

int run_lab(CodeUnit* u, int label, EventBlock* b) {
  // The run holds a use of its own: the label may unbind itself.
  int r = exec_use_prg(u);
  if (r < 0) return r;
  EventBlock* previous = sw_evt(b);
  r = execute(u, label, 0);
  if (g_sum_work != 0) sum_work_flush();
  sw_evt(previous);
  exec_rls_prg(u);
  return r;
}

int run_evt(EventBlock* b, int ev) {
  if (ev < 1 || ev > kEvtEvents) return seterr(E_INVALID, "run_evt");
  const EvtEntry* e = find_entry(b, &EventBlock::events, ev);
  return e != nullptr ? run_lab(e->unit, e->label, b) : 0;
}

int fnd_onevt(EventBlock* b, int ev) {
  if (ev < 1 || ev > kEvtEvents) return 0;
  const EvtEntry* e = find_entry(b, &EventBlock::events, ev);
  return e != nullptr ? e->label : 0;
}

int fnd_onkey(int code, EventBlock* b, char16_t* name) {
  if (name != nullptr) name[0] = 0;
  int s = key_slot(code);
  if (s == 0) return 0;
  bool global = false;
  const EvtKey* k = find_entry(b, &EventBlock::keys, s, &global);
  if (k == nullptr) return 0;
  if (name != nullptr && !global) {
    std::memcpy(name, k->name, sizeof k->name);
    name[kEvtLabelMax] = 0;
  }
  return 1;
}

int tchact(EventBlock* b, int code) {
  int s = key_slot(code);
  if (s == 0) {
    int e = seterr(E_BOUNDS, "tchact");
    const ExecClient& c = exec_client();
    if (c.cli_err != nullptr) {
      c.cli_err(-e);
    } else {
      raz_err();
    }
    return -2;
  }
  const EvtKey* k = find_entry(b, &EventBlock::keys, s);
  if (k == nullptr) return 0;
  int r = run_lab(k->unit, k->label, b);
  if (r < 0) {
    aff_err(-r);
    raz_err();
    return -2;
  }
  return 0;
}

}  // namespace tmr
