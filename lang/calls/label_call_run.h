// label_call_run.h - internal to lang/calls: a label call's level (the
// caller's record, its event block, `sv_lev`/`rs_lev`, the closers) and
// its run, inline, so that the kept call of a label of the caller's own
// unit (label_call_stmt.cpp call_kept) runs the level in its own frame;
// call_lab and its family (label_call.cpp) use the same steps. (Where a
// level keeps its record: README.md.)
#pragma once

#include <cstring>

#include "core/mem/mem.h"
#include "lang/exec/exec.h"
#include "lang/calls/call_plan.h"
#include "lang/calls/label_call.h"
#include "lang/calls/label_call_level.h"
#include "lang/calls/process_cache.h"
#include "lang/calls/process_cache_state.h"
#include "lang/calls/subprog.h"
#include "lang/calls/subprog_run.h"

namespace tmr {

// The closers of a level (add_cl_lev), each with its count of what its
// layer holds open (null: none), the first g_closer_count in use, the
// slot after them null (where a level's walk ends).
constexpr int kClosersMax = 8;
struct CloserSlot {
  LevelCloser fn;
  const int* open;
};
inline CloserSlot g_closers[kClosersMax + 1] = {};
inline int g_closer_count = 0;
// What a plain level's end reads before the walk: the count of the one closer given one, else a
// 0 of ours while none is registered, a 1 (kAlwaysOpen) once two are or one is given no count.
inline constexpr int kNoneOpen = 0, kAlwaysOpen = 1;
inline const int* g_closers_open = &kNoneOpen;

// Gives back a call's record and the blocks it took (handler names, a
// copy of long default lists: label_call.cpp), to the frames' stack
// unless it is a plan's own (`own`).
void free_save_blocks(CallSave* s);
[[gnu::always_inline]] inline void free_save(CallSave* s, bool own) {
  if (s->level.texts != nullptr || s->level.mark.dft.lent != nullptr) [[unlikely]]
    free_save_blocks(s);
  if (!own) frm_give(s);
}

// A call's record at `at` (the frames' stack, not cleared): set only what
// is read before sv_lev_in, the default lists' mark and the event step
// write it.
inline CallSave* new_save(void* at) {
  auto* s = static_cast<CallSave*>(at);
  s->level.texts = nullptr;
  s->level.mark.dft.linked = 0;
  s->level.mark.dft.lent = nullptr;
  s->events = nullptr;
  return s;
}

// The record of a call, given back when it goes.
struct SaveHold {
  CallSave* s;
  bool own;
  [[gnu::always_inline]] ~SaveHold() { free_save(s, own); }
};

// The caller's event bindings set aside by the call put back in `current` (the block
// cleared, then freed: no use is released twice).
inline void events_back(CallSave* save, EventBlock* current) {
  if (save->events == nullptr) return;
  *current = *save->events;
  std::memset(static_cast<void*>(save->events), 0, sizeof(EventBlock));
  fre_evt(save->events);
  save->events = nullptr;
}

// Runs the closers of `level`. Returns `first` when it is an error (one
// met before them), else the closers' first error or 0.
[[gnu::always_inline]] inline int cl_lev_in(int level, int first = 0) {
  for (const CloserSlot* c = g_closers; c->fn != nullptr; ++c) {
    const int r = c->open == nullptr || *c->open != 0 ? c->fn(level) : 0;
    if (r < 0 && first >= 0) first = r;  // (the first error kept)
  }
  return first;
}

// A level's start when g_level_busy says its caller holds a handler label, an event or the trace:
// the bound event block set aside, sv_lev_in, the level taken, the trace's line. Returns 0 or an
// error (nothing kept). (Out of line: most levels have none of them.)
[[gnu::noinline]] inline int level_start_busy(const CodeUnit* u, const char* label, CallSave* save) {
  EventBlock* current = evt_current();
  if (current->bound) {
    save->events = new_evt();
    if (save->events == nullptr) {
      int e = err_last();
      return e > 0 ? -e : seterr(E_NOMEM, "call_lab");
    }
    // The bindings move with their uses: the block set aside holds them
    // until they come back.
    *save->events = *current;
    std::memset(static_cast<void*>(current), 0, sizeof(EventBlock));
  }
  int saved = sv_lev_in(&save->level);
  if (saved < 0) {
    events_back(save, current);
    return saved;
  }
  g_level_busy &= static_cast<uint8_t>(~kLevEvents);  // (the callee's block is empty)
  g_call_level = (g_call_level + 1) & 0xffff;  // (set_call_lvl)
  if (lab_trace_on()) lab_trc_at(u != nullptr ? u->name : "", label, 1, g_call_level - 1);
  return 0;
}

// The end of a level that started with g_level_busy set or under which it was set: the trace's
// line, the closers, the events and the labels put back, the word as it holds for the caller.
// Returns as cl_lev_in.
[[gnu::noinline]] inline int level_end_busy(const CodeUnit* u, const char* label, CallSave* save, int first) {
  if (lab_trace_on()) lab_trc_at(u != nullptr ? u->name : "", label, 0, save->level.call_level);
  // What the call opened is tagged one above its own level (a local File
  // at level L tags L + 1); the caller's own tables, tagged with the
  // call's level, stay.
  first = cl_lev_in(g_call_level + 1, first);
  EventBlock* current = evt_current();
  if (current->bound) raz_evt(current);
  events_back(save, current);
  const bool named = save->level.named != 0;
  rs_lev_in(&save->level);
  g_level_busy = static_cast<uint8_t>((named ? kLevHandler : 0) | (current->bound ? kLevEvents : 0) |
                                      (g_level_busy & kLevTrace));
  return first;
}

// call_lab; `kept`: a kept call's (call_site.h), in its caller's frame,
// with the plan of (u, label) valid for u as it is now and no use of u
// taken (whatever started the caller's run of u holds one until after
// the call: run_kept); `records`: its kept records. A level entered and
// left with g_level_busy 0 (no handler label, no event bound, no trace)
// saves and puts back only its lists' mark and switches, and runs the
// closers while one holds something open.
template <bool kept>
[[gnu::always_inline]] inline int lab_level(CodeUnit* u, const char* label, const CallPlan* plan,
                                            ArgRec* args, int flags, int report,
                                            TypedValue* result, KeptArgs* records = nullptr) {
  if (g_call_level >= kCallDepthMax) return seterr(E_STACK, "call_lab");
  CallSave* own = kept && plan->save.level.mark.dft.linked == 0 ? &plan->save : nullptr;
  void* at = own != nullptr ? own : frm_take(sizeof(CallSave));
  if (at == nullptr) return seterr(E_NOMEM, "call_lab");
  SaveHold hold{own != nullptr ? own : new_save(at), own != nullptr};
  CallSave* save = hold.s;
  if (!kept && label == nullptr) label = "";  // (a kept call's is read in its unit)

  const bool plain = g_level_busy == 0;
  const int saved = plain ? sv_lev_in(&save->level, false) : level_start_busy(u, label, save);
  if (saved < 0) return saved;
  if (plain) g_call_level = (g_call_level + 1) & 0xffff;  // (set_call_lvl)
  // (A level that saved no handler label starts with none set.)
  int first = kept ? run_kept(u, plan, label, args, result, !plain && save->level.named != 0, records)
                   : prg_run(u, label, flags, args, report);
  if (first > 0) first = 0;
  if (!plain || g_level_busy != 0) [[unlikely]]
    return level_end_busy(u, label, save, first);
  if (*g_closers_open != 0) first = cl_lev_in(g_call_level + 1, first);  // (tagged as level_end_busy says)
  rs_lev_in(&save->level, false);
  return first;
}

}  // namespace tmr
