// control_flow.h - the loop and Gosub stacks, labels, and the executors of
// the control-flow statements.
//
// Structured blocks are compiled into instructions whose `next` and operand
// words already hold the jump targets, so these executors only evaluate
// their operands and choose between targets (lang/exec/exec_table.h). The loop
// and Gosub stacks (README.md; a table loop's own frame kept by the tables room
// beside its loop frame, an error or interrupt branch's a Gosub frame) are pools
// of fixed records (core/units/container.h) in one memory zone made by ini_stk.
//
// Operands as the compiler writes them (InstrRec words):
//   If/Elsif/Else  op1 condition (Else: 0), op2 first instruction of the
//                  branch, next the following Elsif, Else or Endif
//   While          op1 condition, next the body, op2 after the loop
//   Wend, Goto     op3 the While / the target (Goto From: op1 the label's
//                  identifier, op2 the process expression)
//   Repeat/Until   Until: op1 condition, next after the loop, op3 the
//                  loop's first instruction
//   Case           op1 the value, next the first When; When: op1 the first
//                  value node (0: no values, matches at once), op2 its body,
//                  next the next When (or Endcase)
//   For            variant 1 counted, 2 value list, 3 and 4 table loops (8
//                  set aside); op1 the variable node, op2 after the loop,
//                  op3 the start (then limit, then step: the node list) or
//                  the first value
//   Next           op3 the body's first instruction, next after the loop
//   Break          op1 the level count (0: 1), op3 the end of the innermost
//                  enclosing loop; each loop end's op2 names the next
//                  enclosing end
//   Gosub          op1 the label's identifier, op2 the process expression
//                  (0: current process, label index op3)
//   End, Endstor   op1 the function result (0: none)
//   Chain          op1 the process expression
//
// Errors: 32 stack underflow (Next without loop, Return or Resume without
// frame, unwinding below a depth) or a Return into an error frame; 41 a
// step of zero, or one that cannot move the loop variable; 50 a negative
// Break count or one beyond the enclosing loops; 10 non-numeric loop bounds
// and non-text process names; 39 a missing label; 26 a corrupt For form or
// Break target; 31 a stack that cannot grow.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/mem/mem.h"
#include "core/units/units.h"
#include "core/values/decimal_work.h"
#include "core/values/values.h"
#include "lang/exec/exec_loop.h"
#include "lang/vars/vars.h"

