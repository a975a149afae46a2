// stmt_internal.h - what the files of ui/screen_stmts share.
#pragma once

#include "core/units/units.h"
#include "core/values/values.h"
#include "ui/screen_stmts/screen_stmts.h"

namespace tmr {

// The level key of a statement: run level + 1 with Local, else `plain`.
int stmt_key(const InstrRec& ins, int plain);
// Stores v into the variable of reference node `node` (309) of u; an
// unqualified name held by no class is declared as for an assignment.
int stvar(CodeUnit* u, int node, TypedValue* v);

}  // namespace tmr
