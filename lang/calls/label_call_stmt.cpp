// label_call_stmt.cpp - the Call and Vbcall statements and the evaluation
// of a call's arguments (`ev_argsf`).
//
// NOTES
// - The argument list comes from a loaded unit: it is walked at most as
//   many steps as there are nodes, and each node number is checked, so a
//   damaged list fails with error 26 named by the statement.
#include <bit>
#include <cstring>

#include "core/mem/mem.h"
#include "lang/exec/assign.h"
#include "lang/exec/exec.h"
#include "lang/eval/eval.h"
#include "lang/parse/parse.h"
#include "lang/calls/call_site.h"
#include "lang/calls/label_call.h"
#include "lang/calls/label_call_run.h"
#include "lang/calls/process_cache_state.h"
#include "lang/calls/process_loader.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

// The name that the errors of statement `stmt` carry.
const char* stmt_name(int stmt) {
  if (stmt == 0) return "func";
  const char* n = kw_name(KW_STATEMENT, stmt);
  return n[0] != '\0' ? n : "ev_args";
}

// The number of nodes of the list starting at `first`, or -1 when it
// leaves the pool or loops.
int list_length(const CodeUnit* u, int first) {
  int nodes = gc_len(&u->exp);
  int n = 0;
  for (int p = first; p != 0; p = gtep(u, p)->next) {
    if (p < 0 || p > nodes || n == nodes) return -1;
    ++n;
  }
  return n;
}

// Whether node `node` of u is no constant (the evaluator's own load).
bool arg_flat(const CodeUnit* u, int node) {
  const int code = gtep(u, node)->code;
  return code != ND_INT && code != ND_DCB && code != ND_STR;
}

// An argument's value (node `node` of u) as calchk gives it: by the flat
// way first when the node is no constant (`flat`: the value a func's caller made, func_arg_take,
// else lang/exec flat_value, its memo under the key -node, kept also when it declines), else and
// when it declines by calchk into v cleared. v holds no text: the flat
// way writes its type and number alone. Returns a negative error or not.
[[gnu::always_inline]] inline int arg_value(TypedValue* v, CodeUnit* u, int node, bool flat) {
  if (const int r = !flat ? 0 : func_arg_take(u, v) ? 1 : flat_value(u, -node, node, v, true); r != 0) return r;
  *v = TypedValue{};
  const int r = calchk(v, u, node);
  eval_hand_end();
  return r;
}

// Record a's index of an element of d (one dimension) at the index node x,
// computed the flat way without a call; false (a unchanged) when it lies
// outside the variable or the flat way leaves it.
bool elem_at(CodeUnit* u, const VarDesc* d, int x, ArgRec* a) {
  EvalTemp t;
  if (flat_value(u, -x, x, &t.v) <= 0 || t.v.type != VT_INT || t.v.integer < d->lower ||
      t.v.integer - d->lower >= d->dim || t.v.integer > INT16_MAX)
    return false;
  a->first[0] = static_cast<int16_t>(t.v.integer);
  return true;
}

// A reference argument naming a variable of one dimension that its
// reference already resolved in the current generation: the record rg_vref
// would fill, without its evaluation, for the whole variable (1: the whole
// extent) or one element by one index the flat way computes without a call
// (2), of the variable an alias reaches (of the alias's bounds). 0 when the
// general way must run (an index outside the variable, which it reports;
// an index the flat way leaves, evaluated again: it has no side effects).
[[gnu::always_inline]] inline int vref_quick(CodeUnit* u, int node, ArgRec* a) {
  const ExprNode* n = gtep(u, node);
  if (n->code != ND_VAR || n->second != 0) return 0;
  VarDesc* d = vref_hit(u, n->oper);
  if (d == nullptr || d->ndims != 1) return 0;
  VarDesc* t = vref_final(d);
  if (n->first != 0 && (t->acc != nullptr || t->lower != d->lower || t->dim != d->dim ||
                        gtep(u, n->first)->next != 0 || !elem_at(u, t, n->first, a)))
    return 0;
  a->desc = t;
  a->cls = d->cls;
  a->mode = kArgByRef;
  a->ndims = 1;
  if (n->first == 0) a->first[0] = static_cast<int16_t>(d->lower);
  a->count[0] = n->first == 0 ? d->dim : 0;
  return n->first == 0 ? 1 : 2;
}

