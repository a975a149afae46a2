// subprog_run.cpp - running a unit in a call level (`prg_run`), a whole
// process (`run_prg`), the chain slot and the per-call result object.
//
// NOTES
// - A chained process holds the use its Chain took until its run ends;
//   then the use is given back, so that the process can be evicted later.
// - The class L lives in a zone of its own; ending the class frees it, or
//   sets it aside for the next call (end_lcl).
#include "core/mem/mem.h"
#include "lang/exec/exec.h"
#include "lang/calls/call_plan.h"
#include "lang/calls/label_call.h"
#include "lang/calls/process_cache.h"
#include "lang/calls/process_loader.h"
#include "lang/calls/subprog.h"
#include "lang/calls/subprog_run.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

int (*g_commit)(int silent) = nullptr;

}  // namespace

int prg_run(CodeUnit* u, const char* label, int flags, ArgRec* args, int report) {
  if (args != nullptr && (flags & kRunNewL) == 0) return seterr(E_INVALID, "prg_run");
  if (u == nullptr) return 0;
  if (label == nullptr) label = "";
  const CallPlan* plan = call_plan(u, label);
  int start = plan != nullptr ? plan->start : find_start(u, label);
  if (start <= 0 && label[0] != '\0') return seterr(E_NOLABEL, label);
  return run_from<false>(u, label, plan, start, flags, args, report);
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
  CodeUnit* old = g_chain_slot;
  g_chain_slot = u;
  if (old != nullptr && old != u) rls_prg(old);
}

CodeUnit* chain_unit() { return g_chain_slot; }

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
