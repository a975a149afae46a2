// call_site.h - what a Call instruction keeps between its runs: the
// process name when the instruction gives it as a constant, and the memo
// of the last load of that process and of the plan of its last call
// (`call_site`).
//
//   call_site(U, i)
//     record of (U as loaded, i)?  -> it, as kept
//     else: a cleared record for (U, i), replacing another
//
// NOTES
// - A record is valid for one unit as loaded (call_plan.h UnitStamp: its
//   ident and the pools' moves): a unit freed, reloaded or grown past its
//   pools' room gets a fresh record.
// - Records are found by a hash of the unit's address and the instruction
//   and replaced on collision: a miss only costs what the call did before
//   (the name evaluated, the process looked up by name).
// - A record may be replaced by a nested call: a caller reads what it
//   needs of it before it runs the callee.
// - The kept call: a Call of a label of its own unit named by an
//   identifier finds, from its second run on, the label where its first
//   run read it, its arguments' count and its plan (PlanHint, while the
//   plan's entry holds the plan: hint_plan) in the record, and calls
//   through call_labk: no name read, measured, hashed or compared, no plan
//   looked up. The record's own check (the unit as loaded) is the only
//   one; the plan was made for the unit as it was when the record was.
// - A Call From of a constant process name and a label named by an
//   identifier keeps the plan the same way while the memo of its process
//   hits under the cache stamp the plan was taken under (`plan_stamp`):
//   no entry got or lost a unit since, so the process is the unit the plan
//   was made for, as it was loaded (no stamp of it compared).
// - Kept argument records: a kept call of at most kSiteArgs arguments
//   evaluates them, from its third run on, into the record's own `args`,
//   whose fields that do not depend on the values (the node of each
//   argument, its mode, a value's empty descriptor, the ending record) its
//   second run wrote (`args_kept`). Only the values are made again: a
//   reference's descriptor and range, a value's value. From their filling
//   until the callee's class L is bound (args_release) the record is busy
//   (`args_busy`): a call of the same record meanwhile (an argument's func
//   or a declared dimension calling the same site) uses records on the
//   frames' stack as the general way does; a recursion from the callee's
//   run fills them again. A record taken by another
//   instruction while busy keeps its records untouched and marks them
//   not kept; the call using them frees them and clears `args_busy`.
//   A failed evaluation marks them not kept (one of them ends the list).
// - A filling in the generation of the last one, whose references were
//   all whole variables found by their resolved references then, leaves
//   those records as they are (the same descriptors and ranges: a
//   descriptor changes only with a declaration, which takes a new
//   generation) and keeps the record's `shape`; any other filling takes a
//   new one. The binding (cre_argsk) trusts the references of a record
//   whose `shape` is the one its recorded binding was made with as that
//   binding found them (no compare of descriptor, range or alias entry).
//   A filling during which the generation moved (an argument's func
//   declared something) records no generation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/units/units.h"
#include "lang/calls/call_plan.h"
#include "lang/calls/process_cache.h"
#include "lang/exec/exec.h"
#include "lang/vars/vars.h"

namespace tmr {

constexpr int kSiteArgs = 4;  // arguments a record keeps records for

struct CallSite {
  UnitStamp stamp;
  int32_t instr;
  bool named;           // proc holds the process name (a constant)
  char proc[kProcLen + 1];
  ProcMemo memo;        // the last load of the process
  PlanHint plan;        // the plan its last call took
  const char* label;    // the label read in the unit's identifier pool
                        // (null: not read yet, or evaluated, or too long)
  int32_t nargs;        // the arguments' count (-1: not counted yet)
  uint32_t plan_stamp;  // Call From: the memo's stamp the plan was taken
                        // under (0: none)
  bool args_busy;        // a call is using `args`
  int32_t args_kept;    // arguments whose fixed fields `args` holds
                        // (-1: none; set by call_site_take)
  uint16_t arg_node[kSiteArgs];  // the node of each argument
  uint32_t fill_gen;       // the generation `args`' references were found
                           // in, the whole filling long (0: none)
  uint32_t arg_whole;      // bit k: argument k is a whole variable found
                           // by its resolved reference (whole_ref)
  uint32_t arg_value;      // bit k: argument k is a value (while
                           // fill_gen is not 0)
  uint32_t shape;          // the filling whose references `args` holds
                           // (a serial, 0: none)
  ArgRec args[kSiteArgs + 1];    // the records, ended by a record of mode 0
};

// The records start as zeros (.bss, no constructor run at start-up: the
// 58 KB are touched only by the calls that use them). A zeroed record
// belongs to no unit (its stamp's unit is null), so call_site takes it
// before any other field is read.
constexpr size_t kSiteSlots = 64;
extern CallSite g_call_sites[kSiteSlots];

// The slot of (u, i) among the records.
inline size_t call_site_slot(const CodeUnit* u, int i) {
  uint64_t h = (reinterpret_cast<uintptr_t>(u) >> 4) * 0x9e3779b97f4a7c15ull;
  h ^= static_cast<uint64_t>(static_cast<uint32_t>(i)) * 0xc2b2ae3d27d4eb4full;
  return static_cast<size_t>((h >> 32) % kSiteSlots);
}

// Clears record `s` and gives it to (u, i) (call_site's miss).
CallSite* call_site_take(CodeUnit* u, int i, CallSite& s);

// The record of instruction `i` of `u`: the one kept while u is as it was
// when it was made, else a cleared one (named false, memo zeroed) now
// belonging to (u, i). Never null. (Inline: every kept call looks.)
inline CallSite* call_site(CodeUnit* u, int i) {
  CallSite& s = g_call_sites[call_site_slot(u, i)];
  if (s.instr == i && stamp_is(s.stamp, u)) [[likely]]
    return &s;
  return call_site_take(u, i, s);
}

// The record whose `args` are `a`, or null when `a` is no record's (the
// binding asks whether its arguments are a kept call's, subprog_args.cpp).
inline const CallSite* site_of_args(const ArgRec* a) {
  const uintptr_t off = reinterpret_cast<uintptr_t>(a) - reinterpret_cast<uintptr_t>(g_call_sites);
  if (off >= sizeof g_call_sites || off % sizeof(CallSite) != offsetof(CallSite, args))
    return nullptr;
  return &g_call_sites[off / sizeof(CallSite)];
}

// The `shape` of the record whose `args` are `a`, for an `a` known to be a
// record's (a binding recorded with them, subprog_run.h bind_kept).
inline uint32_t site_shape(const ArgRec* a) {
  return reinterpret_cast<const CallSite*>(reinterpret_cast<const char*>(a) -
                                           offsetof(CallSite, args))->shape;
}

// A kept call's argument records: the record `keeper`'s own `args`
// (null: records of the call's own, given back by the call). The record's
// are given back as soon as the call's class L is bound (args_release,
// label_call_stmt.cpp; both then null), so that a recursion from the
// callee fills them again instead of taking records on the frames' stack.
struct KeptArgs {
  CallSite* keeper;
  ArgRec* args;
};
void args_release(KeptArgs* k);

// Empties the records (tests).
void call_site_reset();

// An argument's value (node `node` of u) as calchk gives it: an
// arithmetic operator's or mod's by the flat way when it takes it (lang/exec
// flat_value, its memo under the key -node), else calchk's.
int arg_value(TypedValue* v, CodeUnit* u, int node);

}  // namespace tmr