// An element argument of a kept call's records filled again: while the
// generation `gen` of the last filling holds (nothing declared since), its
// variable is the record's and only its index is computed again; else it
// is found as fill_args finds it, *moved set. (Out of line: its value off
// the level's frame.) Returns 0 or the evaluation's error.
[[gnu::noinline]] int elem_fill(CodeUnit* u, int p, ArgRec* a, uint32_t gen, bool* moved) {
  if (symgen() == gen && elem_at(u, a->desc, gtep(u, p)->first, a)) return 0;
  *moved = true;
  return vref_quick(u, p, a) != 0 ? 0 : rg_vref(u, p, a);
}

// Evaluates the n arguments of the list starting at `first` into `args`
// (n + 1 records). Returns n, or the first error with the values made so
// far freed. Each record is cleared, then gets the fields its mode is read
// by (the binding reads a reference's descriptor, unit, node and range, a
// value's value, every record's kind), not a clearing of the whole array.
int fill_args(CodeUnit* u, int first, int n, ArgRec* args) {
  const uint32_t gen = symgen();
  int k = 0;
  for (int p = first; p != 0; p = gtep(u, p)->next, ++k) {
    ArgRec* a = &args[k];
    *a = ArgRec{};
    int code = gtep(u, p)->code;
    int r;
    if (code == ND_VAR || code == ND_SYSVAR) {
      r = vref_quick(u, p, a) != 0 ? 0 : rg_vref(u, p, a);
      if (r >= 0) {
        a->mode = kArgByRef;
        a->unit = u;
        a->node = static_cast<uint16_t>(p);
      }
    } else {
      r = arg_value(&a->value, u, p, arg_flat(u, p));
      a->mode = kArgByValue;
    }
    if (r < 0) {
      if (a->mode == kArgByValue) tmp_free(&a->value);  // what the failed evaluation made
      a->mode = kArgEnd;
      free_args(args);
      return r;
    }
  }
  args[k] = ArgRec{};  // (its mode kArgEnd)
  // (An argument's func that declared moved the descriptors the records hold.)
  const int r = symgen() != gen ? rg_again(args) : 0;
  if (r < 0) free_args(args);
  return r < 0 ? r : n;
}

// A new serial for a filling of a record's arguments (never 0).
uint32_t new_shape() {
  static uint32_t serial = 0;
  if (++serial == 0) serial = 1;
  return serial;
}

// A filling of the records of `site` that failed at record `a`: the
// values made so far given back, the records no longer kept. Returns r.
int fill_failed(CallSite* site, ArgRec* a, int r) {
  if (a->mode == kArgByValue) tmp_free(&a->value);
  a->mode = kArgEnd;
  free_args(site->args);
  site->args_kept = -1;
  site->fill_gen = site->quick_gen = 0;
  return r;
}

// The end of a filling of the records of `site` that found a reference again
// or saw the generation move (`again`: the references are then found again,
// rg_again): that filling is not kept. Returns n or the first error.
[[gnu::noinline]] int fill_moved(CallSite* site, int n, bool again) {
  const int r = again ? rg_again(site->args) : 0;
  if (r < 0) return fill_failed(site, &site->args[n], r);
  site->fill_gen = site->quick_gen = 0;
  site->shape = new_shape();
  return n;
}