namespace tmr {

constexpr uint16_t kLoopCounted = 1;
constexpr uint16_t kLoopList = 2;
constexpr uint16_t kLoopTable = 3;

constexpr int kStackStep = 5;  // frames added when a stack grows

struct LoopFrame {
  TypedValue limit{};     // counted loop: the limit
  TypedValue step{};      // counted loop: the step
  int32_t word{};         // counted: sign of the step (-1, 1); list: the
                          // node of the next value (0 none left)
  int16_t idx[kVarMaxDims]{};  // index values of the loop variable
  uint16_t body{};        // first instruction of the body
  uint16_t nidx{};        // index count
  uint16_t kind{};        // kLoopCounted, kLoopList, kLoopTable
  uint16_t clarg{};       // the loop variable's reference, as ev_vref
  uint16_t ref{};         // gives it (lang/vars/var_ref.h)
  // Next's memo of a counted loop over an Integer variable stepped by an
  // Integer up to an Integer: the variable's field, good under the guard
  // words it was taken in (core/mem zone.h: its generation 0 when none is
  // taken; no zone freed since, its class's among them) for Next
  // instructions of `unit`; of a raw Decimal one, under `dguard` instead,
  // in its class's zone `zone`, stepped by `dstep` up to `dlimit` in
  // working form (dsv, dlv: in 64 bits at the step's scale; dsv 0: not).
  uint8_t* field{};
  const CodeUnit* unit{};
  GuardWords guard{}, dguard{};
  ZoneHandle zone{};
  DecWork dstep{}, dlimit{};
  int64_t dsv{}, dlv{};
};

struct GosubFrame {
  int32_t ret;      // return index; negative: minus the failing index
  CodeUnit* unit;   // unit to return to (holding one use)
};

// ---- stacks (control_flow_stack.cpp) ----

// Creates the stacks' memory zone (freeing the previous one) and empties
// both stacks. Returns 0 or error 31 when the zone cannot be had.
int ini_stk();
// Gives back the room of both stacks when both are empty and hold more
// than kStackKeep bytes (a deep recursion, a handler that kept failing):
// ini_stk again, so that what one run grew is not held for the next.
// Returns 0 or ini_stk's error.
constexpr int64_t kStackKeep = 4096;
int trm_stk();

// Pushes a copy of the frame. Returns 0; error 31 beyond 65535 frames or
// when memory cannot be had (stack unchanged).
int psh_for(const LoopFrame* f);
// Pops the innermost frame. Returns 0; error 32 "For" when empty.
int pop_for();
// The frame depth - n in place (n = 0 the innermost), null when none.
LoopFrame* for_at(int n);

// The loop stack itself (frames 1..count of LoopFrame).
extern Container g_loop_stack;

inline int get_lpd() { return g_loop_stack.count; }

// Next's memo of the innermost loop frame, for Next instruction `ins` of
// unit u: the step of an Integer loop variable by its Integer step, stored
// in place and compared with the Integer limit, the frame popped when the
// loop ends (a raw Decimal's: next_dec_memo, the index or -1 by value, *to
// kept from out-of-line code to stay in a register). Returns true with the next
// index in *to (the body's first instruction, or the one after the loop: 0
// when none, which stops the run), or false with nothing changed when the
// memo does not hold (none taken, another generation or unit, the zone not
// live, a sum beyond 32 bits or not exact): the general way then decides
// (README.md: what the memo needs no test of). next_memo_step: its step.
inline bool next_memo_step(LoopFrame* top, const InstrRec* ins, int* to) {
  int32_t sum = 0;
  if (__builtin_add_overflow(wire_get32(top->field), top->step.integer, &sum)) return false;
  wire_put32(top->field, sum);
  if ((int64_t{sum} - top->limit.integer) * top->word > 0) {
    --g_loop_stack.count;  // pop_for: the frame is there
    *to = ins->next;
  } else {
    *to = ins->op3;
  }
  return true;
}
int next_dec_memo(const CodeUnit* u, LoopFrame* top, const InstrRec* ins);
inline bool next_memo(const CodeUnit* u, const InstrRec* ins, int* to) {
  if (g_loop_stack.count <= 0) return false;
  LoopFrame* top = reinterpret_cast<LoopFrame*>(g_loop_stack.buf) + g_loop_stack.count;
  if (guard_holds(top->guard) && top->unit == u) return next_memo_step(top, ins, to);
  const int dec_to = next_dec_memo(u, top, ins);
  return dec_to >= 0 && (*to = dec_to, true);
}

// The Gosub stack itself (frames 1..count of GosubFrame).
extern Container g_gosub_stack;

inline int get_gsd() { return g_gosub_stack.count; }

// Pushes a Gosub frame through the stack's growth (out of line).
int psh_gos_grow(CodeUnit* u, int32_t ret);

// Pushes a Gosub frame. Returns 0; error 31 as psh_for. In place while the
// buffer has room for one more frame (its last record is never used).
inline int psh_gos(CodeUnit* u, int32_t ret) {
  Container& c = g_gosub_stack;
  if (c.count + 1 >= c.cap) return psh_gos_grow(u, ret);
  ++c.count;
  GosubFrame* f = reinterpret_cast<GosubFrame*>(c.buf) + c.count;
  f->ret = ret;
  f->unit = u;
  return 0;
}

// Pops the innermost frame into *out (may be null). Returns 0, or -32
// without recording an error when the stack is empty (the caller names it).
inline int pop_gos(GosubFrame* out) {
  Container& c = g_gosub_stack;
  if (c.count < 1) return -E_STACK;
  if (out != nullptr) *out = reinterpret_cast<const GosubFrame*>(c.buf)[c.count];
  --c.count;
  return 0;
}
// A Gosub of a label of the running process that the compiler found (op3,
// no process evaluated) while the label trace is off: one more use of the
// unit counted in place (it holds one), the frame {next, u} pushed in place.
// Returns the label's index, or 0 with nothing done (gosub_i decides: the
// use through the loader, the stack's growth). The loop's pass does it too:
// it reads no variable, loads no unit and cannot fail.
inline int gosub_held(CodeUnit* u, const InstrRec* in) {
  if (in->op2 != 0 || in->op3 <= 0 || in->next <= 0 || lab_trace_on() || u->uses == 0 ||
      u->uses == UINT32_MAX || g_gosub_stack.count + 1 >= g_gosub_stack.cap)
    return 0;
  ++u->uses;
  return psh_gos(u, in->next) == 0 ? in->op3 : 0;  // (room checked: never fails)
}
// Return into the running unit u while it keeps another use, the trace off:
// the frame popped and the use given back in place, no switch. Returns the
// frame's return index, or 0 with nothing done (return_i decides: no frame,
// an error or interrupt frame, another unit).
inline int return_held(CodeUnit* u) {
  Container& c = g_gosub_stack;
  if (c.count < 1 || lab_trace_on()) return 0;
  const GosubFrame* f = reinterpret_cast<const GosubFrame*>(c.buf) + c.count;
  if (f->ret <= 0 || f->unit != u || u->uses <= 1) return 0;
  --c.count;
  --u->uses;
  return f->ret;
}
// The frame depth - n in place (n = 0 the innermost), null when none.
GosubFrame* gos_at(int n);

// Pops loop frames down to `depth`. Returns 0; error 32 "For" when the
// depth is already below it.
int unw_for(int depth);
// Pops Gosub frames down to `depth`: for each, calls the unit-switch hook
// with null when the frame's unit differs from the current one (`*cur`),
// releases the current unit's use and makes the frame's unit current.
// Returns 0; error 32 "Gosub" when the depth is already below it.
int unw_gos(CodeUnit** cur, int depth);

// ---- labels (control_flow_label.cpp) ----

// The index of label `label` in `t`, or error 39 named by the label.
int find_label(const CodeUnit* t, const char* label);

// The instruction index of the first label entry (from entry 1 on) with
// identifier `ide` whose instruction is at least `min` and at most the
// unit's instruction count; 0 when none.
int fnd_lab(const CodeUnit* u, int ide, int min);

// The label branch of Gosub and of the error and interrupt branches, from
// the current unit `u`: takes the process `proc` through the loader (one
// use; the current unit itself when `proc` is empty or is its name),
// finds the label (`lab_ix` when not 0, else `label` by name: error 39
// named by the label when missing), pushes the Gosub frame {ret, u} and
// makes the target the pending unit switch (calling the hook with it when
// it differs from u). Returns the label's index, or an error (the use
// taken is then given back).
int goto_lab(CodeUnit* u, const char* proc, const char* label, int lab_ix, int32_t ret);

// Goto without return frame into process `proc` (label by name): the
// target becomes the pending unit, holding one use in place of the unit
// left (released unless the caller of the run holds it). Returns the
// label's index or an error (nothing changed).
int goto_from(CodeUnit* u, const char* proc, const char* label);

// Takes process `proc` (the unit u itself when empty or its own name) with
// one use into *out and finds `label` in it. Returns the label's index, or
// an error (39 named by the label; the use given back).
int take_label(CodeUnit* u, const char* proc, const char* label, CodeUnit** out);

// Goto without return frame: the use of the unit left is given back,
// unless the caller of the running `execute` holds it (the run then gives
// back the new unit's use when it ends).
void leave_use(CodeUnit* left);

// Return to frame `f` from unit u: f's unit becomes the pending unit (the
// hook called with null when it differs from u) and u's use is given back.
void back_to(CodeUnit* u, const GosubFrame& f);

// The unit entered at the current level changes from `from` to `to`
// without a Gosub (Goto ... From, a dropped frame): `to` becomes the
// pending unit, and the hook gets one entry more or less when the
// innermost frame's unit now differs from the entered unit, or now equals
// it.
void relevel(CodeUnit* from, CodeUnit* to);

// A frame popped by Return or Resume that cannot be returned to: execution
// stays in u, which takes the frame's place (its unit's use given back as
// by leave_use).
void drop_frame(CodeUnit* u, const GosubFrame& f);

// The identifier at offset `off` of the unit's identifier pool, "" for an
// offset outside it or an identifier not ended within it.
const char* ins_ide(const CodeUnit* u, int off);

// ---- executors (control_flow_*.cpp) ----

int for_i(CodeUnit* u, int i);     // For (1)
int next_i(CodeUnit* u, int i);    // Next (3)
int while_i(CodeUnit* u, int i);   // While (5)
int wend_i(CodeUnit* u, int i);    // Wend (6): continue at op3
int goto_i(CodeUnit* u, int i);    // Goto (11): op3, or the label From op2
int if_i(CodeUnit* u, int i);      // If (7)

int gosub_i(CodeUnit* u, int i);   // Gosub (12)
int end_i(CodeUnit* u, int i);     // End (13) and Endstor (168)
int return_i(CodeUnit* u, int i);  // Return (14)
int chain_i(CodeUnit* u, int i);   // Chain (58)
int break_i(CodeUnit* u, int i);   // Break (83)
int case_i(CodeUnit* u, int i);    // Case (84)
int until_i(CodeUnit* u, int i);   // Until (91)

// The truth of a value (integer, decimal or double): 1 true, 0 false, or
// error 10 for another type.
int val_true(const TypedValue* v);

// Evaluates node `node` and gives its truth: 1, 0 or a negative error.
int cond_true(CodeUnit* u, int node);

// Evaluates node `node`, which must give a text, into `out` (8-bit, at
// most cap - 1 characters). Returns 0, or error 10 named `stmt`.
int eval_name(CodeUnit* u, int node, char* out, int cap, const char* stmt);

}  // namespace tmr
