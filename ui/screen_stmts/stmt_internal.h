// stmt_internal.h - what the files of ui/screen_stmts share.
#pragma once

#include "core/units/units.h"
#include "core/values/values.h"

namespace tmr {

// The page of a page operand: class reference `clref` of u (a screen
// class [M:NAME] by its screen name or abbreviation, a class [ABBR] by its
// abbreviation), or the default screen when 0. Error 26 named `who` when
// there is no such live page.
int stmt_page(CodeUnit* u, int clref, const char* who);
// The level key of a statement: run level + 1 with Local, else `plain`.
int stmt_key(const InstrRec& ins, int plain);
// Stores v into the variable of reference node `node` (309) of u; an
// unqualified name held by no class is declared as for an assignment.
int stvar(CodeUnit* u, int node, TypedValue* v);

}  // namespace tmr