// Evaluates the n arguments of a kept call into the records of `site`:
// from their second filling on (args_kept == n) only the values, the
// fixed fields being those the last filling wrote (call_site.h); in the
// generation of the last filling, a whole variable that filling found by
// its resolved reference is left as it is (call_site.h, `shape`). The
// records must not be busy. Returns n or the first error, as fill_args.
int fill_site_all(CodeUnit* u, CallSite* site, int first, int n) {
  ArgRec* args = site->args;
  const uint32_t gen = symgen();
  if (site->args_kept != n) {
    site->fill_gen = site->quick_gen = 0;
    site->shape = new_shape();
    n = fill_args(u, first, n, args);
    if (n < 0) return n;
    int k = 0;
    site->arg_flat = 0;
    for (int p = first; p != 0 && k < n; p = gtep(u, p)->next, ++k) {
      site->arg_node[k] = static_cast<uint16_t>(p);
      if (arg_flat(u, p)) site->arg_flat |= 1u << k;
    }
    site->args_kept = n;
    return n;
  }
  const bool same_gen = site->fill_gen == gen;
  uint32_t whole = 0, elems = 0, values = 0;
  bool moved = !same_gen;
  for (int k = 0; k < n; ++k) {
    ArgRec* a = &args[k];
    int p = site->arg_node[k];
    int r = 0;
    const uint32_t bit = 1u << k;
    if (a->mode == kArgByRef) {
      if (same_gen && (site->arg_whole & bit) != 0) {
        whole |= bit;  // found again as it was
      } else if (const int q = vref_quick(u, p, a); q != 0) {
        // (an element of the variable the last filling found: the same shape)
        (q == 1 ? whole : elems) |= bit;
        moved = moved || (q == 2 && (site->arg_elem & bit) == 0);
      } else {
        // (its callee resolved it in its own generation, one reference of the
        // unit: found again as it was, the same shape; of no index, kept so)
        const ArgRec was = *a;
        r = rg_vref(u, p, a);
        moved = moved || a->desc != was.desc || std::memcmp(a->first, was.first, sizeof a->first) != 0 ||
                std::memcmp(a->count, was.count, sizeof a->count) != 0 || a->ndims != was.ndims;
        const ExprNode* e = gtep(u, p);
        if (e->code == ND_VAR && e->first == 0 && e->second == 0) whole |= bit;
      }
    } else {
      values |= bit;
      r = arg_value(&a->value, u, p, (site->arg_flat & bit) != 0);
    }
    if (r < 0) return fill_failed(site, a, r);
  }
  site->arg_whole = whole;
  site->arg_elem = elems;
  site->arg_value = values;
  // An argument's func that declared something took a new generation: the
  // references found before it are found again, and say nothing of the next filling.
  if (symgen() != gen) return fill_moved(site, n, true);
  site->fill_gen = gen;
  site->quick_gen = (whole | values | elems) == (1u << n) - 1 ? gen : 0;
  if (moved) site->shape = new_shape();
  return n;
}

// fill_site_all, its commonest case in line: records filled in this
// generation whose references are all whole variables or elements found
// then (the record says so by `quick_gen`): only the values and the
// elements' indexes made again, in the arguments' order.
[[gnu::always_inline]] inline int fill_site(CodeUnit* u, CallSite* site, int first, int n) {
  const uint32_t gen = symgen();
  if (site->quick_gen != gen) return fill_site_all(u, site, first, n);
  const uint32_t elems = site->arg_elem;
  if ((site->arg_value | elems) == 0) return n;
  bool moved = false;
  for (uint32_t m = site->arg_value | elems; m != 0; m &= m - 1) {
    const int k = std::countr_zero(m);
    ArgRec* a = &site->args[k];
    int r;
    if ((elems >> k & 1) != 0) {
      r = elem_fill(u, site->arg_node[k], a, gen, &moved);
    } else {
      r = arg_value(&a->value, u, site->arg_node[k], (site->arg_flat >> k & 1) != 0);
    }
    if (r < 0) return fill_failed(site, a, r);
  }
  return moved || symgen() != gen ? fill_moved(site, n, symgen() != gen) : n;
}

// A call's n arguments filled into the records of `site`, which stay busy
// until args_done; *args: the records, when filled. Returns fill_site's.
[[gnu::always_inline]] inline int fill_taken(CodeUnit* u, CallSite* site, int first, int n,
                                             ArgRec** args) {
  site->args_busy = true;
  n = fill_site(u, site, first, n);
  if (n >= 0) *args = site->args;
  return n;
}

// Gives back a call's arguments `args` by free_args: the records of
// `keeper` (the record fill_taken took, else null) only where its last
// filling made values, that record then no longer busy.
inline void args_done(CallSite* keeper, ArgRec* args) {
  const bool kept = keeper != nullptr && args == keeper->args;
  if (!kept || keeper->arg_value != 0 || keeper->fill_gen == 0) free_args(args);
  if (keeper != nullptr) keeper->args_busy = false;
}

// A call's arguments (the list at `first`, n as `site` counted them) evaluated into the records of
// `site` while they are free (`records->keeper` then), else into records of their own on the
// frames' stack (*local). Returns n or the first error.
TMR_LEVEL_STEP int take_args(CodeUnit* u, CallSite* site, int first, int n, int stmt, KeptArgs* records,
                             ArgRec** local) {
  if (site != nullptr && n > 0 && n <= kSiteArgs && !site->args_busy) {
    records->keeper = site;
    return fill_taken(u, site, first, n, &records->args);
  }
  n = ev_argsf(u, first, stmt, local);
  if (n >= 0) records->args = *local;
  return n;
}

