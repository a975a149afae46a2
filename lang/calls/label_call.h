// label_call.h - label calls: the call level, `call_lab`, `call_labx`, the
// Call statement's executor and its argument evaluation, the closers of a
// call level and the label-call trace.
//
// Every label call (Call, events, the debugger, the XML parser's handlers,
// web-service requests) is a nested run of the execution loop one call
// level deeper:
//
//   call_lab(U, L, A, F, R)
//     current event block set aside, level state saved (sv_lev)
//     level + 1, current event block cleared
//     trace (1)  prg_run(U, L, F, A, R)  trace (0)
//     cl_lev(the call's level + 1): the closers close what the call
//       opened (tagged one above the level it ran at); the caller's own
//       (tagged with the call's level) stay
//     uses of the call's event block released, saved block put back,
//     level state restored (rs_lev)
//     -> the first error of these steps, else 0
//
// The screen, table and window layers tag what they open with the call
// level and register a closer (add_cl_lev) that releases it when a level
// ends.
//
// NOTES
// - Restoring runs in every case, also after the call failed; the first
//   error is the one returned.
// - Label calls nest at most kCallDepthMax levels deep: a process that
//   calls itself without end fails with error 32 instead of overflowing
//   the machine stack (and the 16-bit call level).
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/units/units.h"
#include "core/values/values.h"
#include "core/mem/mem.h"
#include "lang/vars/vars.h"

