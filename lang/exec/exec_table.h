// exec_table.h - the executor table: one statement executor per opcode
// (README.md: how the loop uses it, how it is filled, what a statement
// without executor holds).
//
// How an instruction's words read (InstrRec fields, core/units/code_unit.h):
//   opcode   the statement's keyword number (lang/parse/keyword_list.h ST_xxx),
//            254 a label, 255 an implicit assignment
//   variant  statement-specific form flag
//   next     index of the instruction that follows in sequence (0 stops)
//   op1..op3 operands: expression nodes, identifier-pool offsets or
//            instruction indexes, per statement
// Instruction 0 means stop; valid indexes are 1 to the instruction count.
//
// The live table changes only through st_ins (recording mode of the screen
// layer), ld_exec and trc_exec (debugger).
//
// NOTES
// Executors run one at a time (one thread); an executor may itself run a
// nested execution loop (label calls).
#pragma once

#include "core/units/units.h"

namespace tmr {

constexpr int kExecSlots = 257;   // opcodes 0 to 256

// The executor contract: runs instruction `i` of unit `u`. Returns the
// next index (> 0), 0 to stop the loop normally, or a negative error
// number recorded with seterr. REQUIRES: 1 <= i <= the instruction count
// (the loop checks it before the call).
using ExecFn = int (*)(CodeUnit* u, int i);

struct ExecTable {
  ExecFn fn[kExecSlots];
};

// The master table (filled from the list before main and by
// ini_exec_table) and the live table used by `execute`.
extern ExecTable exec_master;
extern ExecTable exec_live;

// What the loop's pass steps itself (-1 or false: a tracer took an
// executor's place), made again at each change of the live table.
struct ExecPassOps {
  int next_op, assign_op;  // Next's and the implicit assignment's opcodes
  bool conds, gosubs;      // If, While, Until, Wend and Case; Gosub and Return
};
extern ExecPassOps exec_pass_ops;

// Start-up part of ini_exec: puts the list's contents back into the master
// table (undoing exec_reg) and copies it to the live table. Returns 0.
int ini_exec_table();

// Stores `fn` for `opcode` in the master and the live table: how another
// room installs its executors at start-up. Returns 0; error 26 "exec_reg"
// for a null function or an opcode outside 0..256 (nothing changed).
int exec_reg(int opcode, ExecFn fn);

// Replaces one live entry. Returns 0; error 26 "st_ins" for a null function
// or an opcode outside 0..256 (nothing changed).
int st_ins(int opcode, ExecFn fn);

// Copies the 257 entries of `t` into the live table. Returns 0; error 26
// "ld_exec" for a null table.
int ld_exec(const ExecTable* t);

// Redirects to `tracer` the live entry of `opcode`, or every live entry
// when opcode is 0, saving the previous entries at the same positions of
// `save`. Returns 0; error 26 "trc_exec" for a null table or tracer or an
// opcode outside 0..256 (nothing changed).
int trc_exec(int opcode, ExecTable* save, ExecFn tracer);

// The live executor of `opcode`, or null outside 0..256.
ExecFn exec_get(int opcode);

// The master executor of `opcode`, or null outside 0..256 (the debugger's
// tracing executor runs the statement through it).
ExecFn exec_master_get(int opcode);

// The default executor: returns the instruction's `next`.
int ins_next(CodeUnit* u, int i);

// The executor of a statement that has none: fails with
// error 4 named by the statement's keyword ("Read"); an opcode without
// keyword is named by its number in decimal.
int no_exec(CodeUnit* u, int i);

}  // namespace tmr
