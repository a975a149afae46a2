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
// - A record is valid for one unit as loaded (call_plan.h UnitStamp) and
//   the string pool it read the name from: a unit freed, reloaded or grown
//   gets a fresh record.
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
#pragma once

#include <cstdint>

#include "core/units/units.h"
#include "lang/calls/call_plan.h"
#include "lang/calls/process_cache.h"
#include "lang/exec/exec.h"

namespace tmr {

struct CallSite {
  UnitStamp stamp;
  int32_t instr;
  const void* stu_buf;  // the string pool the name was read from
  int32_t stu_count;
  bool named;           // proc holds the process name (a constant)
  char proc[kProcLen + 1];
  ProcMemo memo;        // the last load of the process
  PlanHint plan;        // the plan its last call took
  const char* label;    // the label read in the unit's identifier pool
                        // (null: not read yet, or evaluated, or too long)
  int32_t nargs;        // the arguments' count (-1: not counted yet)
  uint32_t plan_stamp;  // Call From: the memo's stamp the plan was taken
                        // under (0: none)
};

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
  if (s.instr == i && s.stu_buf == u->stu.buf && s.stu_count == u->stu.count &&
      stamp_is(s.stamp, u)) [[likely]]
    return &s;
  return call_site_take(u, i, s);
}

// Empties the records (tests).
void call_site_reset();

}  // namespace tmr
