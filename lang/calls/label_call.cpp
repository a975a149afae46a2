// label_call.cpp - the call level, the closers of a level, and the label
// calls `call_lab` and `call_labx`.
//
// NOTES
// - The caller's event block and level state are kept in the default zone,
//   not on the machine stack: each nested level would otherwise cost some
//   kilobytes of stack. Each of the first kKeptSaves call levels keeps its
//   record (with its names and lists' blocks, when it needed them) for the
//   next call made from it; a call made deeper, or from a level whose
//   record is still in use (levels re-entered out of order), takes one of
//   its own, freed after it, so that a deep recursion leaves nothing held
//   in the session's memory. A new zone set-up (a second start-up, a
//   test's) took the records with the default zone's blocks: they are then
//   made again.
#include <cstring>
#include <algorithm>
#include <iterator>
#include <new>

#include "core/mem/mem.h"
#include "core/mem/zone_reuse.h"
#include "lang/exec/exec.h"
#include "lang/calls/call_plan.h"
#include "lang/calls/label_call.h"
#include "lang/calls/label_call_level.h"
#include "lang/calls/process_cache.h"
#include "lang/calls/process_cache_state.h"
#include "lang/calls/process_loader.h"
#include "lang/calls/subprog.h"
#include "lang/calls/subprog_run.h"

