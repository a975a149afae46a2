// stmt_internal.h - what the files of ui/screen_stmts share.
#pragma once

#include "core/screens/screens.h"
#include "core/units/units.h"
#include "core/values/values.h"
#include "ui/screen_stmts/screen_stmts.h"
#include "ui/screens/screens.h"

namespace tmr {

// The level key of a statement: run level + 1 with Local, else `plain`.
int stmt_key(const InstrRec& ins, int plain);
// Stores v into the variable of reference node `node` (309) of u; an
// unqualified name held by no class is declared as for an assignment.
int stvar(CodeUnit* u, int node, TypedValue* v);

// Field-list item `n` written as a text expression (`= expr`), read as a
// field reference (a name with its index, or a line). Returns 0 or the
// evaluation's or the reference's error.
int item_fldref(CodeUnit* u, int n, ScrFieldRef* ref);
// The columns of a Titcol instruction: its page operand, its block field
// (a variable or a line) and its first column (the one named, else 1)
// resolved, then fn called for each title with the next column the client
// shows (1-based). Returns 0 or the first error: the operands' ("coltit_i"
// 26, 5, 6, 35, 10 for a title that is no text) or fn's.
using TitcolFn = int (*)(ScreenPage* p, PageField* bf, PageBlock* b, int col, TypedValue* title);
int titcol_walk(CodeUnit* u, const InstrRec& ins, TitcolFn fn);

}  // namespace tmr