// Whether the process operand at `node` is a constant whose text stays
// while the unit does: a string or identifier constant evaluated by the
// standard loads.
bool constant_name(const CodeUnit* u, int node) {
  if (node < 1 || node > u->exp.count) return false;
  NodeFn fn = node_get(gtep(u, node)->code);
  return fn == &loadstu || fn == &liden;
}

}  // namespace

void free_args(ArgRec* args) {
  if (args == nullptr) return;
  for (ArgRec* a = args; a->mode != kArgEnd; ++a) {
    if (a->mode == kArgByValue) tmp_free(&a->value);
  }
}

int ev_argsf(CodeUnit* u, int first, int stmt, ArgRec** local) {
  *local = nullptr;
  int n = list_length(u, first);
  if (n < 0) return seterr(E_INVALID, stmt_name(stmt));
  *local = static_cast<ArgRec*>(frm_take(sizeof(ArgRec) * static_cast<size_t>(n + 1)));
  if (*local == nullptr) return seterr(E_NOMEM, stmt_name(stmt));
  return fill_args(u, first, n, *local);
}

void args_release(KeptArgs* k) {
  args_done(k->keeper, k->args);
  k->keeper = nullptr;
  k->args = nullptr;
}

// call_kept's body, in line in a Call statement's own frame (call_own).
[[gnu::always_inline]] inline int kept_run(CodeUnit* u, CallSite* site, int first, int stmt,
                                           TypedValue* result) {
  const int key = site->instr;
  const char* lname = site->label;
  // (Of the hint, what hint_plan reads.)
  const PlanHint hint{nullptr, site->plan.plan, site->plan.serial, nullptr};
  int n = first != 0 ? site->nargs : 0;
  ArgRec* local = nullptr;  // records of its own on the frames' stack
  // The records in use: the record's own (`keeper`, until the callee's
  // class L is bound), else the call's own.
  KeptArgs records{nullptr, nullptr};
  if (first != 0) n = take_args(u, site, first, n, stmt, &records, &local);
  ArgRec* args = records.args;
  int r = n;
  if (n >= 0) {
    // The plan is checked after the arguments: their funcs' calls may
    // have replaced its entry, and the record itself.
    const CallPlan* plan = hint_plan(hint, u);
    if (plan != nullptr) {
      r = lab_level<true>(u, lname, plan, n > 0 ? args : nullptr, kRunDeclL | kRunNewL, 0, result,
                          &records);
    } else {
      if (site->instr != key || site->stamp.u != u) {
        site = call_site(u, key);
        site->label = lname;
      }
      site->nargs = n;
      call_plan_hint(&site->plan, true);
      r = call_labx(u, nullptr, lname, n > 0 ? args : nullptr, result);
      call_plan_hint(nullptr, false);
    }
  }
  args_done(records.keeper, records.args);
  if (local != nullptr) frm_give(local);
  return r;
}

int call_kept(CodeUnit* u, CallSite* site, int first, int stmt, TypedValue* result) {
  return kept_run(u, site, first, stmt, result);
}

