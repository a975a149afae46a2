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
// - A record is valid for one unit as loaded (call_plan.h UnitStamp): a
//   unit freed, reloaded or grown past its pools' room gets a fresh one.
//   Records are found by a hash of the unit's address and the instruction
//   and replaced on collision (a miss costs what the call did before); a
//   nested call may replace one, so a caller reads what it needs of it
//   before it runs the callee.
// - The kept call, the kept argument records (`args`, `args_busy`,
//   `args_kept`) and the kept references (`fill_gen`, `arg_whole`,
//   `shape`): lang/calls README.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/units/units.h"
#include "lang/calls/call_plan.h"
#include "lang/calls/process_cache.h"
#include "lang/exec/exec.h"
#include "lang/vars/vars.h"

namespace tmr {

// Arguments a record keeps records for: as many as a binding recorded for
// bind_quick takes.
constexpr int kSiteArgs = kBindMemoParams;

struct CallSite {
  UnitStamp stamp;
  int32_t instr;
  bool named;           // proc holds the instruction's constant name
  char proc[kProcLen + 1];  // the memo's name: the constant, or the last evaluated
  ProcMemo memo;        // the last load of the process
  PlanHint plan;        // the plan its last call took
  const char* label;    // the label read in the unit's identifier pool
                        // (null: not read yet, or evaluated, or too long)
  int32_t nargs;        // the arguments' count (-1: not counted yet)
  bool args_busy;        // a call is using `args`
  int32_t args_kept;    // arguments whose fixed fields `args` holds
                        // (-1: none; set by call_site_take)
  uint16_t arg_node[kSiteArgs];  // the node of each argument
  uint32_t fill_gen;       // the generation `args`' references were found
                           // in, the whole filling long (0: none)
  uint32_t arg_whole;      // bit k: argument k is a whole variable found
                           // in fill_gen (vref_quick, rg_vref),
  uint32_t arg_elem;       // ... an element found so
  uint32_t arg_value;      // bit k: argument k is a value (while
                           // fill_gen is not 0)
  uint32_t arg_flat;       // bit k: argument k is no constant (arg_value)
  uint32_t quick_gen;      // fill_gen while fill_site may fill them, else 0
  uint32_t shape;          // the filling whose references `args` holds
                           // (a serial, 0: none)
  ArgRec args[kSiteArgs + 1];    // the records, ended by a record of mode 0
};

// The records start as zeros (.bss, no constructor run at start-up: the
// 79 KB are touched only by the calls that use them). A zeroed record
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

// The `shape` of the record whose `args` are `a`, 0 when `a` is no record's
// (the binding asks whether its arguments are a kept call's, subprog_args.cpp).
inline uint32_t args_shape(const ArgRec* a) {
  const uintptr_t off = reinterpret_cast<uintptr_t>(a) - reinterpret_cast<uintptr_t>(g_call_sites);
  if (off >= sizeof g_call_sites || off % sizeof(CallSite) != offsetof(CallSite, args)) return 0;
  return g_call_sites[off / sizeof(CallSite)].shape;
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

}  // namespace tmr
