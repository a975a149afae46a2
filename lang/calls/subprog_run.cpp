// subprog_run.cpp - running a unit in a call level (`prg_run`), a whole
// process (`run_prg`), the chain slot and the per-call result object.
//
// NOTES
// - A chained process holds the use its Chain took until its run ends;
//   then the use is given back, so that the process can be evicted later.
// - The class L lives in a zone of its own; ending the class frees it, or
//   sets it aside for the next call (end_lcl).
#include <cstring>
#include <memory>
#include <new>

#include "core/mem/mem.h"
#include "lang/exec/exec.h"
#include "lang/calls/call_plan.h"
#include "lang/calls/label_call.h"
#include "lang/calls/process_cache.h"
#include "lang/calls/process_loader.h"
#include "lang/calls/subprog.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

CodeUnit* g_chain = nullptr;
int (*g_commit)(int silent) = nullptr;

// The start index of a run: the entry, or the label found by name.
int start_of(CodeUnit* u, const char* label) {
  if (label[0] == '\0') return u->entry;
  int ide = fndide(u, label);
  int start = ide > 0 ? fnd_lab(u, ide, 1) : 0;
  return start > 0 ? start : seterr(E_NOLABEL, label);
}

// The arguments bound from the call's plan when it has one.
int bind_args(CodeUnit* u, int start, const char* label, ArgRec* args, int cls,
              const CallPlan* plan) {
  if (plan != nullptr && plan->start == start && plan->nparams >= 0)
    return cre_argsp(u, plan, label, args, cls);
  return cre_args(u, start, label, args, cls);
}

// A call whose class L was bound again exactly as the last binding from
// its plan left it (the same class under the same number, the same alias
// entries, the same default lists' steps), from the caller's same
// generation, starts the callee in the generation that binding gave: what
// the callee's references resolved then holds again. Every binding from
// the plan is recorded for the next. (The plan's entry may have been
// taken meanwhile: `serial` tells.)
void replay_gen(const CallPlan* plan, uint64_t serial, int cls, const VarClass* c, int flags,
                uint32_t caller_gen, bool same) {
  if (plan->serial != serial) return;
  if (same && c != nullptr && plan->gen_cls == c && plan->gen_slot == cls &&
      plan->gen_flags == flags && plan->gen_caller == caller_gen)
    symgen_back(plan->gen_callee, caller_gen);
  plan->gen_cls = c;
  plan->gen_slot = cls;
  plan->gen_flags = flags;
  plan->gen_caller = caller_gen;
  plan->gen_callee = symgen();
}

// Step 3: the class L of the call, with its arguments bound. Returns its
// class number or an error (nothing left behind). *tag: the plan's serial
// when the arguments were bound from it (the class may then be set aside
// with their *bound variables), else 0. (The plan itself may be replaced
// by the calls the run makes: its serial and count are taken now.)
[[gnu::always_inline]] inline int make_local(CodeUnit* u, int start, const char* label, int flags, ArgRec* args,
               const CallPlan* plan, uint64_t* tag, int* bound) {
  *tag = 0;
  *bound = -1;
  // (The plan read the start's instruction when it was made.)
  bool subprog, sub_params;
  if (plan != nullptr && plan->start == start) {
    subprog = plan->subprog;
    sub_params = plan->sub_params;
  } else {
    bool valid = start >= 1 && start <= gc_len(&u->ins);  // else execute reports it
    const InstrRec* s = valid ? gtins(u, start) : nullptr;
    subprog = s != nullptr && s->opcode == kStSubprog;
    sub_params = subprog && s->op2 != 0;
  }
  if (args == nullptr && sub_params) return seterr(E_PARAMS, label);
  if (subprog && unit_result(u) != nullptr) return seterr(E_NOLABEL, label);
  // Without the short ways (the oracle's run) every call binds into a
  // new or emptied class: no class kept with its variables, no replay.
  // A subprogram without parameters is planned too when given no
  // arguments (its class kept empty, its generation replayed).
  bool planned = g_exec_short && plan != nullptr && plan->start == start &&
                 (args != nullptr ? plan->nparams > 0 : plan->nparams == 0);
  // The plan's entry may be taken by the funcs a declared dimension calls
  // while binding: its serial and count are read now.
  uint64_t serial = planned ? plan->serial : 0;
  int nparams = planned ? plan->nparams : -1;
  uint32_t caller_gen = symgen();
  int kept = 0;
  // The plan holds the label as the class's name is held (no copy to cut
  // and pad it), whether or not it binds.
  int cls = plan != nullptr ? cre_lclkn(plan->lname, serial, planned ? &kept : nullptr)
                            : cre_lcl(label);
  if (cls < 0) return cls;
  // The class's record stays where it is while the class lives (its
  // arrays may grow and move, not the record).
  VarClass* lc = cls_get(cls);
  int r;
  if ((flags & kRunLFront) != 0) {
    r = top_dftl(0, kKindEntryL);
    if (r >= 0) r = top_dftl(kKindL, cls);
  } else {
    // The caller's class L steps aside; the entry-L kind put in front of
    // list 0 after it gives the one new generation both changes need.
    r = fr_dftl(kKindL, cls);
    if (r >= 0) r = top_dftl(0, kKindEntryL);
  }
  bool same = false;
  if (r >= 0 && kept != 0) {
    // The class holds the variables of this plan's last binding: stored
    // into again when the arguments suit them, else emptied first (a
    // class of no parameters holds nothing, as the last call left it).
    r = nparams == 0 ? 2 : cre_argsk(plan, args, cls, lc);
    same = r == 2;
    if (r == 0) {
      r = lcl_empty(cls);
      kept = 0;
    }
  }
  if (r >= 0 && args != nullptr && kept == 0) r = bind_args(u, start, label, args, cls, plan);
  if (r < 0) {
    end_lcl(cls);
    return r;
  }
  if (planned) {
    *tag = serial;
    *bound = nparams;
    replay_gen(plan, serial, cls, lc, flags, caller_gen, same);
  }
  return cls;
}