namespace {

// A process name given by a whole UCS-2 text variable that its reference
// resolved in the current generation, read into `proc` from its field as
// eval_name makes it from its value (the characters up to the first zero
// one, each by its low byte, at most kProcLen), no text value made. False
// for any other name, and for a field held in working form.
bool name_field(CodeUnit* u, int node, char (&proc)[kProcLen + 1]) {
  auto at = [u](int i) { return i >= 1 && i <= u->exp.count ? gtep(u, i) : nullptr; };
  const ExprNode* n = at(node);
  if (n != nullptr && n->code == ND_SUBEXP && node_get(ND_SUBEXP) == loadexp) n = at(n->oper);  // (its root)
  const VarDesc* d = n != nullptr && n->code == ND_VAR && n->first == 0 && g_text_held == 0 &&
                             node_get(ND_VAR) == ld_vref ? vref_hit(u, n->oper) : nullptr;
  const uint8_t* p = d != nullptr && d->type == VT_TEXT16 ? var_field(d) : nullptr;
  if (p == nullptr) return false;
  const int k = d->sizecode < kProcLen ? d->sizecode : kProcLen;
  int i = 0;
  for (; i < k && (p[2 * i] | p[2 * i + 1]) != 0; ++i) proc[i] = static_cast<char>(p[2 * i + 1]);
  proc[i] = '\0';
  return true;
}

// Fills `proc` with the process name of Call instruction `ins` (its
// expression evaluated, or its identifier), kept in `site` (when given)
// when it is a constant. Returns 0 or the evaluation's error.
int site_name(CodeUnit* u, const InstrRec& ins, CallSite* site, char (&proc)[kProcLen + 1]) {
  if ((ins.variant & 1) != 0) {
    if (site != nullptr && name_field(u, ins.op2, proc)) return 0;  // (the short ways on)
    int r = eval_name(u, ins.op2, proc, sizeof proc, stmt_name(ins.opcode));
    if (r < 0 || !constant_name(u, ins.op2)) return r;
  } else {
    const char* p = ins_ide(u, ins.op2);
    if (p[0] == '\0') return seterr(E_INVALID, stmt_name(ins.opcode));
    copy_name(proc, p);
  }
  if (site == nullptr) return 0;
  std::memcpy(site->proc, proc, strnlen(proc, kProcLen) + 1);
  site->named = true;
  return 0;
}

// *lname: the label of Call instruction `ins`, read in the unit's pool
// (which stays while the unit runs) when an identifier short enough names
// it, kept in `site` when given; else evaluated or cut into `label`.
// Returns 0 or an error.
int call_label(CodeUnit* u, const InstrRec& ins, CallSite* site, char (&label)[kLabelLen + 1],
               const char** lname) {
  *lname = label;
  if ((ins.variant & 2) != 0) return eval_name(u, ins.op1, label, sizeof label, stmt_name(ins.opcode));
  const char* l = ins_ide(u, ins.op1);
  if (l[0] == '\0') return seterr(E_INVALID, stmt_name(ins.opcode));
  if (strnlen(l, kLabelLen + 1) > kLabelLen) {
    copy_name(label, l);
  } else {
    *lname = l;
    if (site != nullptr) site->label = l;
  }
  return 0;
}

// prg_loadm of `pname` through the memo of `site`, whose `proc` then
// names the memo's load (an evaluated name is kept there too). A memo
// taken again drops the record's plan hint: the hint is of the memo's
// load (a unit freed and another loaded at its address would not be told
// from it).
int site_load(CallSite* site, const char* pname, CodeUnit** unit) {
  const ProcMemo was = site->memo;
  const int r = prg_loadm(pname, &site->memo, unit);
  if (pname != site->proc) std::memcpy(site->proc, pname, strnlen(pname, kProcLen) + 1);
  if (site->memo.stamp == 0 || site->memo.stamp != was.stamp || site->memo.entry != was.entry)
    site->plan = PlanHint{};
  return r;
}

// A Call From with the short ways on, once its arguments `args` (n) are
// evaluated: `site` the record of (u, i) its run took, `constant`: its
// process name is the record's constant (else made in `proc`), `lname`
// its label (read in the unit's pool unless it is `label`). The process
// is taken through the record's memo of its last load; a label read in
// the pool runs its level in this frame from the plan of the record's
// hint while that memo holds, as a kept call's (the memo's use holding
// the unit through it). Returns 0 or the first error.
[[gnu::always_inline]] inline int from_run(CodeUnit* u, int i, const InstrRec& ins,
                                           CallSite* site, bool constant,
                                           char (&proc)[kProcLen + 1], const char* lname,
                                           const char* label, int n, ArgRec* args) {
  // The arguments' funcs may have taken the record for their own Calls:
  // then a record of ours is taken again (a constant name read into it
  // again; an evaluated one is not evaluated twice).
  if (site->instr != i || site->stamp.u != u || (constant && !site->named)) [[unlikely]] {
    site = call_site(u, i);
    if (const int e = constant ? site_name(u, ins, site, proc) : 0; e < 0) return e;
  }
  site->nargs = n;
  // The process of this Call is found again through the record's memo of
  // its last load (its name looked up when the cache changed since); a
  // memo of the name the record keeps, its constant or the name an
  // evaluation gave last, needs no compare of the entry's name (the unit
  // its entry holds for it taken in this frame).
  CodeUnit* unit = nullptr;
  int r = (constant || std::strcmp(proc, site->proc) == 0) && prc_memo_held(site->memo, &unit);
  if (r == 0) r = site_load(site, constant ? site->proc : proc, &unit);
  if (r < 0) return r;
  const ProcMemo m = site->memo;
  const CallPlan* plan = lname != label ? hint_plan(site->plan, unit) : nullptr;
  if (plan == nullptr) {
    call_plan_hint(&site->plan, lname != label);
    plan = call_plan(unit, lname);  // (the hint tried first, then left there)
  }
  r = plan != nullptr ? lab_level<true>(unit, lname, plan, args, kRunDeclL | kRunNewL, 0, nullptr)
                      : call_lab(unit, lname, args, kRunDeclL | kRunNewL, 0);  // (it reports)
  rls_prgm(unit, m);
  return r;
}

// A Call of a label of u itself named by an identifier, with the short
// ways on: the kept call (call_site.h, call_kept). `ins` is read before
// the call runs (the callee may move the unit's pools).
[[gnu::always_inline]] inline int call_own(CodeUnit* u, int i, const InstrRec& ins) {
  CallSite* site = call_site(u, i);
  if (site->label == nullptr) {
    const char* l = ins_ide(u, ins.op1);
    if (l[0] == '\0') return seterr(E_INVALID, stmt_name(ins.opcode));
    if (strnlen(l, kLabelLen + 1) > kLabelLen) return kNotKept;  // the general way copies and cuts it
    site->label = l;
  }
  const int next = ins.next;
  int r = kept_run(u, site, ins.op3, ins.opcode, nullptr);
  return r < 0 ? r : next;
}

// call_i's general way, out of line (its buffers off a kept call's
// recursion's machine stack): Call From, a label evaluated or too long,
// Vbcall, the short ways off. With the short ways on, a Call From keeps
// in its record its constant process name (else the name is made in
// `proc`), its label when read in the unit's pool, its arguments' count
// and records, as a kept call's (call_kept), and goes on by from_run.
[[gnu::noinline]] int call_general(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  char proc[kProcLen + 1];
  char label[kLabelLen + 1];
  proc[0] = '\0';
  CallSite* site = ins.op2 != 0 && g_exec_short ? call_site(u, i) : nullptr;
  const char* lname = site != nullptr ? site->label : nullptr;
  int r = ins.op2 == 0 || (site != nullptr && site->named) ? 0 : site_name(u, ins, site, proc);
  if (r >= 0 && lname == nullptr) r = call_label(u, ins, site, label, &lname);
  if (r < 0) return r;
  if (site != nullptr && (site->named ? site->proc : proc)[0] == '\0') site = nullptr;  // (u itself)
  const bool constant = site != nullptr && site->named;
  ArgRec* local = nullptr;
  KeptArgs records{nullptr, nullptr};  // (its keeper: the record whose `args` this call uses)
  const int n = ins.op3 == 0 ? 0 : take_args(u, site, ins.op3, site != nullptr ? site->nargs : 0, ins.opcode,
                                             &records, &local);
  ArgRec* args = records.args;
  if (n < 0) {
    r = n;
  } else if (ins.opcode == ST_VBCALL) {
    r = seterr(E_NOTAVAIL, "Vbcall");
  } else if (site != nullptr) {
    r = from_run(u, i, ins, site, constant, proc, lname, label, n, n > 0 ? args : nullptr);
  } else {
    r = call_labx(u, proc, lname, n > 0 ? args : nullptr, nullptr);
  }
  args_done(records.keeper, args);
  if (local != nullptr) frm_give(local);
  return r < 0 ? r : ins.next;
}

}  // namespace

int call_i(CodeUnit* u, int i) {
  const InstrRec* in = gtins(u, i);
  if (in->op2 != 0 || (in->variant & 2) != 0 || in->opcode == ST_VBCALL || !g_exec_short) return call_general(u, i);
  // (The values taken anew past the test, so that the general way's call pays no frame of the kept
  // way's: GCC would hold them in saved registers from the entry on.)
  asm("" : "+r"(u), "+r"(i), "+r"(in));
  const int r = call_own(u, i, *in);
  return r != kNotKept ? r : call_general(u, i);
}

}  // namespace tmr
