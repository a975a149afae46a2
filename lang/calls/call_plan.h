// call_plan.h - what a call needs of its callee, found once per loaded unit
// and label: the label's instruction and the parameters with their
// declarations (`call_plan`, `plan_params`).
//
//   call_plan(U, label)
//     cache entry of (U, its zone, its pools, label)?  -> the plan
//     else: start = the label found by name (or U's entry)
//           parameters walked once (plan_params)    -> kept, the plan
//
// A call then binds its arguments from the plan (cre_argsp) instead of
// walking the parameter and declaration nodes by name each time.
//
// NOTES
// - An entry is valid for one unit as loaded: it keeps the unit's zone
//   handle (a freed zone's handle is never handed out again until the
//   generation count wraps) and the buffers and counts of the pools it
//   read, so a unit freed, reloaded or grown afterwards misses.
// - A missing label is not kept: each call looks it up again and fails
//   the same way.
// - A dimension a declaration gives is evaluated by each call, as before:
//   the plan only says that the declaration has one. That evaluation may
//   call funcs, whose plans may take the entry of the plan being bound:
//   such a binding works from a copy.
#pragma once

#include <cstdint>

#include "core/units/units.h"
#include "lang/vars/vars.h"

namespace tmr {

// What tells a loaded unit as it was when something was taken from it: its
// address, zone handle, entry and the buffers and counts of the pools
// (instructions, nodes, identifiers, labels, variable references). A unit
// freed, reloaded or grown gives another stamp.
struct UnitStamp {
  const CodeUnit* u;
  ZoneHandle zone;
  int32_t entry;
  const void* bufs[5];
  int32_t counts[5];
};

// (Inline: every call checks one or two stamps.)
inline UnitStamp unit_stamp(const CodeUnit* u) {
  return UnitStamp{u,
                   u->zone,
                   u->entry,
                   {u->ins.buf, u->exp.buf, u->ide.buf, u->lab.buf, u->cid.buf},
                   {u->ins.count, u->exp.count, u->ide.count, u->lab.count, u->cid.count}};
}

// Whether `s` was taken from `u` as it is now (unit_stamp compared field by
// field, without making one).
inline bool stamp_is(const UnitStamp& s, const CodeUnit* u) {
  return s.u == u && s.zone == u->zone && s.entry == u->entry && s.bufs[0] == u->ins.buf &&
         s.bufs[1] == u->exp.buf && s.bufs[2] == u->ide.buf && s.bufs[3] == u->lab.buf &&
         s.bufs[4] == u->cid.buf && s.counts[0] == u->ins.count && s.counts[1] == u->exp.count &&
         s.counts[2] == u->ide.count && s.counts[3] == u->lab.count &&
         s.counts[4] == u->cid.count;
}

inline bool same_stamp(const UnitStamp& a, const UnitStamp& b) {
  if (a.u != b.u || a.zone != b.zone || a.entry != b.entry) return false;
  for (int k = 0; k < 5; ++k) {
    if (a.bufs[k] != b.bufs[k] || a.counts[k] != b.counts[k]) return false;
  }
  return true;
}

// Parameters a plan holds at most; a subprogram with more binds by walking
// its nodes at each call.
constexpr int kPlanParams = 24;

struct ParamPlan {
  const char* name;  // the parameter's identifier, in the unit's pool
  char key[kVarNameLen + 1];  // that name as a variable holds it (cut to
                              // kVarNameLen characters, zeros after its end)
  int32_t decl;      // its declaration's variable node, 0 when undeclared
  int32_t type;      // the declaration's type and kind (102..104)
  int32_t kind;
  bool dims;         // the declaration gives dimensions
  int16_t rank;      // place of its name among the parameters' names in a
                     // class's order (where a class holding exactly the
                     // parameters has it)
};

struct CallPlan {
  uint64_t serial;  // new for each plan made (tags the classes L its
                    // bindings filled, var_class.h end_lclk)
  int32_t start;    // instruction the call starts at
  int32_t nparams;  // -1: the start is no subprogram with planned parameters
  bool subprog;     // the start is a Subprog instruction
  bool sub_params;  // ... naming parameters (its op2)
  bool any_dims;    // a parameter's declaration gives dimensions
  char lname[kVarNameLen + 1];  // the class L's name: the label as a class
                                // holds it (cut, zeros after its end)
  ParamPlan params[kPlanParams];
  // The last binding from this plan (subprog_run.cpp make_local): the
  // class L it filled and that class's number, the run's flags, the
  // caller's generation before the call and the one the callee started in.
  mutable const VarClass* gen_cls;
  mutable int32_t gen_slot;
  mutable int32_t gen_flags;
  mutable uint32_t gen_caller;
  mutable uint32_t gen_callee;
};

// The plan of a call of `label` ("" for the entry) in `u`. Returns the
// cached plan, or null when the label is missing (nothing is kept; the
// caller looks it up by name and reports the error itself).
const CallPlan* call_plan(CodeUnit* u, const char* label);

// What a caller that calls the same label again and again (a Call
// instruction, call_site.h) keeps of the plan its last call took: tried
// before the plan of the last call made anywhere (another label may have
// been called in between), and, while the entry still holds that plan, a
// label read at the same address as then (`at`, in the caller's pool,
// which the caller keeps as it is) needs no compare of the characters.
// Zeroed: nothing kept.
struct PlanHint {
  const void* slot;
  uint64_t serial;
  const char* at;
};

// The next call_plan tries `hint`'s plan first, then leaves in it the plan
// it took (null: none). Only the next call_plan reads it. `label_kept`:
// the label that call_plan gets lies where the caller keeps it as it is
// for as long as it keeps the hint (else its address says nothing).
void call_plan_hint(PlanHint* hint, bool label_kept);

// The plan `hint` names while its entry still holds it for unit `u`, else
// null. Only for a hint taken while u was as it is now (the caller's own
// unit under the caller's stamp, or a process under the cache's memo):
// the plan was made for u as it is.
const CallPlan* hint_plan(const PlanHint& hint, const CodeUnit* u);

// Fills plan->params and plan->nparams for the subprogram that starts at
// plan->start. Returns 0; nparams stays -1 when the start is not a
// Subprog, Storpro or Funprog with parameters, when it has more than
// kPlanParams, or when a node list is damaged (the general binding then
// reports it).
int plan_params(CodeUnit* u, CallPlan* plan);

// Binds arguments as cre_args does, from a plan whose nparams is 0 or
// more. Same results and errors as cre_args.
int cre_argsp(CodeUnit* u, const CallPlan* plan, const char* label, ArgRec* args, int cls);

// Binds the arguments into a class L kept with the variables of an earlier
// binding under the same plan (cre_lclk): when every parameter would be
// declared exactly as that class's variable of its name is (no dimension
// given by a declaration, no reference passed by value, scalars and
// ranges of one dimension), stores each value or binds each alias again
// as cre_argsp would after declaring them. Returns 1 when bound, 2 when
// bound with every alias entry as the last binding left it (same target,
// same range), 0 when not applicable (nothing changed: the caller empties
// the class and runs cre_argsp), or the first store's error. `c` is
// cls_get(cls), read by the caller.
int cre_argsk(const CallPlan* plan, ArgRec* args, int cls, VarClass* c);

// Empties the cache (tests).
void call_plan_reset();

}  // namespace tmr
