// assign_text.h - the text way of implicit assignments (assign_text.cpp):
// joins and cuts of UCS-2 text variables made on their working forms
// (lang/vars var_access.h, TextWork). Internal to lang/exec.
//
// Taken: a plain implicit assignment (or `+=`) whose target is a UCS-2
// text variable (378, 1..255 characters) resolved in the current
// generation, whole or an element of one index (an Integer constant, a
// whole Integer variable, plus or minus a constant or not, or an Integer
// expression the flat way computes: flat_node_plan), and whose value is
//   - a join `a + b + ...` (at most kTextJoinParts operands) of text
//     constants, such variables, and chr$ or num$ of an Integer the flat
//     way computes (its character; its digits, as num$ writes them), or
//   - mid$, left$ or right$ of such a variable, its counts Integer
//     constants, whole Integer variables or Integer expressions the flat
//     way computes.
// The target's working form is appended to or cut in place when it is the
// join's first operand or the cut's text; otherwise the value is made and
// put into the target's slot. Declined, with nothing changed, for anything
// else: a count the built-in would refuse, a date or number operand, an
// unresolved name, a variable served by an accessor, another node table.
#pragma once

#include "lang/exec/assign.h"

namespace tmr {

// kSumTextBit (assign.h): the bit of g_sum_work that says text slots are
// in use (the Decimal slots hold the bits below it).
constexpr int kSumDecimalBits = kSumTextBit - 1;

constexpr int kTextJoinParts = 8;

// Instruction i (its record r, kept_rec) by the text way: 1 done, 0 when
// the general way must decide.
int assign_text(CodeUnit* u, int i, KeptRec* r);

// The condition at node, of instruction i, while texts may be held in
// working form: 1 true, 0 false when decided here (comparisons of two
// texts - constants, UCS-2 text variables whole or elements, their index
// a constant, a whole Integer variable or an Integer expression the flat
// way computes, mid$, left$ or right$ of such a variable with counts as a
// cut's above - joined by And, Or, Xor and Not, with comparisons of
// numbers the flat way translates, read from their fields or slots: what
// the evaluator would find, texts ordered as cmpval orders them); 2,
// every slot written back, when the evaluator must decide it (an element
// outside its variable, anything else). What the condition is, is kept in
// the instruction's memo.
int text_cond(CodeUnit* u, int i, int node);

// The condition of instruction i (its record r, whose way is kWayTextCond) decided in the execution
// loop's own pass (assign.h, exec_pass_begin) from its memo alone, as
// text_cond decides it: 1 true, 0 false; 2, with nothing done, when no
// memo of its holds or the memo does not decide it (the If's executor
// does).
int text_cond_pass(const KeptRec* r);

// A text read by the text way: native characters (c, len of them, none
// zero: a constant's, a held slot's) or a field's in their stored form (p,
// big-endian, at most len up to the first zero pair; a Case's value:
// exactly len), and a Case's value's head (core/text stbnhead).
struct TextValue {
  const char16_t* c;
  const uint8_t* p;
  int len;
  uint64_t head;
};

// The value at node of Case instruction i when it is a UCS-2 text
// variable served by its storage (whole, or an element of one index as a
// text way's operand) or a cut of one, read from its field or slot: 1
// done (*out), 0 when
// the evaluator must decide (what the value is, is kept in the
// instruction's memo). text_case_pass: from the memo of record r alone, in the
// execution loop's own pass (as text_cond_pass).
int text_case(CodeUnit* u, int i, int node, TextValue* out);
int text_case_pass(const KeptRec* r, TextValue* out);

}  // namespace tmr
