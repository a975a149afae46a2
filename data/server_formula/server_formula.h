// server_formula.h - server-side formulas: the table server's own node
// table (a reduced copy of the language's evaluator), evaluation of
// uploaded expressions, the four formula slots of a server table and the
// table of processes loaded for server-side process calls.
//
// The server node table holds, by node code: the operators 256..272; the
// constants 302, 303, 307, 378; the built-in functions 2, 6, 28, 30, 31,
// 37..50, 53..59, 65, 73..79, 90, 94, 95, 96, 98..102, 115 with the
// runtime's evaluators; the server-only nodes 336 (field reference), 335
// (key comparison) and 350 (server process call). Every other code is
// refused with error 4 named by the code in decimal (a program variable,
// a sub-expression, another built-in). The node layouts are drawn in
// core/tables/tables.h.
//
// NOTES
// - evafsr puts the server table in force for the call and restores the
//   previous active table on every path (an RAII guard), so nested
//   evaluations use it too.
// - Units reach the evaluators only after fsr_unit_chk (core/tables):
//   attach checks them once.
// - Formula link numbers are 0 (the table without a link) and 1..8.
#pragma once

#include <cstdint>

#include "core/tables/tables.h"
#include "core/values/values.h"

namespace tmr {

struct NodeTable;

// Fills the server node table and installs evafsr as the evaluator of
// core's server-side keys (fsr_set_eval). Returns 0. Runs once at the start
// of every table server; later calls do nothing.
int ini_fsr();
// The server node table (filled by ini_fsr).
NodeTable* fsr_nodes();

// Evaluates node `node` of u with the server node table. Returns 0 or the
// evaluator's error; error 26 "evafsr" for a node outside 1..node count.
int evafsr(TypedValue* v, CodeUnit* u, int node);

// Formula slots of a table (1..4).
// Attach: root 0 is a formula without condition: answers 0, takes no slot
// and frees the unit. Else the unit is checked (fsr_unit_chk) and the
// first free slot takes it; returns the slot number. Errors: 31 "fsratt"
// when the four are taken; 26 "fsratt" for a link outside 0..8; the
// check's and woptan's errors (the slot stays free, the unit is freed).
int fsratt(FsrTable* t, CodeUnit* u, int root, int link);
// Detach slot n (1..4): frees its unit, clears it. A free slot gives 0;
// error 26 "fsrdet" for n outside 1..4.
int fsrdet(FsrTable* t, int n);
// 1 when the current record passes every formula of that link, 0 when one
// fails, or the evaluation's error.
int fsrtst(FsrTable* t, int link);
// The condition node of a formula: the root itself (no analysis function
// is filled); error 26 "woptan" for a root outside the unit.
int woptan(const CodeUnit* u, int root, int link);

// Loaded processes (256 entries) for server-side process calls (350).
constexpr int kFsrProcs = 256;
// Runs a loaded process: (unit, label, arguments, count, result).
using FsrProcRunner = int (*)(CodeUnit* u, const char* label,
                              TypedValue* args, int count,
                              TypedValue* result);
// Enters a process under `name` (up to 255 characters). Returns its index,
// error 85 "fsrproc" when the table is full, 50 for a longer name.
int fsr_proc_add(const char* name, CodeUnit* u);
// Empties the table.
void fsr_proc_clear();
// The function that runs a process, set by the data servers that load
// processes (none in the runtime).
void fsr_set_runner(FsrProcRunner run);
// Runs process `name` for node 350. Returns 0 or error; 26 "fsrxprc" when
// no entry of that name holds a unit (or no runner is set). The running
// flag is set only during the call; the active node table is restored.
int fsrxprc(int mode, const char* label, const char* name, TypedValue* args,
            int count, TypedValue* result);
// 1 while a server-side process call runs, else 0.
int fsrbsy();

}  // namespace tmr
