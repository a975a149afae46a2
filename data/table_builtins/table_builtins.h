// table_builtins.h - the table system variables, the table built-ins and
// the storage of tmrsax.
#pragma once

#include "core/units/code_unit.h"
#include "core/values/typed_value.h"

namespace tmr {

// Declares the table system variables (lockwait 16, stmmem 17, tmrlog 30
// read-only, and those of the open-table slots when the slot layer serves
// them) and keeps TMRHSD as the default server of description files.
// Returns 0 or the first declaration error.
int ini_filvar();

// tmrsax: 11 texts of 64 characters (labels of the XML event handlers).
// sax_get copies element i into out (256 bytes; empty for i above 10);
// sax_set stores text (cut to 64 characters; i above 10 is ignored).
// Return 0.
int sax_get(int i, char* out);
int sax_set(int i, const char* text);

// tmrtrans: 1 while a transaction is open (the argument is not used).
// Evaluator of the node table; returns 0.
int tmrtrans_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

// Stores the table built-ins in the runtime's node table. Returns 0 or
// node_set's error.
int tbl_builtins_reg();

}  // namespace tmr
