// post_pass_internal.h - the state shared by the scan and the rewrite of
// the post-parse pass.
#pragma once

#include <cstdint>

#include "core/units/units.h"

namespace tmr {

// Work arrays of one pass, indexed by instruction number (0..n; only
// first..n are used), in the pass's scratch zone.
struct PassState {
  CodeUnit* u = nullptr;
  int first = 1;
  int n = 0;                    // instruction count before the pass
  int32_t* shift = nullptr;     // kept: new index - old index (<= 0);
                                // removed: the instruction that followed
  uint8_t* removed = nullptr;   // 1 for an empty instruction that goes
  int32_t* partner = nullptr;   // loop partner, or the label's instruction
  int32_t* snext = nullptr;     // next word at the end of the scan
  int32_t* cont = nullptr;      // If, Case: where the construct continues
  int32_t* parent = nullptr;    // the If or Case whose branch holds it
  int removed_count = 0;
};

// Instruction i (first..n, or below first) of the pass's unit.
inline InstrRec* pass_ins(const PassState& s, int i) { return gtins(s.u, i); }

// 1 when i designates an instruction of the pass (first..n).
inline bool pass_in(const PassState& s, int i) { return i >= s.first && i <= s.n; }

// The scan: continuations, partners, labels, parameters, removals and
// shifts, then the scanned next words. Returns 0, error 39 (label) or 26
// "ins_pass" (a tree that is not well formed).
int pass_scan(PassState& s);

// The new index of instruction i: 0 for 0, i itself below first, else the
// first kept instruction reached through the removed ones. Error 26
// "ins_pass" beyond the instruction count or for a loop of removals.
int pass_reloc(const PassState& s, int i);

// The error of a tree that is not well formed.
int pass_bad();

}  // namespace tmr
