// subprog_run.h - internal to lang/calls: the steps of a run in a call
// level (the class L of the call, the run and its chained runs), inline so
// that a kept call (label_call_run.h lab_level) runs its level and its run in
// one frame, while prg_run (subprog_run.cpp) stays callable.
#pragma once

#include <cstdint>

#include "lang/eval/eval_hand.h"
#include "lang/exec/exec.h"
#include "lang/calls/call_plan.h"
#include "lang/calls/call_site.h"
#include "lang/calls/label_call_level.h"
#include "lang/calls/process_cache.h"
#include "lang/calls/subprog.h"
#include "lang/vars/vars.h"

namespace tmr {

// The chain slot (set_chain, chain_unit).
inline CodeUnit* g_chain_slot = nullptr;

// cre_argsk, whose common case is taken in the caller's frame: the class
// the plan holds, as the plan's recorded binding left it, bound again from
// the kept call's records that binding was made with, their filling the
// same, or from any records of values alone (bind_quick).
[[gnu::always_inline]] inline int bind_kept(const CallPlan* plan, ArgRec* args, int cls,
                                            VarClass* c, bool known = false) {
  // (The plan's record is of the class whose `changed` stamp it holds: a
  // stamp is never 0 and unique to its class. Its records are a kept
  // call's when recorded. `known`: the caller found it so, kFromTaken.)
  const BindMemo& m = plan->bind;
  if ((known || (m.at == c->changed && c->kept_tag == c->changed)) &&
      (m.args == nullptr || (m.args == args && site_shape(args) == m.shape)) &&
      bind_quick(m, args, c))
    return 2;
  return cre_argsk(plan, args, cls, c);
}

// A call whose class L was bound again exactly as the last binding from
// its plan left it (the same class under the same number, the same alias
// entries: its `changed` stamp the one that binding left; the same default
// lists' steps), from the caller's same generation, starts the callee in
// the generation that binding gave, which stands for the lists' change
// too: what the callee's references resolved then holds again. Any other
// takes the lists' new generation if still due (gen_due), and is recorded
// for the next. (`serial`: the plan's entry taken meanwhile, by a binding that declared, never
// one bound the same.) `taken`: 1 by frame_take's one step, 2 so and found as the last (kFromTaken).
[[gnu::always_inline]] inline void replay_call_gen(const CallPlan* plan, uint64_t serial,
                                                   const VarClass* c, int flags, uint32_t caller_gen,
                                                   bool same, int taken, bool* due) {
  const uint64_t from = uint64_t{static_cast<uint32_t>(flags)} << 32 | caller_gen;
  const bool hit = same &&
                   (taken == 2 || (plan->gen_changed == c->changed && (plan->gen_from & ~kFromTaken) == from)) &&
                   symgen_back(plan->gen_callee, caller_gen);
  if (hit && taken != 1) return;  // (a call taken so is noted as such for the next)
  if (!hit) gen_due(due);
  if (plan->serial != serial) return;
  const bool memo = plan->nparams == 0 || (plan->bind.at == c->changed && c->kept_tag == c->changed);
  plan->gen_changed = c->changed;
  plan->gen_from = (taken != 0 && memo ? kFromTaken : 0) | from;
  plan->gen_callee = symgen();
}

// The call's leading locals made as its plan declares them: the class
// `c` bound from the plan holds them, each of its declared shape (seen
// again only at a new stamp, `shaped`, or for another class than the
// plan's last), their fields end to end, and they are cleared at once as
// their declarations would clear them, so the run starts past those
// declarations (plan->body). False when the class holds something else,
// its locals' fields lie apart (a local declared again), or the loop
// polls for interrupts: they run.
[[gnu::always_inline]] inline bool locals_made(const CallPlan* plan, VarClass* c, int nparams) {
  if (plan->body <= 0 || c->count != nparams + plan->nlocals || exec_state.inter != 0) return false;
  if (c->shaped != c->changed || plan->clear_cls != c) {
    if (!locals_shaped(plan, c) || plan->clear_cls != c) return false;
    c->shaped = c->changed;
  }
  if (g_text_held != 0) [[unlikely]] text_flush();  // (a held field is cleared)
  uint8_t* f = c->data + plan->clear_at;
  const size_t len = static_cast<size_t>(plan->clear_len);
  len == 4 ? wire_put32(f, 0) : len == 8 ? (void)std::memset(f, 0, 8) : (void)std::memset(f, 0, len);
  return true;
}

// The class `cls` (its record `c`) taken from the plan for a call, holding the variables of the
// plan's last binding when `kept`: stored into again when the arguments suit them, else emptied
// first, or bound from the plan; its leading locals made (locals_made); the generation replayed
// unless the class is a recursion's copy (`pushed`). Returns cls, or an error with the class
// given back. (The plan's entry may be taken by the funcs a declared dimension calls while
// binding: its serial and count are read first.)
TMR_LEVEL_STEP int bind_taken(CodeUnit* u, const CallPlan* plan, const char* label, ArgRec* args, int cls,
                              VarClass* c, bool kept, int flags, uint32_t caller_gen, bool due,
                              const LclFrameHead* pushed, uint64_t* tag, int* bound, int* run_at, int taken = 0) {
  const uint64_t serial = plan->serial;
  const int nparams = plan->nparams;
  int r = 0;
  bool same = false;
  if (kept) {
    r = nparams == 0 ? 2 : bind_kept(plan, args, cls, c, taken == 2);
    same = r == 2;
    if (r == 0) [[unlikely]] {
      r = lcl_empty(cls);
      kept = false;
    }
  }
  if (r >= 0 && nparams > 0 && !kept) {
    if (g_sum_work != 0) sum_work_flush();  // (the arguments' fields are read)
    r = cre_argsp(u, plan, label, args, cls);
  }
  if (r < 0) [[unlikely]] {
    pushed != nullptr ? lcl_pop(pushed, cls) : (void)plan_lcl_end(plan, cls, serial, -1);
    return r;
  }
  if (kept && plan->nlocals > 0 && locals_made(plan, c, nparams)) *run_at = plan->body;
  if (pushed == nullptr) {
    *tag = serial;
    *bound = nparams;
    replay_call_gen(plan, serial, c, flags, caller_gen, same, taken, &due);
  }
  return cls;
}

// make_local's commonest cases in one step: the class its plan holds taken
// idle with its last binding's variables and put in front of list L while
// the lists are as most calls find them (lcl_take, fr_dftl, entry_l_front),
// or taken again for a recursion from the level of its busy class (lcl_push,
// its caller's variables copied onto the frames' stack) while the lists
// are as that level's call left them and no argument reads a variable of
// the class or an alias (a by-reference parameter would see the deeper
// call's own; below a level that took it so, unchanged since, that push
// counted its names: plan_bound); then bound by bind_taken.
// 0: not at hand so, nothing done.
template <bool kPlanned>
TMR_LEVEL_STEP int frame_take(CodeUnit* u, const CallPlan* plan, int start, const char* label, int flags,
                              ArgRec* args, uint64_t* tag, int* bound, const LclFrameHead** pushed_at,
                              int* run_at) {
  if (!kPlanned && (plan == nullptr || plan->start != start || !g_exec_short || (flags & kRunDeclL) == 0))
    return 0;
  LclHeld& h = plan->held;
  const int nparams = plan->nparams;
  if ((args != nullptr ? nparams <= 0 : nparams != 0 || plan->sub_params) || h.c == nullptr ||
      (plan->subprog && u->loader != nullptr) || g_dft_lists[0][0] != kKindEntryL)
    return 0;
  const uint32_t caller_gen = symgen();
  if (h.busy && g_dft_lists[kKindL][0] == h.cls) {
    const ArgRec* a = args;  // (each record: one past the parameters fails the binding anyway)
    while (a != nullptr && a->mode != kArgEnd &&
           (a->mode != kArgByRef || (a->desc != nullptr && a->desc->cls != h.cls && a->desc->alias == 0)))
      ++a;
    if (a != nullptr && a->mode != kArgEnd) return 0;
    if (g_sum_work != 0) sum_work_flush();  // (the class's fields: the deeper level's now)
    const int cls = g_lcl_top != nullptr && g_lcl_top->changed == h.c->changed  // (a busy class is held)
                        ? lcl_push_again(&h) : lcl_push(&h, plan_bound(plan, h.cls, nparams));
    if (cls == 0) return 0;
    *pushed_at = g_lcl_top;
    return bind_taken(u, plan, label, args, cls, h.c, true, flags, caller_gen, false, g_lcl_top, tag, bound, run_at);
  }
  if (h.busy || (flags & kRunLFront) != 0) return 0;
  const bool known = plan->gen_from == (kFromTaken | uint64_t{static_cast<uint32_t>(flags)} << 32 | caller_gen);
  const int cls = lcl_take_front(&h, known);
  if (cls == 0) return 0;
  return bind_taken(u, plan, label, args, cls, h.c, true, flags, caller_gen, true, nullptr, tag, bound, run_at,
                    known && h.took == plan->gen_changed ? 2 : 1);
}

// The class L of the call, with its arguments bound. Returns its class
// number or an error (nothing left behind). *tag: the plan's serial when
// the arguments were bound from it (the class may then be set aside with
// their *bound variables), else left 0. *run_at: where the run starts, past
// the leading locals' declarations when the call made them (locals_made).
// (A recursion of the class it holds: frame_take.)
template <bool kPlanned>
TMR_LEVEL_STEP int make_local(CodeUnit* u, int start, const char* label, int flags,
                              ArgRec* args, const CallPlan* plan, uint64_t* tag, int* bound,
                              int* run_at) {
  const bool from_plan = kPlanned || (plan != nullptr && plan->start == start);
  // (The plan read the start's instruction when it was made.)
  bool subprog, sub_params;
  if (from_plan) {
    subprog = plan->subprog;
    sub_params = plan->sub_params;
  } else {
    bool valid = start >= 1 && start <= gc_len(&u->ins);  // else execute reports it
    const InstrRec* s = valid ? gtins(u, start) : nullptr;
    subprog = s != nullptr && s->opcode == kStSubprog;
    sub_params = subprog && s->op2 != 0;
  }
  if (args == nullptr && sub_params) return seterr(E_PARAMS, label);
  if (subprog && u->loader != nullptr) return seterr(E_NOLABEL, label);  // unit_result
  // Without the short ways (the oracle's run), or when the run declares
  // into class V (the plan's leading locals are the class L's), every call
  // binds into a new or emptied class: no class kept with its variables, no
  // replay. A subprogram without parameters is planned too when given no
  // arguments (its class kept empty, its generation replayed). (A kept call
  // runs only with the short ways on.)
  bool planned = (kPlanned || g_exec_short) && from_plan && (flags & kRunDeclL) != 0 &&
                 (args != nullptr ? plan->nparams > 0 : plan->nparams == 0);
  const uint32_t caller_gen = symgen();
  int kept = 0;
  bool due = false;  // (the lists' new generation, left to the binding: entry_l_front)
  // The class's record stays where it is while the class lives (its
  // arrays may grow and move, not the record).
  VarClass* lc = nullptr;
  const int cls = planned ? plan_lcl(plan, plan->serial, &kept, &lc)
                  : kPlanned || plan != nullptr
                      ? cre_lclkn(plan->lname, 0, nullptr, plan->frame_data, plan->frame_desc)
                      : cre_lcl(label);
  if (cls < 0) return cls;
  int r = 0;
  if ((flags & kRunLFront) != 0) {
    r = top_dftl(0, kKindEntryL);
    if (r >= 0) r = top_dftl(kKindL, cls);
  } else {
    // The caller's class L steps aside; the entry-L kind put in front of
    // list 0 after it gives the one new generation both changes need.
    r = fr_dftl(kKindL, cls);
    if (r >= 0) r = kept != 0 ? entry_l_front(&due) : top_dftl(0, kKindEntryL);
  }
  if (r >= 0 && planned)
    return bind_taken(u, plan, label, args, cls, lc, kept != 0, flags, caller_gen, due, nullptr, tag, bound, run_at);
  if (r >= 0 && args != nullptr) {  // (from the call's plan when it has one)
    if (g_sum_work != 0) sum_work_flush();  // (the arguments' fields are read)
    const bool by_plan = plan != nullptr && plan->start == start && plan->nparams >= 0;
    r = by_plan ? cre_argsp(u, plan, label, args, cls) : cre_args(u, start, label, args, cls);
  }
  if (r < 0) [[unlikely]] {
    planned ? (void)plan_lcl_end(plan, cls, plan->serial, -1) : (void)end_lcl(cls);
    return r;
  }
  return cls;
}

// One run of `u` from `start`; `decl`: the run's declaration class when
// the caller knows it (the class L it just put in front), else 0;
// `handlers`: false when the level's Onerrgo and Onintgo labels are known
// to be clear already; `walk`: the plan's record of its lean start (execute).
[[gnu::always_inline]] inline int run_once(CodeUnit* u, int start, int flags, int report,
                                           int decl, bool handlers = true, LeanWalk* walk = nullptr) {
  if (decl == 0) {
    decl = cur_dft((flags & kRunDeclL) != 0 ? kKindL : kKindV);
    if (decl < 0) return decl;
  }
  set_dcl_class(decl);
  // (The caller's run left no chain behind: a Chain stops its run.)
  if (g_chain_slot != nullptr) set_chain(nullptr);
  if (handlers) {
    ExecState& e = exec_state;
    e.onerr_lab[0] = 0;
    e.onerr_proc[0] = 0;
    e.onint_lab[0] = 0;
    e.onint_proc[0] = 0;
    g_level_busy &= static_cast<uint8_t>(~kLevHandler);
  }
  return walk != nullptr ? execute_walk(u, start, walk) : execute(u, start, report);
}

// prg_run once its start is known; `kept`: a kept call's records, given
// back once bound; `kPlanned`: the caller runs from its plan's own start (a
// kept call), taken as it is.
template <bool kPlanned>
[[gnu::always_inline]] inline int run_from(CodeUnit* u, const char* label, const CallPlan* plan,
                                           int start, int flags, ArgRec* args, int report,
                                           bool handlers = true, KeptArgs* kept = nullptr) {
  int saved_decl = dcl_class();
  int cls = 0;
  uint64_t tag = 0;
  int bound = -1;
  const LclFrameHead* pushed = nullptr;  // the copy of a recursion's caller
  bool held = false;  // the class is the plan's held one, taken idle (frame_take)
  int run_at = start;
  ++g_work_depth;  // (the Decimal slots its caller holds through it: lang/exec sum_work_drop)
  if ((flags & kRunNewL) != 0) {
    cls = frame_take<kPlanned>(u, plan, start, label, flags, args, &tag, &bound, &pushed, &run_at);
    held = cls > 0 && pushed == nullptr;
    if (cls == 0) cls = make_local<kPlanned>(u, start, label, flags, args, plan, &tag, &bound, &run_at);
    if (kept != nullptr && kept->keeper != nullptr) args_release(kept);
    if (cls < 0) {
      --g_work_depth;
      set_dcl_class(saved_decl);
      return cls;
    }
  }
  // (A new class L is the front of list L now.) Of what the run left in
  // working form (execute), its fields are dropped unwritten (a chained
  // run reads them), the rest written back.
  int r = run_once(u, run_at, flags, report, (flags & kRunDeclL) != 0 ? cls : 0, handlers,
                   kPlanned ? &plan->walk : nullptr);
  if (g_sum_work != 0 && sum_work_due(g_work_depth - (u->loader != nullptr && u->loader != g_func_work.want))) {
    const VarClass* c = g_chain_slot != nullptr ? nullptr : pushed != nullptr ? pushed->shape->c : cls_get(cls);
    const uint8_t* at = c != nullptr ? c->data : nullptr;
    // (a kept call's run, a Call's or a func step's, hands the others to its caller, who reads
    // them through their slots next; a func's the evaluator called writes back its caller's too;
    // a run of another unit, given no records, writes them back: that unit may go after it)
    const bool through = u->loader == nullptr || u->loader == g_func_work.want;
    sum_work_drop(at, at != nullptr ? at + c->data_cap : nullptr, g_work_depth - !through,
                  kept != nullptr && c != nullptr && through);
  }
  --g_work_depth;
  if (g_chain_slot != nullptr) [[unlikely]] {  // (a Chain ended the run)
    while (r == 0 && g_chain_slot != nullptr) {
      CodeUnit* c = g_chain_slot;
      g_chain_slot = nullptr;  // the run holds the chain's use now
      r = run_once(c, c->entry, flags, report, 0);
      if (g_sum_work != 0) sum_work_flush();
      rls_prg(c);
    }
    if (g_chain_slot != nullptr) set_chain(nullptr);
  }
  if (pushed != nullptr) {
    lcl_pop(pushed, cls);
  } else if (held) {
    plan_held_end(plan, cls, tag, bound);
  } else if (cls > 0) {
    tag != 0 ? plan_lcl_end(plan, cls, tag, bound) : end_lclk(cls, 0, bound);
  }
  set_dcl_class(saved_decl);
  return r;
}

// The run of a kept call, whose caller holds a use of u; `handlers` as for
// run_once; `kept` as for run_from.
[[gnu::always_inline]] inline int run_kept(CodeUnit* u, const CallPlan* plan, const char* label,
                                           ArgRec* args, TypedValue* result, bool handlers = true,
                                           KeptArgs* kept = nullptr) {
  auto* previous = static_cast<TypedValue*>(u->loader);
  u->loader = result;
  int r = run_from<true>(u, label, plan, plan->start, kRunDeclL | kRunNewL, args, 0, handlers, kept);
  u->loader = previous;
  return r;
}

}  // namespace tmr