// Step 4: one run of `u` from `start`.
[[gnu::always_inline]] inline int run_once(CodeUnit* u, int start, int flags, int report) {
  int decl = cur_dft((flags & kRunDeclL) != 0 ? kKindL : kKindV);
  if (decl < 0) return decl;
  set_dcl_class(decl);
  set_chain(nullptr);
  exec_state.onerr_lab[0] = 0;
  exec_state.onerr_proc[0] = 0;
  exec_state.onint_lab[0] = 0;
  exec_state.onint_proc[0] = 0;
  return execute(u, start, report);
}

// prg_run once its start is known.
[[gnu::always_inline]] inline int run_from(CodeUnit* u, const char* label, const CallPlan* plan, int start, int flags,
             ArgRec* args, int report) {
  int saved_decl = dcl_class();
  int cls = 0;
  uint64_t tag = 0;
  int bound = -1;
  if ((flags & kRunNewL) != 0) {
    cls = make_local(u, start, label, flags, args, plan, &tag, &bound);
    if (cls < 0) {
      set_dcl_class(saved_decl);
      return cls;
    }
  }
  int r = run_once(u, start, flags, report);
  while (r == 0 && g_chain != nullptr) {
    CodeUnit* c = g_chain;
    g_chain = nullptr;  // the run holds the chain's use now
    r = run_once(c, c->entry, flags, report);
    rls_prg(c);
  }
  set_chain(nullptr);
  if (cls > 0) end_lclk(cls, tag, bound);
  set_dcl_class(saved_decl);
  return r;
}

}  // namespace

int prg_run(CodeUnit* u, const char* label, int flags, ArgRec* args, int report) {
  if (args != nullptr && (flags & kRunNewL) == 0) return seterr(E_INVALID, "prg_run");
  if (u == nullptr) return 0;
  if (label == nullptr) label = "";
  const CallPlan* plan = call_plan(u, label);
  int start = plan != nullptr ? plan->start : start_of(u, label);
  if (start < 0) return start;
  return run_from(u, label, plan, start, flags, args, report);
}

int prg_runk(CodeUnit* u, const CallPlan* plan, const char* label, ArgRec* args,
             TypedValue* result, bool use) {
  if (use) {
    int r = use_prg(u);
    if (r < 0) return r;
  }
  auto* previous = static_cast<TypedValue*>(u->loader);
  u->loader = result;
  int r = run_from(u, label, plan, plan->start, kRunDeclL | kRunNewL, args, 0);
  u->loader = previous;
  if (use) rls_prg(u);
  return r;
}

int run_prg(const char* name, int silent) {
  CodeUnit* u = nullptr;
  int r = prg_load(name, &u);
  if (r < 0) return r;
  LevelSave save;
  r = sv_lev(&save);
  if (r < 0) {
    rls_prg(u);
    return r;
  }
  r = prg_run(u, "", kRunNewL, nullptr, 1);
  rs_lev(&save);
  const ExecTables& t = exec_tables();
  if (t.trs_open != nullptr && t.trs_open() != 0 && g_commit != nullptr) {
    int c = g_commit(silent);
    if (r >= 0 && c < 0) r = c;
  }
  rls_prg(u);
  return r;
}

void set_run_commit(int (*commit)(int silent)) { g_commit = commit; }

void set_chain(CodeUnit* u) {
  CodeUnit* old = g_chain;
  g_chain = u;
  if (old != nullptr && old != u) rls_prg(old);
}

CodeUnit* chain_unit() { return g_chain; }

TypedValue* unit_result(const CodeUnit* u) {
  return u != nullptr ? static_cast<TypedValue*>(u->loader) : nullptr;
}

TypedValue* set_unit_result(CodeUnit* u, TypedValue* result) {
  if (u == nullptr) return nullptr;
  auto* previous = static_cast<TypedValue*>(u->loader);
  u->loader = result;
  return previous;
}

}  // namespace tmr