namespace tmr {

namespace {

constexpr int kClosersMax = 8;

LevelCloser g_closers[kClosersMax] = {};
const int* g_closer_open[kClosersMax] = {};  // each closer's count (null: none)
int g_closer_count = 0;

// What a call sets aside for its caller. The caller's event block is
// copied only when it holds a binding, into a block made for the call and
// freed after it: most calls are made from levels that bound nothing, and
// their callee starts from the same cleared block, so a level's record
// holds no block.
struct CallSave {
  LevelSave level;
  bool busy = false;
  EventBlock* events = nullptr;
};

// The record of each of the first call levels, made in the default zone on
// its first call, and the zone state they belong to.
constexpr int kKeptSaves = 16;
CallSave* g_saves[kKeptSaves] = {};
uint32_t g_saves_stamp = 0;
ZoneHandle g_saves_zone = 0;

// A record of the default zone, or null when memory is short.
CallSave* new_save() {
  void* p = tmg_dmalloc(sizeof(CallSave));
  if (p == nullptr) return nullptr;
  CallSave* s = new (p) CallSave;
  s->level.kept = 1;
  s->level.dft.keep_lent = 1;
  return s;
}

// Gives back a record and its blocks.
void free_save(CallSave* s) {
  if (s->level.texts != nullptr) tmg_dmemfree(s->level.texts);
  if (s->level.dft.lent != nullptr) tmg_dmemfree(s->level.dft.lent);
  tmg_dmemfree(s);
}

// A record made for one call, given back after it.
struct SpareSave {
  CallSave* s = nullptr;
  ~SpareSave() {
    if (s != nullptr) free_save(s);
  }
};

// The record of a call made at `level` (0 .. kCallDepthMax - 1): the
// level's own, or one of its own in `spare` for a deep level or when the
// level's is busy. Null when memory is short.
CallSave* take_save_slow(int level, SpareSave* spare) {
  if (g_saves_stamp != tmg_stamp() || tmg_index(g_saves_zone) != 1) {
    std::fill(std::begin(g_saves), std::end(g_saves), nullptr);  // gone with their zone
    g_saves_stamp = tmg_stamp();
    g_saves_zone = tmg_dzone();
  }
  CallSave* s = nullptr;
  if (level < kKeptSaves) {
    if (g_saves[level] == nullptr && (g_saves[level] = new_save()) == nullptr) return nullptr;
    s = g_saves[level];
  }
  if (s == nullptr || s->busy) {
    spare->s = new_save();
    s = spare->s;
  }
  if (s != nullptr) {
    s->busy = true;
    s->events = nullptr;
  }
  return s;
}

// take_save_slow, whose common case (the level's own record, made, free,
// of the same zone state) is taken in the caller's frame.
[[gnu::always_inline]] inline CallSave* take_save(int level, SpareSave* spare) {
  // (A record of an earlier zone state is gone with its zone: not read.)
  if (g_saves_stamp != tmg_stamp() || tmg_index(g_saves_zone) != 1 || level >= kKeptSaves)
    return take_save_slow(level, spare);
  CallSave* s = g_saves[level];
  if (s == nullptr || s->busy) return take_save_slow(level, spare);
  s->busy = true;
  s->events = nullptr;
  return s;
}

// Keeps the first error.
void keep(int* first, int r) {
  if (r < 0 && *first >= 0) *first = r;
}

}  // namespace

int call_lvl() { return g_call_level; }
void set_call_lvl(int level) { g_call_level = level & 0xffff; }

int add_cl_lev(LevelCloser fn, const int* open) {
  if (fn == nullptr) return seterr(E_INVALID, "add_cl_lev");
  for (int i = 0; i < g_closer_count; ++i) {
    if (g_closers[i] == fn) return 0;
  }
  if (g_closer_count == kClosersMax) return seterr(E_TABLEFULL, "add_cl_lev");
  g_closer_open[g_closer_count] = open;
  g_closers[g_closer_count++] = fn;
  return 0;
}

namespace {

[[gnu::always_inline]] inline int cl_lev_in(int level) {
  int first = 0;
  for (int i = 0; i < g_closer_count; ++i) {
    const int* open = g_closer_open[i];
    if (open == nullptr || *open != 0) keep(&first, g_closers[i](level));
  }
  return first;
}

}  // namespace

int cl_lev(int level) { return cl_lev_in(level); }

namespace {

// call_lab; `kept`: call_labk's call, with the plan of (u, label) the
// caller holds (the use of u, unless `held`, and its result object taken
// within the level: run_kept, in this frame).
template <bool kept, bool held = false>
[[gnu::always_inline]] inline int lab_level(CodeUnit* u, const char* label, const CallPlan* plan,
                                            ArgRec* args, int flags, int report,
                                            TypedValue* result) {
  if (g_call_level >= kCallDepthMax) return seterr(E_STACK, "call_lab");
  SpareSave spare;
  CallSave* save = take_save(g_call_level, &spare);
  if (save == nullptr) return seterr(E_NOMEM, "call_lab");
  if (!kept && label == nullptr) label = "";  // (a kept call's is read in its unit)

  EventBlock* current = evt_current();
  if (current->bound) {
    save->events = new_evt();
    if (save->events == nullptr) {
      save->busy = false;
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
    if (save->events != nullptr) {
      *current = *save->events;
      std::memset(static_cast<void*>(save->events), 0, sizeof(EventBlock));
      fre_evt(save->events);
      save->events = nullptr;
    }
    save->busy = false;
    return saved;
  }
  set_call_lvl(g_call_level + 1);

  int caller = g_call_level - 1;
  if (g_lab_trace_on) lab_trc_at(u != nullptr ? u->name : "", label, 1, caller);
  // (A level that saved no handler label starts with none set.)
  int first = kept ? run_kept(u, plan, label, args, result, !held, save->level.named != 0)
                   : prg_run(u, label, flags, args, report);
  if (first > 0) first = 0;
  if (g_lab_trace_on) lab_trc_at(u != nullptr ? u->name : "", label, 0, caller);

  // What the call opened is tagged one above its own level (a local File
  // at level L tags L + 1); the caller's own tables, tagged with the
  // call's level, stay.
  keep(&first, cl_lev_in(g_call_level + 1));
  if (current->bound) raz_evt(current);
  if (save->events != nullptr) {
    *current = *save->events;
    std::memset(static_cast<void*>(save->events), 0, sizeof(EventBlock));
    fre_evt(save->events);  // cleared: no use is released twice
    save->events = nullptr;
  }
  rs_lev_in(&save->level);
  save->busy = false;
  return first;
}

}  // namespace

int call_lab(CodeUnit* u, const char* label, ArgRec* args, int flags, int report) {
  return lab_level<false>(u, label, nullptr, args, flags, report, nullptr);
}

int call_labx(CodeUnit* u, const char* proc, const char* label, ArgRec* args,
              TypedValue* result) {
  CodeUnit* unit = u;
  if (proc != nullptr && proc[0] != '\0') {
    int r = prg_load(proc, &unit);
    if (r < 0) return r;
  } else {
    if (u == nullptr) return seterr(E_INVALID, "call_labx");
    int r = use_prg(u);
    if (r < 0) return r;
  }
  return call_labu(unit, label, args, result);
}

int call_labu(CodeUnit* unit, const char* label, ArgRec* args, TypedValue* result) {
  TypedValue* previous = set_unit_result(unit, result);
  int r = call_lab(unit, label, args, kRunDeclL | kRunNewL, 0);
  set_unit_result(unit, previous);
  rls_prg(unit);
  return r;
}

int call_labm(CodeUnit* unit, const ProcMemo& memo, const char* label, ArgRec* args) {
  TypedValue* previous = set_unit_result(unit, nullptr);
  // (The memo may be its call site's, which the call's own calls may take.)
  ProcMemo m = memo;
  int r = call_lab(unit, label, args, kRunDeclL | kRunNewL, 0);
  set_unit_result(unit, previous);
  rls_prgm_in(unit, m);
  return r;
}

int call_labk(CodeUnit* u, const CallPlan* plan, const char* label, ArgRec* args,
              TypedValue* result) {
  return lab_level<true>(u, label, plan, args, kRunDeclL | kRunNewL, 0, result);
}

int call_labmk(CodeUnit* unit, const ProcMemo& memo, const CallPlan* plan, const char* label,
               ArgRec* args) {
  ProcMemo m = memo;  // (as call_labm)
  int r = lab_level<true, true>(unit, label, plan, args, kRunDeclL | kRunNewL, 0, nullptr);
  rls_prgm_in(unit, m);
  return r;
}

void lab_test_reset() {
  g_call_level = 0;
  g_closer_count = 0;
  std::fill(std::begin(g_closer_open), std::end(g_closer_open), nullptr);
  set_lab_trace(nullptr);
  set_lab_trclev(0);
  set_scr_flag(nullptr, nullptr);
}

}  // namespace tmr
