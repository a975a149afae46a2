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
// - An entry is valid for one unit as loaded (UnitStamp, below).
// - A missing label is not kept: each call looks it up again and fails
//   the same way.
// - A dimension a declaration gives is evaluated by each call, as before:
//   the plan only says that the declaration has one. That evaluation may
//   call funcs, whose plans may take the entry of the plan being bound:
//   such a binding works from a copy.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/units/units.h"
#include "lang/calls/label_call_level.h"
#include "lang/calls/subprog.h"
#include "lang/exec/exec.h"
#include "lang/vars/vars.h"

namespace tmr {

// What tells a loaded unit as it was when something was taken from it: its
// address, its ident (core/units: given anew at each load or build) and
// the units' pool moves number (a pool of a unit that grew or lost its
// buffer since takes a new one), and its entry. A unit freed, reloaded or
// grown past its pools' room gives another stamp.
struct UnitStamp {
  const CodeUnit* u;
  uint32_t ident;
  uint32_t moves;
  int32_t entry;
};

// (Inline: every call checks one or two stamps.)
inline UnitStamp unit_stamp(const CodeUnit* u) {
  return UnitStamp{u, u->ident, unit_moves(), u->entry};
}

// Whether `s` was taken from `u` as it is now (a unit without ident, not
// set up by ini_ctx, is never the same).
inline bool stamp_is(const UnitStamp& s, const CodeUnit* u) {
  return s.u == u && s.ident == u->ident && s.moves == unit_moves() && s.entry == u->entry &&
         s.ident != 0;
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
  uint8_t dims;      // the declaration gives dimensions (1: one left to the argument, `a()`)
  int16_t rank;      // place of its name among the parameters' and the
                     // leading locals' names in a class's order (where a
                     // class holding exactly those has it)
};

// Local variables a plan keeps in its class L from one call to the next
// at most (those of the Local declarations that start the body).
constexpr int kPlanLocals = 16;

// A leading local variable (plan_params): its name as a variable holds it
// and its place among the class's names.
struct LocalPlan {
  char key[kVarNameLen + 1];
  int16_t rank;
  uint16_t type;     // as its declaration declares it: storage type,
  uint16_t sizecode; // size code, one element,
  int32_t ndims;     // dimensions (0: a scalar), their sizes and lower
  int32_t sizes[kVarMaxDims];  // bounds
  int16_t lowers[kVarMaxDims];
  int32_t size;      // bytes of its field, every element
};

// What the binding of a kept class L (cre_argsk, subprog_args.cpp) found
// for one parameter: its kept variable and how the binding fills it.
struct KeptParam {
  VarDesc* d;
  int32_t code;        // the size code the value or the range gives
  uint16_t vtype;      // by value: the value's type
  uint8_t pnd;         // dimensions of a reference's range (0 or 1)
  uint16_t kind;       // the parameter's kind and type
  uint16_t type;
  bool by_ref;
  bool stored;         // the value (of the variable's own type) or the
                       // copy went straight into the field
  const VarClass* src_cls;  // by reference, stored: the class whose data
                       // area holds the argument's field (its array's for
                       // an element), found for a kept call's records (0: none)
  int32_t size;        // ... the bytes of an element (a text's: lcl_text)
};

// The last binding into the class a plan holds (`bind`), recorded at the
// class's `changed` stamp (`at`, unique to the class), when bind_quick can make it
// again: of at most kBindMemoParams parameters, each an alias, a Value
// taking a whole Integer or Decimal from a class found (src_cls) or a
// value stored straight, from a kept call's records (call_site.h), or
// from any records when it stores values alone. Valid while the class's
// variables and aliases are as it left them (its stamp still `at`, and
// its `kept_tag` equal to it, var_class.h, set only by the binding),
// the records are the same, of the same filling (their references as it
// found them), or, for values alone, each a value and no more, and each
// value of the type recorded (bind_quick).
constexpr int kBindMemoParams = 8;
// In CallPlan::gen_from: that call took its class by frame_take's one step and bound it by `bind`.
constexpr uint64_t kFromTaken = uint64_t{1} << 63;

struct BindMemo {
  uint64_t at;      // the class's `changed` stamp it left (0: none)
  int32_t n;
  uint32_t shape;   // the kept call's filling of the records
  const ArgRec* args;  // ... and that call's records (null: values alone)
  KeptParam steps[kBindMemoParams];
};

// What a call sets aside for its caller for the time of the call
// (label_call_run.h). The caller's event block is copied only when it holds
// a binding, into a block made for the call and freed after it: most
// calls are made from levels that bound nothing, and their callee starts
// from the same cleared block, so a level's record holds no block.
struct CallSave {
  LevelSave level;
  EventBlock* events = nullptr;
};

struct CallPlan {
  uint64_t serial;  // new for each plan made (tags the classes L its
                    // bindings filled, var_class.h end_lclk)
  const CodeUnit* unit;  // the unit it was made for
  int32_t start;    // instruction the call starts at
  int32_t nparams;  // -1: the start is no subprogram with planned parameters
  bool subprog;     // the start is a Subprog instruction
  bool sub_params;  // ... naming parameters (its op2)
  bool any_dims;    // a parameter's declaration gives dimensions
  char lname[kVarNameLen + 1];  // the class L's name: the label as a class
                                // holds it (cut, zeros after its end)
  ParamPlan params[kPlanParams];
  // The variables that the Local declarations starting the body declare
  // (plain names, none a parameter's: plain_locals, lang/exec): a class L
  // that holds them besides the parameters when its call ends is kept
  // with them (plan_bound), so that the next call's declarations only
  // clear them, and its callee's references resolved in the generation
  // the binding gives hold again.
  int32_t nlocals;
  LocalPlan locals[kPlanLocals];
  // The first instruction after those declarations (0: none): a call
  // whose class L holds the locals with their declared shapes clears
  // them and starts its run there (make_local).
  int32_t body;
  // The class whose leading locals locals_shaped last found end to end,
  // `clear_len` bytes of its data from `clear_at` (null: none).
  mutable const VarClass* clear_cls;
  mutable int32_t clear_at, clear_len;
  // The room the parameters and those locals take in a class L (data
  // bytes, descriptors): a class made for a call has it from the start,
  // so that it is kept with them (cre_lclkn).
  mutable int32_t frame_data;
  mutable int32_t frame_desc;
  // The last binding from this plan (subprog_run.h make_local): the class
  // L's `changed` stamp as it left it (0: none), the run's flags with the
  // caller's generation before the call (kFromTaken), and the callee's.
  mutable uint64_t gen_changed;
  mutable uint64_t gen_from;
  mutable uint32_t gen_callee;
  // The class L its bindings fill, held from one call to the next in its
  // table entry (lang/vars LclHeld): taken by a call bound from the plan,
  // given back at its end; a recursion's deeper calls make their own.
  // Dropped when the entry is given to another plan.
  mutable LclHeld held;
  // The last binding into the held class (`at` 0: none).
  mutable BindMemo bind;
  // The record of a call's level while no call uses it (its lists' mark
  // closed; a recursion's deeper levels take theirs on the frames' stack):
  // the entry's, whatever plan it holds (an entry never moves), its words
  // for blocks null between calls, as a new record's (new_save).
  mutable CallSave save;
  mutable LeanWalk walk;  // the lean start of its runs (execute_walk)
};

// The plan of a call of `label` ("" for the entry) in `u`. Returns the
// cached plan, or null when the label is missing (nothing is kept; the
// caller looks it up by name and reports the error itself).
const CallPlan* call_plan(CodeUnit* u, const char* label);

// The start of a call of `label`: the entry, or the label found by name; 0 when missing.
int find_start(CodeUnit* u, const char* label);

// What a caller that calls the same label again and again (a Call
// instruction, call_site.h) keeps of the plan its last call took: tried
// before the hash, and, while the entry still holds that plan, a label
// read at the same address as then (`at`, in the caller's pool, which the
// caller keeps as it is) needs no compare of the characters.
// Zeroed: nothing kept.
struct PlanHint {
  const void* slot;
  const CallPlan* plan;  // the plan in that entry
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
// the plan was made for u as it is. (Inline: every kept call asks.)
inline const CallPlan* hint_plan(const PlanHint& hint, const CodeUnit* u) {
  const CallPlan* p = hint.plan;
  return p != nullptr && p->serial == hint.serial && p->unit == u ? p : nullptr;
}

// Fills plan->params and plan->nparams for the subprogram that starts at
// plan->start. Returns 0; nparams stays -1 when the start is not a
// Subprog, Storpro or Funprog with parameters, when it has more than
// kPlanParams, or when a node list is damaged (the general binding then
// reports it).
int plan_params(CodeUnit* u, CallPlan* plan);

// Whether class c holds each of the plan's leading locals at its place
// with the shape its declaration gives it (desc_fits); the plan notes c
// when their fields lie end to end (clear_cls), else none.
bool locals_shaped(const CallPlan* plan, const VarClass* c);

// Binds arguments as cre_args does, from a plan whose nparams is 0 or
// more. Same results and errors as cre_args.
int cre_argsp(CodeUnit* u, const CallPlan* plan, const char* label, ArgRec* args, int cls);

// Binds the arguments into a class L kept with the variables of an earlier
// binding under the same plan (cre_lclk): when every parameter would be
// declared exactly as that class's variable of its name is (no dimension
// given by a declaration but one left to the range, scalars and ranges of
// one dimension), stores each value or binds each alias again
// as cre_argsp would after declaring them, and records the binding for
// bind_quick when it can make it again. Returns 1 when bound, 2 when
// bound with every alias entry as the last binding left it (same target,
// same range), 0 when not applicable (nothing changed: the caller empties
// the class and runs cre_argsp), or the first store's error. `c` is
// cls_get(cls), read by the caller.
int cre_argsk(const CallPlan* plan, ArgRec* args, int cls, VarClass* c);

// The binding of a class unchanged since its recorded binding `m`, with the
// records that binding was made with, their references as it found them,
// or with records of values alone as many as m's: each alias bound
// again, each copy (a whole variable or an element) made from the class
// found holding it, each value stored into its field. Nothing of the
// class's variables or aliases changes: its stamps and the record stay as
// they are. False at the first record for a value that holds no value of
// the type m recorded (a value stored straight goes into a field of that
// type), and for values alone when more records follow: the fields before
// it hold their values, the binding is then made again by cre_argsk
// (which stores every one) or into the class emptied.
[[gnu::always_inline]] inline bool bind_quick(const BindMemo& m, ArgRec* args, VarClass* c) {
  for (int k = 0; k < m.n; ++k) {
    const KeptParam& p = m.steps[k];
    ArgRec* a = &args[k];
    if (!p.by_ref) {
      if (a->mode != kArgByValue || a->value.type != p.vtype) return false;
      if (p.vtype == VT_INT) {
        wire_put32(c->data + p.d->offset, a->value.integer);
      } else {
        dcbraw(&a->value.decimal, c->data + p.d->offset);
      }
    } else if (p.kind != kParValue) {
      vref_again(p.d, c, a->desc, a->first[0]);  // (the alias's own field is never read)
    } else {
      // (a whole variable's record starts at its lower bound; an Integer's field copied as
      // it is, a Decimal's from its slot while held, else as it is: lang/exec work_copy)
      uint8_t* f = c->data + p.d->offset;
      const uint8_t* s = p.src_cls->data + a->desc->offset + (a->first[0] - a->desc->lower) * p.size;
      p.type == VT_TEXT16 ? lcl_text(f, s, p.size)
      : p.size == 4       ? (void)std::memcpy(f, s, 4) : work_copy(f, c->zone, s);
    }
  }
  return m.args != nullptr || args[m.n].mode == kArgEnd;
}

// The class L of a call bound from `plan` under its serial `tag`: the
// class the plan holds when idle, else one made by cre_lclkn (held by the
// plan from then on when it holds none, with no binding recorded). *kept
// as cre_lclk gives it; *c the class's record (null when not valid).
[[gnu::always_inline]] inline int plan_lcl(const CallPlan* plan, uint64_t tag, int* kept,
                                           VarClass** c) {
  int cls = lcl_take(&plan->held, kept);
  if (cls != 0) {
    *c = plan->held.c;
    return cls;
  }
  cls = cre_lclkn(plan->lname, tag, kept, plan->frame_data, plan->frame_desc);
  if (cls > 0 && plan->held.c == nullptr) {
    lcl_hold(&plan->held, cls);
    plan->bind.at = 0;
  }
  *c = cls_get(cls);
  return cls;
}

// The variables class cls of a call bound from `plan` with `bound`
// parameters holds to be kept with: the parameters and the plan's leading
// locals when it holds those at their names' places (the next binding
// checks the parameters' shapes, the declarations the locals'; what it
// holds past them is taken out or emptied), else the parameters alone.
[[gnu::always_inline]] inline int plan_bound(const CallPlan* plan, int cls, int bound) {
  const int n = plan->nlocals;
  if (n == 0 || bound < 0) return bound;
  const VarClass* c = cls_get(cls);
  if (c == nullptr || c->count < bound + n) return bound;
  for (int k = 0; k < n; ++k) {
    const LocalPlan& l = plan->locals[k];
    if (!vname_same(c->desc[l.rank].name, l.key)) return bound;
  }
  for (int k = 0; k < bound; ++k) {
    const ParamPlan& p = plan->params[k];
    if (!vname_same(c->desc[p.rank].name, p.key)) return bound;
  }
  return bound + n;
}

// Ends class `cls` made by plan_lcl for a call bound under `tag` with
// `bound` parameters (-1: the binding failed): given back to the plan that
// holds it (the plan's entry may have gone to another plan since: its
// serial tells), else end_lclk; kept with the leading locals too while the
// plan is the call's (plan_bound), with nothing compared again while its
// `changed` stamp is the one it was taken with (lang/vars LclHeld::took).
// While the held class's locals are as found at its stamp (`shaped`,
// locals_made), it holds them and the parameters as plan_bound found them
// when it was kept.
TMR_LEVEL_STEP int plan_lcl_end(const CallPlan* plan, int cls, uint64_t tag, int bound) {
  LclHeld& h = plan->held;
  if (plan->serial != tag) return end_lclk(cls, tag, bound);
  if (h.busy && h.cls == cls) {  // (a busy class is held)
    const int zi = lcl_in_entry(&h, cls);
    if (lcl_give_same(&h, zi, bound)) [[likely]] return 0;
    // (Locals declared after the leading ones taken out first, the next class given room for them)
    if (zi != 0 && bound >= 0 && h.c->count > bound + plan->nlocals) {
      plan->frame_desc = std::max<int32_t>(plan->frame_desc, h.c->count);
      lcl_undo(cls, h.c, bound + plan->nlocals);
      if (lcl_give_same(&h, zi, bound)) return 0;
    }
    if (zi != 0 && h.c->data_used > plan->frame_data) plan->frame_data = h.c->data_used;  // (for the next class)
    const bool same = plan->nlocals > 0 && bound >= 0 && zi != 0 && h.c->shaped == h.c->changed;
    return lcl_give_in(&h, cls, same ? bound + plan->nlocals : plan_bound(plan, cls, bound), zi);
  }
  return end_lclk(cls, tag, plan_bound(plan, cls, bound));
}

// plan_lcl_end of the class a call took idle from the plan's held one (frame_take): given back
// idle in one step while the plan is still the call's, the class's zone lives (kept while its
// call runs, the class stays in its entry) and its stamp is the one it was taken with.
TMR_LEVEL_STEP int plan_held_end(const CallPlan* plan, int cls, uint64_t tag, int bound) {
  LclHeld& h = plan->held;
  if (plan->serial == tag && lcl_give_same(&h, tmg_live(h.zone), bound)) [[likely]] return 0;
  return plan_lcl_end(plan, cls, tag, bound);
}

}  // namespace tmr
