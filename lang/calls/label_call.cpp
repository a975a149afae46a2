// label_call.cpp - the call level's records and closers, and the label
// calls `call_lab` and `call_labx` (the level's steps: label_call_run.h).
#include <algorithm>
#include <iterator>

#include "core/mem/mem.h"
#include "lang/exec/exec.h"
#include "lang/calls/call_plan.h"
#include "lang/calls/label_call.h"
#include "lang/calls/label_call_level.h"
#include "lang/calls/label_call_run.h"
#include "lang/calls/process_cache.h"
#include "lang/calls/process_loader.h"
#include "lang/calls/subprog.h"
#include "lang/calls/subprog_run.h"

namespace tmr {

// Drops the level's names and frees the lent block; nulling it afterwards makes a second call on
// the same save free nothing more.
void free_save_blocks(CallSave* s) {
  drop_level_names(&s->level);
  if (s->level.mark.dft.lent != nullptr) tmg_dmemfree(s->level.mark.dft.lent);
  s->level.mark.dft.lent = nullptr;
}

int call_lvl() { return g_call_level; }
// Only the low 16 bits are kept: 65537 is stored as 1.
void set_call_lvl(int level) { g_call_level = level & 0xffff; }

int add_cl_lev(LevelCloser fn, const int* open) {
  if (fn == nullptr) return seterr(E_INVALID, "add_cl_lev");
  for (int i = 0; i < g_closer_count; ++i) {
    // A closer already registered counts once; its first `open` count stays.
    if (g_closers[i].fn == fn) return 0;
  }
  if (g_closer_count == kClosersMax) return seterr(E_TABLEFULL, "add_cl_lev");
  g_closers[g_closer_count++] = CloserSlot{fn, open};
  // The count is consulted only while a single closer is registered; from the second one on every
  // level's end is treated as open.
  g_closers_open = g_closer_count == 1 && open != nullptr ? open : &kAlwaysOpen;
  return 0;
}

int cl_lev(int level) { return cl_lev_in(level); }

int call_lab(CodeUnit* u, const char* label, ArgRec* args, int flags, int report) {
  return lab_level<false>(u, label, nullptr, args, flags, report, nullptr);
}

int call_labx(CodeUnit* u, const char* proc, const char* label, ArgRec* args,
              TypedValue* result) {
  CodeUnit* unit = u;
  // With a process name `u` is not used; the load itself takes the use that rls_prg gives back.
  if (proc != nullptr && proc[0] != '\0') {
    int r = prg_load(proc, &unit);
    if (r < 0) return r;
  } else {
    if (u == nullptr) return seterr(E_INVALID, "call_labx");
    int r = use_prg(u);
    if (r < 0) return r;
  }
  // The previous result object is put back even when the call failed.
  TypedValue* previous = set_unit_result(unit, result);
  int r = call_lab(unit, label, args, kRunDeclL | kRunNewL, 0);
  set_unit_result(unit, previous);
  rls_prg(unit);
  return r;
}

void lab_test_reset() {
  // Level 0, no closers, and the open pointer reset to kNoneOpen.
  g_call_level = 0;
  g_closer_count = 0;
  g_closers_open = &kNoneOpen;
  std::fill(std::begin(g_closers), std::end(g_closers), CloserSlot{});
  set_lab_trace(nullptr);
  set_lab_trclev(0);
}

}  // namespace tmr
