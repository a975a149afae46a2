// subprog.h - running a process or a label of it in a call level:
// `prg_run`, argument binding (`cre_args`), `run_prg`, the chain slot and
// the per-call result object.
//
// prg_run (unit U, label, flags F, arguments A, report R):
//
//   start = U's entry, or the label found by name (39 when missing)
//   F & 2: new zone + class L (kind 8); kind-8 marker to the front of the
//          search order; class L in front of (F & 4) or in place of the
//          front of the kind-8 list; arguments bound into it (cre_args)
//   declaration class = current L (F & 1) or current V
//   chain slot, Onerrgo, Onintgo cleared; execute(U, start, R)
//   while the run ended with 0 and a Chain filled the chain slot:
//          run the chained unit from its entry the same way, then release
//          the chain's use
//   class L deleted, declaration class restored
//
// Parameters: a Subprog (100), Storpro (167) or Funprog (180) start
// instruction names its first parameter node in op2 and its declarations in
// op3 (declaration instructions linked through `next`, each listing its
// variables from its own op3; `variant` the type, op2 the kind 102 Variable,
// 103 Value, 104 Const). A by-value argument becomes a local copy; a
// by-reference argument bound to Variable is an alias of the caller's
// element range (writes go through), bound to Const an alias that refuses
// writes (error 62), bound to Value a copy of every element.
//
// NOTES
// - The use a Chain takes on its target is released when the chained run
//   ends (also on failure): a chained process stays cached, not in use.
#pragma once

#include <cstdint>

#include "core/units/units.h"
#include "core/values/values.h"
#include "lang/exec/exec.h"
#include "lang/vars/vars.h"

namespace tmr {

// prg_run flags.
constexpr int kRunDeclL = 1;   // declarations go to the new class L (else V)
constexpr int kRunNewL = 2;    // create a class L for the call
constexpr int kRunLFront = 4;  // put it in front of the kind-8 list

// Statement numbers of a subprogram's start and its parameter kinds.
constexpr int kStSubprog = 100;
constexpr int kStStorpro = 167;
constexpr int kStFunprog = 180;
constexpr int kParVariable = 102;
constexpr int kParValue = 103;
constexpr int kParConst = 104;

// ---- runs (subprog_run.cpp) ----

// Runs unit `u` from its entry (label "" or null) or from the named label.
// Returns execute's result (0 after a normal stop) or a negative error.
// A null unit returns 0. Errors: 26 "prg_run" for arguments without flag
// 2; 39 (label) for a missing label, or for a Subprog start in a unit that
// carries a result object; 69 (label) for a Subprog with parameters and no
// arguments; cre_args's errors; class and zone errors; the run's error.
// Whatever the result, the class L is deleted and the declaration class
// restored.
int prg_run(CodeUnit* u, const char* label, int flags, ArgRec* args, int report);

// Loads process `name` (one use), saves the call level's state, runs the
// process from its entry point (flags 2, no arguments, report 1), puts the
// state back, commits a transaction left open (silently when `silent`),
// and releases the unit. Returns the run's result, else the commit's
// error, else the load's error.
int run_prg(const char* name, int silent);

// The commit run_prg makes of a transaction left open (the tables room's
// trs_com, installed at start-up): `silent` 1 shows nothing; returns 0 or
// a negative error. Null: no commit (a transaction stays open only when
// the tables room is there, and it installs this).
void set_run_commit(int (*commit)(int silent));

// ---- arguments (subprog_args.cpp) ----

// Binds arguments `args` (ended by a record of mode 0) to the parameters
// of the subprogram that starts at instruction `start` of `u`, declaring
// them in class `cls`. Stores each argument's parameter kind in its record.
// Returns 0. Errors: 26 "cre_args" for a start that is not Subprog,
// Storpro or Funprog, or an argument of an unknown mode; 69 (label) for a
// start without parameters or a count of arguments other than the
// parameters'; 70 (label) for a by-value argument bound to Variable or
// Const; 55 for a parameter of more dimensions than its argument (or a
// by-value argument given to an array parameter); declaration errors (61
// a parameter declared twice...). Parameters declared before a failure
// stay in the class (the caller deletes the class).
int cre_args(CodeUnit* u, int start, const char* label, ArgRec* args, int cls);

// ---- chain slot and result object (subprog_run.cpp) ----

// The chain slot: the unit a Chain statement loaded, run by prg_run when
// the current run stops. set_chain takes over the use the caller took on
// `u` (prg_load); a unit already in the slot is released. Null empties
// the slot (releasing what it held).
void set_chain(CodeUnit* u);
CodeUnit* chain_unit();

// The per-call result object of a unit (a function call's result, written
// by End and Endstor), null when none. set_unit_result returns the
// previous one. Kept in the unit's `loader` word.
TypedValue* unit_result(const CodeUnit* u);
TypedValue* set_unit_result(CodeUnit* u, TypedValue* result);

// ---- built-ins (subprog_builtin.cpp) ----

// trtcou (134): the name of the unit in which it is evaluated, as a long
// text. Node-table evaluator signature.
int trtcou_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

// tmrpno (136): for the integer argument n, the name of the unit n entries
// below the top of the stack of running units (lang/session/startup.h; 0 = the
// top), or an empty text when n is negative or beyond the stack.
int tmrpno_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

// ---- the stack of running units (read by tmrpno) ----
// The unit-switch hook given to the executors: a unit is pushed while
// fewer than 255 are on the stack (more are dropped), null pops one
// (lang/exec/exec_loop.h: the loop's own stack, kept in place).
inline constexpr UnitHook st_unit_hook = unit_stack_hook;
// The stack's depth and entry i (1 = the first pushed .. depth; null
// outside).
int st_unit_depth();
CodeUnit* st_unit_at(int i);

}  // namespace tmr