namespace tmr {

struct LevelSave;  // lang/exec/exec_loop.h

// Deepest call level a label call may open.
constexpr int kCallDepthMax = 500;

// ---- start-up (label_call_init.cpp) ----

// Start-up of the process and call layer, after the executor set-up and
// the node table's: sets the cache size from `tmrmpr` (ini_pr), makes the
// event blocks' zone, installs the loop's loader services (ExecLoader:
// prg_load, rls_prg, use_prg, lab_trc, set_chain, unit_result), stores the
// executors of Call, Vbcall, Onkey and Onevent (exec_reg) and
// the built-ins trtcou, tmrpno, progcan, progsiz, progusd and progldd in
// the runtime's node table. Returns 0 or the first error.
int ini_calls();

// ---- call level (label_call.cpp) ----

// The call level: 0 at top level, one more per label call, Run and Men
// event run (16 bits).
int call_lvl();
void set_call_lvl(int level);

// A closer of the call level `level` (screen pages, open tables, boxes):
// releases what was opened at that level. Returns 0 or a negative error.
using LevelCloser = int (*)(int level);

// Registers a closer (at most 8; the same one twice counts once). Returns
// 0, or error 85 "add_cl_lev" when the list is full, 26 for null.
// `open`, when given, is a count the closer's layer keeps of what it holds
// open (read at each level's end): while it reads 0 the closer would
// release nothing and is not called.
int add_cl_lev(LevelCloser fn, const int* open = nullptr);

// Runs every closer, in the order they were registered, for `level`.
// Returns 0 or the first error (every closer runs).
int cl_lev(int level);

// ---- saved state of a call level (label_call_level.cpp) ----

// Takes the call level's state: the interrupt switch, the call level, the Onintgo and Onerrgo labels with
// their processes (lang/exec/exec_loop.h exec_state), the default-instance
// lists 0, 1, 2, 3, 5, 6 and 8 (a mark: they are copied aside when first
// changed), and a mark of the symbol generation. The record stays linked
// until rs_lev (or until sv_lev takes it again). Returns 0, or error 31
// when the room for the lists' copies cannot be had (nothing is saved:
// no rs_lev then).
int sv_lev(LevelSave* s);

// Puts a saved state back (closing its lists' mark; also when records
// taken after it are still open) and gives back the symbol generation's mark that
// sv_lev took (lang/vars/var_class.h): the caller's resolved references stay
// valid unless the caller's variables changed meanwhile.
void rs_lev(LevelSave* s);

// ---- calls (label_call.cpp) ----

// Calls label `label` of `u` one level deeper (above). `flags` and
// `report` as for prg_run (subprog.h). Returns 0 or the first error;
// error 32 "call_lab" when the call level is already kCallDepthMax
// (nothing is run); 31 when the saved state cannot be had (the caller's
// event block, when it holds a binding, is copied into a block of the
// event blocks' zone for the call).
int call_lab(CodeUnit* u, const char* label, ArgRec* args, int flags, int report);

// The entry point of Call, the XML parser and web services: with `proc`
// (not null, not empty) the process is loaded through the active loader,
// else `u` takes one more use; the unit's result object becomes `result`
// (the previous one is put back after); call_lab(unit, label, args, flags
// 3, report 0); the use is released. Returns 0 or the first error
// (the load's, then the call's).
int call_labx(CodeUnit* u, const char* proc, const char* label, ArgRec* args,
              TypedValue* result);

// (lab_level<true>, the kept call's level in its caller's frame:
// label_call_run.h.)

// ---- Call and Vbcall (label_call_stmt.cpp) ----

// The kept call of a label of `u` itself (call_site.h): `site` is the
// record of the call (u as it is now) with the label read in u's
// identifier pool (site->label); `first` the argument list (0: none);
// `stmt` the statement number errors are named by (0: "func"); `result`
// the unit's result object for the call (func). Evaluates the arguments
// (counted by an earlier run when the record holds their count), then
// calls through lab_level<true> when the record's plan still holds, else
// through call_labx, leaving the count and plan in the record. Returns 0
// or the first error.
struct CallSite;
int call_kept(CodeUnit* u, CallSite* site, int first, int stmt, TypedValue* result);

// What a kept way returns when the general way must run instead.
constexpr int kNotKept = -200000;

// Evaluates the argument list starting at node `first` of `u` into
// records of their own on the frames' stack (lang/vars frm_take: one for
// each and the end record, of mode 0), *local set to them (null when none
// were taken): a variable reference (node 309 or 310) becomes a
// by-reference record with its index ranges, any other node a by-value
// record of its value. The caller gives them back (frm_give) after
// freeing their values (free_args). `stmt` names the errors: a statement
// number (its keyword), or 0 for "func". Returns the count, or the
// evaluation's error (the values made so far freed), error 26 for a list
// that ends early (a node 0 or outside the pool, or a cycle), E_NOMEM.
int ev_argsf(CodeUnit* u, int first, int stmt, ArgRec** local);

// Frees the texts of the by-value records of an argument array (not the
// array itself).
void free_args(ArgRec* args);

// Executor of Call (99) and Vbcall (172): variant bit 1 (value 1): op2 is
// a process expression (must be text, error 10), else the identifier at
// offset op2 (0: the current process); bit 2 (value 2): op1 is a label
// expression (text, error 10 named by the statement), else the identifier
// at offset op1 (0: error 26 named by the statement). op3: the first
// argument node. Call runs call_labx; Vbcall fails with error 4 "Vbcall".
// Returns the instruction's `next`, or a negative error.
int call_i(CodeUnit* u, int i);

// ---- trace (label_call_trace.cpp) ----

// The call trace stream (null: off, the default; set through `dbgstr`)
// and the deepest call level it writes (element 20 of `dbglong`, 0 at
// start: only calls made at top level).
void set_lab_trace(FILE* stream);
FILE* lab_trace();
void set_lab_trclev(int level);

// Writes "%s, %s(%d) : %d\n" (process, label, kind: 1 call, 0 return, 2
// Gosub, millisecond clock) and flushes, when a stream is set and the
// call level is at most the trace level.
void lab_trc(const char* proc, const char* label, int kind);

// As lab_trc for a line written at call level `level`: a label call traces
// its call and its return at the level it is made from, so that with the
// trace level 0 the calls made at top level are the ones traced.
void lab_trc_at(const char* proc, const char* label, int kind, int level);

// ---- test support ----

// Level 0, no closer, no stream, trace level 0.
void lab_test_reset();

}  // namespace tmr
