// debug.h - the debugger hooks and the diagnostic system variables.
//
// The debugger is itself a process of the language (by default
// "!debugger", the system folder's process "debugger"); the runtime only
// gives it hooks:
//
//   dbg_sw(1)  class LDB made, label INIDBG called, every live executor
//              slot redirected to trace_i (the old slots kept)
//   trace_i    before each instruction: breakpoints, then a stop
//              (dbg_stp: label INPDBG called with the position, the
//              instruction's description and LDB's variables), then the
//              statement run through the master table
//   dbg_sw(0)  live slots put back, label ENDDBG called, LDB deleted
//
// The names of the process and its labels are the system variables tmrdpg,
// tmrdbo, tmrdbx and tmrdbc (120 to 123). The class LDB holds DBGCCR,
// DBGOPT, DBGBNB and DBGBNF, kept in fixed storage of this layer.
//
// Mode word: 203 runs, stopping only at breakpoints; any other value stops
// before the next instruction; with 202 the stopped instruction runs in
// mode 203 (nothing inside it stops) and the mode is 202 again after it.
//
// Diagnostic variables (ini_dbgvar): dbglong (105), dbgstr (106), dbgmode
// (49) and dbglog (109), served by their accessors alone. What they show
// of the rooms above the language runtime (open tables, screen pages, the
// table servers' traces, the client's display) comes through DiagServices
// and the dbglong handler table, installed by the program at start-up.
//
// NOTES
// - One thread per process: the state is process-wide.
// - Trace files named through dbgstr (131 to 133) are private files of the
//   user (mode 0600, a symbolic link at the path refused).
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/units/units.h"
#include "core/values/values.h"
#include "lang/vars/vars.h"

namespace tmr {

// ---- the debugger ----------------------------------------------------------

constexpr int kDbgRun = 203;     // run, stopping only at breakpoints
constexpr int kDbgStep = 201;    // stop before the next instruction
constexpr int kDbgOver = 202;    // run the stopped instruction whole, then stop
constexpr int kDbgOff = 7;       // option that switches the debugger off
constexpr int kDbgBreaks = 8;    // breakpoints at most
constexpr int kDbgBreakLen = 31; // characters of a breakpoint

// Start-up: registers tmrdpg, tmrdbo, tmrdbx, tmrdbc (8-bit texts of 127
// characters, acc_txt8) with their defaults and stores the executor of
// Dbgaff (59). Returns 0 or the first registration error. May be called
// again after a new class S (the defaults are put back).
int ini_dbg();

// Switches the debugger on (on != 0) or off. Returns 0, or the error of
// loading the debugger process or of its INIDBG / ENDDBG label; a failed
// INIDBG leaves the debugger off. Switching on twice runs INIDBG once.
int dbg_sw(int on);

// 1 while the debugger is on.
int dbg_on();

// The mode word.
int dbg_mode();

// The tracing executor put in every live slot while the debugger is on
// (executor contract). Error 26 "trace_i" for an index above the unit's
// instruction count.
int trace_i(CodeUnit* u, int i);

// One stop at instruction i of u: calls the INPDBG label. Returns the
// option the label left in DBGOPT (0 without a stop: a unit that is not a
// process, an instruction without line), or a negative error.
int dbg_stp(CodeUnit* u, int i);

// The description of instruction i of u into out (cap bytes, cut to fit).
// Returns 0, or error 26 "insdsc" for an assignment whose target is
// neither a variable nor a system variable, or an index outside the unit.
int insdsc(const CodeUnit* u, int i, char* out, int cap);

// Dbgaff (59): switches the debugger on; its error is cleared; continues
// at next.
int dbgaff_i(CodeUnit* u, int i);

// The screen layer's state that a stop saves and puts back (the status
// words and the current field's 13-character name). Null: nothing of the
// screen is saved. The error-number word is saved by the debugger itself.
struct DbgScreenState {
  int16_t words[3];
  char field[14];
};
void dbg_set_screen(void (*save)(DbgScreenState*), void (*restore)(const DbgScreenState*));

// ---- diagnostic variables ---------------------------------------------------

// A dbglong handler: fills *v with an integer for element `element`.
// Returns 0 or a negative error.
using DbglFn = int (*)(TypedValue* v, int element);
constexpr int kDbglHandlers = 131;

// Stores the handler of dbglong element `element` (0..130; null removes
// it). Returns 0, or error 26 "dbgl_set" for an element outside 0..130.
int dbgl_set(int element, DbglFn fn);

// What the diagnostic variables reach of the rooms above the language.
// Every member may be null, with the stated fallback.
struct DiagServices {
  // dbgstr 129 (trace) and 130 (log): asks the server of the current
  // default table to open its file under `dir`; 128 only checks that there
  // is one. Returns 0 or a negative error (7 when the default table is not
  // open). Null: error 7.
  int (*server_trace)(int which, const char* dir);
  // Display messages 37 and 38 to the client (the first text, then the
  // second). Null: nothing is sent.
  int (*cli_tsu)(int code, const char* text1, const char* text2);
};
void diag_set_services(const DiagServices* s);

// Start-up (ini_reb): registers dbglong, dbgstr, dbgmode and dbglog and
// installs the handlers that this layer serves itself (elements 0, 6 and
// 106). Returns 0 or the first registration error.
int ini_dbgvar();

// Start-up step of the diagnostics: ini_dbg, then ini_dbgvar. Returns 0 or
// the first error.
int ini_diag();

// The accessors (VarAccessor contract).
int io_dbgl(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work);
int io_dbgs(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work);
int io_dbgm(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work);
int io_dbgt(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work);

// dbgmode element 0..2 (0 outside); element 0 is read by the screen layer.
int dbg_modebyte(int element);

// The text of dbglog element 1..3, null when it has none (element 3 is
// passed on to remote sessions).
const char16_t* dbg_logtext(int element);

// The debug-log stream set through dbgstr(133), null when none.
std::FILE* dbg_logstream();

// Test support: debugger off without calling its labels, breakpoints and
// modes cleared, the dbglog texts released, the streams closed.
void dbg_test_reset();

}  // namespace tmr
