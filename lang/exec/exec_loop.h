// exec_loop.h - the execution loop, its running state, the error and
// interrupt branches, and the services of other layers that it calls.
//
// `execute` and the error branch: see README.md. While interrupts are on
// (`Inter`), the client is asked once a second whether the user pressed the
// interrupt key; before every instruction the loop also takes the signals
// recorded since the last one (core/sys/base/signal.h sig_poll), so that a
// termination signal is handled at the next instruction, not inside the
// signal handler.
//
// NOTES
// - Text fields of the state are 8-bit, zero-terminated, cut to their size.
// - One thread: the state is process-wide.
#pragma once

#include <cstdint>

#include "core/units/units.h"
#include "core/values/values.h"
#include "lang/exec/exec_table.h"
#include "lang/vars/vars.h"

namespace tmr {

// Unit-switch hook: called with a unit when it becomes current and with
// null when it is left (the start-up keeps the stack of running units that
// `tmrpno` reads).
using UnitHook = void (*)(CodeUnit* u);

// The stack of running units (README.md): a unit is pushed while fewer than kUnitStackMax are on the
// stack (more are dropped), null pops one.
constexpr int kUnitStackMax = 255;
struct UnitStack {
  int depth;
  CodeUnit* at[kUnitStackMax];
};
inline UnitStack g_unit_stack{};
void unit_stack_hook(CodeUnit* u);
[[gnu::always_inline]] inline void unit_stack_step(CodeUnit* u) {
  UnitStack& s = g_unit_stack;
  if (u != nullptr) {
    if (s.depth < kUnitStackMax) s.at[s.depth++] = u;
  } else if (s.depth > 0) {
    --s.depth;
  }
}

// ---- services of other layers ----------------------------------------------

// The process cache and the label-call layer (lang/calls/process_cache.h,
// lang/calls/process_loader.h, lang/calls/subprog.h, lang/calls/label_call.h), reached
// through this record because those layers run the loop in their turn. By
// default its members are null; the label-call layer installs the whole
// record at its start-up (ini_calls), and a test may install its own. Every
// unit handed out by `prg_load` carries one use, which `rls_prg` gives back.
struct ExecLoader {
  // Takes the process `name` through the active loader. Returns an entry
  // number (> 0) with *out set, or a negative error.
  // Null: no process can be taken; fails with error 64 named by the name.
  int (*prg_load)(const char* name, CodeUnit** out);
  // Releases one use of `u`. Null: the use count drops by one (when above
  // 0), which is all a unit outside the cache needs.
  void (*rls_prg)(CodeUnit* u);
  // Takes one more use of a unit in use. Returns 0 or a negative error.
  // Null: the use count grows by one.
  int (*use_prg)(CodeUnit* u);
  // Writes one label-call trace line (kind 1 call, 0 return, 2 Gosub).
  // Null: no trace.
  void (*lab_trc)(const char* process, const char* label, int kind);
  // Puts a unit (holding one use) in the chain slot that the running
  // label-call layer starts once the loop has stopped. Null: Chain cannot
  // hand the unit on; it is released and Chain fails with error 4 "Chain".
  void (*set_chain)(CodeUnit* u);
  // The unit's per-call result object (a function call's result, that End
  // with an operand fills), null when none. Null: no unit has one.
  TypedValue* (*unit_result)(const CodeUnit* u);
};

// The client (the user-interface layer).
struct ExecClient {
  // Shows the pending error (and the text of error n) in an error box and
  // clears the error state. Null: nothing is shown, the state is cleared.
  int (*cli_err)(int n);
  // Shows an 8-bit text in an error box and waits for the acknowledgement.
  // Null: nothing is shown.
  int (*cli_errtxt)(const char* text);
  // Message box (kind 4 = question); returns the answer code or a negative
  // error. Null: error 24 "cli_box" (there is no user to ask).
  int (*cli_box)(int kind, const char* title, const char* text, int dflt, int flag);
  // Positive when the client reports a pending interrupt, 0 when not,
  // negative on a channel failure. Null: 0 (no client, no interrupt key).
  int (*cli_inter)();
};

// Transactions and For loops over tables (the tables room).
struct ExecTables {
  // 1 when a transaction is open, else 0. Null: 0.
  int (*trs_open)();
  // Rolls the open transaction back; `silent` 1 shows nothing. Returns 0
  // or a negative error. Null: nothing to roll back, 0.
  int (*trs_rol)(int silent);
  // Starts a For loop over a table (For with variant 3 or 4, 8 set aside):
  // the executor contract. Null: error 4 named "For".
  int (*for3)(CodeUnit* u, int i);
  // Next of the innermost table loop: the executor contract. Null: error
  // 26 "next3".
  int (*next3)(CodeUnit* u, int i);
  // Pops the innermost table loop (and its loop frame). Returns 0 or a
  // negative error. Null: error 32 "brk3".
  int (*brk3)();
  // Pops table loops down to `depth`; returns the depth or a negative error.
  // Null: 0.
  int (*unw_for3)(int depth);
  // Depth of the table-loop stack, read in place at each run's start and
  // end. Null: 0.
  const int* for3_depth;
};

// Install the services (copied). A null argument puts the defaults back:
// null members (the fallbacks).
void exec_set_loader(const ExecLoader* s);
void exec_set_client(const ExecClient* s);
void exec_set_tables(const ExecTables* s);

// The installed services (members may be null).
const ExecLoader& exec_loader();
const ExecClient& exec_client();
const ExecTables& exec_tables();

// What a call level saves and puts back besides its lists and switches, a bit each (0: none): a handler
// label set, an event bound (marked where set), the label-call trace on (then alone a found Gosub and
// Return hand their lines to `lab_trc`).
constexpr uint8_t kLevHandler = 1, kLevEvents = 2, kLevTrace = 4;
inline uint8_t g_level_busy = 0;
inline bool lab_trace_on() { return (g_level_busy & kLevTrace) != 0; }

// Through the services, with the fallbacks above.
int exec_prg_load(const char* name, CodeUnit** out);
void exec_rls_prg(CodeUnit* u);
int exec_use_prg(CodeUnit* u);
void exec_lab_trc(const char* process, const char* label, int kind);

// ---- running state -----------------------------------------------------------

constexpr int kLabelLen = 255;  // characters of a label name
constexpr int kProcLen = 254;   // characters of a process name
constexpr int kErrLineLen = 255;

constexpr uint8_t kWatchSums = 2;

// Bookkeeping of the innermost running `execute`, saved whole at its
// start and put back whole at its end by each nested run.
struct RunState {
  // Pending unit switch: becomes current after the executor returns (label
  // branches, Return, Resume, Goto From). Null when none.
  CodeUnit* pending;
  // The Gosub depth at the run's start, and whether the unit current at
  // that depth holds a use taken by `Goto ... From`.
  int32_t gos_base;
  // Error branches taken by the innermost run since its last successful
  // Resume (a handler that keeps failing is stopped at kErrBranchMax).
  int32_t err_branches;
  uint8_t goto_held;
  uint8_t report;  // the run's report flag, and the error its pass ended it with (pass_call)
  int32_t failed;
};

struct ExecState {
  RunState run;
  // Branch state of the running call level. An empty label means no branch.
  uint8_t inter;                    // interrupt switch, 0 off
  char onint_lab[kLabelLen + 1];    // Onintgo label
  char onint_proc[kProcLen + 1];    // and its process
  char onerr_lab[kLabelLen + 1];    // Onerrgo label
  char onerr_proc[kProcLen + 1];    // and its process
  // Pending error line: "PROC(12) : source line", built once per reported
  // error, cleared when shown or when the error branch is taken.
  char err_line[kErrLineLen + 1];
  char err_proc[kProcLen + 1];      // process of the last error
  int32_t err_lineno;               // and its line number
  // What the loop watches before each instruction (0: nothing, the common
  // case, one test): kWatchSums, Decimals and texts in working form written
  // back unless the instruction is an assignment or Next
  // (lang/exec/assign.h, set and cleared there).
  uint8_t watch;
  // The unit-switch hook given to ini_exec (null: none).
  UnitHook hook;
};

// Error branches a run takes in a row without a successful Resume before
// the next error is reported instead of entering the handler again.
constexpr int kErrBranchMax = 1000;

extern ExecState exec_state;

// Calls the unit-switch hook (the unit stack's in place).
[[gnu::always_inline]] inline void run_hook(CodeUnit* u) {
  UnitHook h = exec_state.hook;
  if (h == unit_stack_hook) {
    unit_stack_step(u);
  } else if (h != nullptr) {
    h(u);
  }
}

// The saved state of a call level (taken and put back by the label-call
// layer, `sv_lev` / `rs_lev`): the interrupt switch, the call level, the Onintgo and Onerrgo labels with their
// processes, and the mark of the seven default-instance lists it keeps
// (lang/vars/var_ref.h CallMark: copied aside only when the level changes them; the
// mark stays linked from sv_lev to rs_lev, so the record must not move or
// end in between).
// The four names are kept, one after the other with their 0s, in `texts`
// only when one of them is set (most levels have none): a block of the
// default zone freed by rs_lev.
struct LevelSave {
  uint8_t inter = 0;
  uint8_t named = 0;       // 1: the four names are in texts
  uint16_t call_level = 0;
  char* texts = nullptr;   // a block of the default zone
  CallMark mark{};  // with the symbol generation's (var_class.h)
};

// ---- start-up ----------------------------------------------------------------

// Sets up the loop and Gosub stacks in a new memory zone (ini_stk), keeps
// the unit-switch hook, fills the master executor table from its list and
// copies it to the live table, clears the running state, installs the
// runtime's `errp` built-in in the runtime's node table and, once the
// system variables are set up, registers `tmrium` (number 93, one byte of
// plain storage). Returns 0, error 31 when the zone cannot be created, or
// the registration's error. May be called again (a test, a new session
// state): the old stacks' zone is freed first.
int ini_exec(UnitHook hook);

// ---- the loop ----------------------------------------------------------------

// Runs unit `u` from instruction `start` (README.md: its frames unwound, an index outside the unit error
// 26). `report` is 1 for top-level runs (the process MENU, Run, the signal processes), 0 for nested runs
// (label calls, subprogram bodies, events). Returns the last index an executor returned (0 after a normal
// stop), or minus the first error that ended the run; the hook is called with null at its end, the fields
// still in working form left to the caller (assign.h, sum_work_drop).
int execute(CodeUnit* u, int start, int report);
// A caller's record of the lean start of its runs from `start` (README.md).
struct LeanWalk {
  uint32_t world;  // the world count it was made under (0: none)
  uint16_t start, from, idle;  // past the statements without executor from `start` (idle: start, none after)
  uint8_t steps;  // the implicit assignments in a row from `from`,
  uint8_t end;    // and after them an End (1: plain, 2: of a value) or (3) an If each of whose ways leads,
  uint16_t ends[2];  // past statements without executor, to an End: those Ends (the way not taken, taken)
};
// execute (report 0) from `start` for a caller keeping `walk`, made again for another start or table.
int execute_walk(CodeUnit* u, int start, LeanWalk* walk);

// The interrupt check (also given to the client layer at start-up): with
// the switch off returns `next`; else records the line of instruction i,
// goes to the Onintgo label (returning its index) or, without one, asks the
// user: answers 4 and 5 roll back an open transaction and return 0 (stop),
// other answers return `next`, a negative answer is returned as the error.
int int_chk(CodeUnit* u, int i, int next);

// The error branch for error n at instruction i (README.md): the position recorded when no error line
// is pending; -n once reported (err_rep), else the label's index (the pending line cleared) or the
// branch's own error.
int err_brn(CodeUnit* u, int i, int n, int report);

// Reports error n of unit u: rolls back an open transaction (silently when
// report is 0), builds the pending error line (err_src) and, when report is
// 1, shows the error (aff_err). Returns -n.
int err_rep(CodeUnit* u, int n, int report);

// Builds the pending error line when none is pending: the unit's name,
// "(", the recorded line, ") : " and that line of the unit's source file
// (TRT/<name>.src), leading blanks and tabs skipped, cut to 255 characters.
// A source whose first line starts with "#<TmrT" counts its lines after
// that header. A missing or shorter source adds no text.
void err_src(CodeUnit* u);

// Line and second word of the position of instruction i: the first word
// of its position entry minus the first word of entry 0, and its second
// word; 0 and 0 when the unit or the index is not valid. Either out pointer
// may be null.
void ins_pos(const CodeUnit* u, int i, int* line, int* second);

// Shows error n (ExecClient cli_err) then, when an error line is pending,
// that line in a second error box (cli_errtxt), and clears the line.
void aff_err(int n);

// Built-in errp (3): the name of the process of the last recorded error as a text. Returns 0 or a memory error.
int errp_f(TypedValue* v, CodeUnit* u, const ExprNode* n);
// The same name, and the formatted text of the last error (errtxt), as
// UCS-2 text of at most cap - 1 characters, terminated. Return the length.
int errp_u(char16_t* out, int cap);
int errm_u(char16_t* out, int cap);

// ---- branch statements ---------------------------------------------------------

// Onerrgo (51) and Onintgo (80): the label is the identifier at op1, the
// process the text of expression op2 (error 10 named by the statement) or,
// without op2, the current unit's name; an empty label switches the branch
// off. Continue at next.
int onerrgo_i(CodeUnit* u, int i);
int onintgo_i(CodeUnit* u, int i);

// Inter (54) and Nointer (55): without op1 Inter switches interrupts on and
// Nointer off; with op1, Inter switches them on when its value is not zero
// (Nointer the other way round). Continue at next.
int inter_i(CodeUnit* u, int i);

// Resume (52): pops the error frame and continues after the failing
// instruction (For, Sql, While: after the loop; If: after its Elsif chain;
// Case: after its When chain; Return: stops). A frame that is not an error
// frame fails with error 32 (its unit released), as does an empty stack.
// With a label (op1, the identifier of the label, and op2, an optional
// process expression), resumes at that label instead, in the named process
// when one is given. The error state is cleared.
int resume_i(CodeUnit* u, int i);

}  // namespace tmr
