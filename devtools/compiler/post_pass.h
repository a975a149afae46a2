// post_pass.h - the post-parse pass of the process compiler.
//
// The process grammar leaves the instructions of a process in a tree form
// (devtools/compiler/compile_context.h): block bodies hang off their block
// instruction (op 2 of If, Elsif, Else, When), the Whens of a Case hang off
// its op 3, loop ends are value-stack entries, jumps name their labels,
// empty statements are instructions of code 0 and the parameter
// declarations of a subprogram follow it in the statement chain. ins_pass
// turns this into the executable form that is written to the compiled unit:
//
//   scan     links the end of every branch of If and Case to what follows
//            the construct (the enclosing construct's continuation when the
//            construct ends a branch itself), finds the loop partners
//            (For/Next, While/Wend) and the label of each jump, hangs the
//            parameter declarations under their subprogram, and numbers the
//            instructions that stay (empty statements whose next is set go)
//   rewrite  renumbers every word that designates an instruction (next
//            words, loop ends, jump targets, branch bodies, inner reads,
//            joins, list-box With joins, subprogram parameters, the entry
//            word, the labels) and moves the instructions down in place
//
// Final form of the control words (as the executors read them):
//   If/Elsif/Else  op 2 first instruction of the branch, whose last
//                  instruction continues after Endif; next the following
//                  Elsif/Else or the continuation
//   Case           next the first When; each When's op 2 its body, next the
//                  following When; the last When continues after Endcase
//   For            op 2 the instruction after the matching Next; Next op 3
//                  the first instruction of the body, op 2 the end of the
//                  enclosing loop (0 outermost)
//   While          op 2 the instruction after the Wend; Wend op 3 its While,
//                  op 2 the end of the enclosing loop
//   Until          op 3 the first instruction of the body, op 2 the end of
//                  the enclosing loop
//   Break          op 3 the end instruction of its innermost loop
//   Goto, Gosub, Onerrgo, Resume, Onintgo
//                  op 3 the instruction after the label line (0 with From)
//   Subprog, Storpro, Funprog
//                  op 3 the chain of its parameter declarations, next the
//                  first statement of its body
//
// NOTES
// - Runs on the tool's compile context after a successful parse, with the
//   parser value stack of that parse still live (vstk_word).
// - Instructions only move towards lower indexes and the rewrite runs
//   upward, so the compaction is done in place. The position pool is cut to
//   the new instruction count with them.
// - On failure the unit is left half rewritten: the caller abandons it.
#pragma once

#include "core/units/units.h"

namespace tmr {

// Rewrites instructions `first` to the instruction count of `u` into their
// executable form and lowers the instruction count by the number of empty
// instructions removed; the entry word and the labels follow. `first` is 1
// for a whole process.
// Returns 0. Errors:
//   39 named by the label's name: a Goto, Gosub, Onerrgo, Resume or Onintgo
//      without From, or a Call naming a label by identifier without From,
//      whose label is not defined in the unit (at `first` or later for the
//      jumps); the current statement position (stmt_setpos) becomes the
//      line and column of the jump; the pass stops before any renumbering;
//   26 "ins_pass": a tree that is not well formed (an instruction word
//      beyond the instruction count, a chain that loops or runs past the
//      pool, `first` below 1);
//   26 "move_ins" from the compaction;
//   the zone layer's memory error for the pass's work arrays.
int ins_pass(CodeUnit* u, int first);

// Copies instruction `index` (its six words) and, when both lie within the
// position pool, its position record to index + shift; nothing for a shift
// of 0. Returns 0; error 26 "move_ins" when index is outside 1..instruction
// count or index + shift below 1 (nothing moved).
int move_ins(CodeUnit* u, int index, int shift);

}  // namespace tmr
