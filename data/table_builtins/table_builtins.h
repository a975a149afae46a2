// table_builtins.h - the table system variables, the table built-ins and
// the storage of tmrsax.
#pragma once

#include "core/units/units.h"
#include "core/values/values.h"
#include "lang/vars/vars.h"

namespace tmr {

// Declares the table system variables (lockwait 16, stmmem 17, tmrlog 30
// read-only, and those of the open-table slots: filename 1, filenume 2,
// fileabre 3, tairec 6, tmrmto 40) and keeps TMRHSD as the default server
// of description files, and fills the translation hooks of where
// conditions (ini_wher). Returns 0 or the first declaration error.
int ini_filvar();
// The slot variables alone (part of ini_filvar).
int ini_slotvars();

// Accessors (VarAccessor contract) of filename, fileabre, filenume,
// tairec (also the table variable of class G) and tmrmto. Indexed ones:
// more than one index or a bad index is error 8 with the name; writes to
// the read-only ones error 62 with the name; a free slot reads as "" or 0
// and leaves no error. tmrmto: a value below 1 is error 50, above 255
// taken as 255; the open slots above it are closed from the highest down,
// a slot in use at a level of 0 or more stopping it with error 29.
int fil_namvar(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work);
int fil_abrvar(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work);
int fil_numvar(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work);
int rec_lenvar(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work);
int maxfil_var(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work);

// tmrsax: 11 texts of 64 characters (labels of the XML event handlers).
// sax_get copies element i into out (256 bytes; empty for i above 10);
// sax_set stores text (cut to 64 characters; i above 10 is ignored).
// Return 0.
int sax_get(int i, char* out);
int sax_set(int i, const char* text);

// tmrtrans: 1 while a transaction is open (the argument is not used).
// Evaluator of the node table; returns 0.
int tmrtrans_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

// Evaluators of nbrecord and rowcount (a table reference, else error 26
// "nbrecord_f"; rowcount counts with the attached conditions), uniqid (a
// table reference, else error 5 "uniqid_f"), filelev, filecla and
// filetyp (a table reference or an expression giving the slot: a negative
// slot is error 50, another argument error 5, both named by the built-in;
// 0 for a free slot).
int nbrecord_f(TypedValue* v, CodeUnit* u, const ExprNode* n);
int uniqid_f(TypedValue* v, CodeUnit* u, const ExprNode* n);
int filelev_f(TypedValue* v, CodeUnit* u, const ExprNode* n);
int filecla_f(TypedValue* v, CodeUnit* u, const ExprNode* n);
int filetyp_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

// Stores the table built-ins in the runtime's node table. Returns 0 or
// node_set's error.
int tbl_builtins_reg();

// Resolvers of the table class kinds: an abbreviation names the open
// table's slot (fnd_abr); kind F's hook gives its field class, kind G's
// its table-variable class. tbl_kinds installs both pairs.
int fil_resolve(const char* name);
int fil_hook_f(int slot);
int fil_hook_g(int slot);
int tbl_kinds();

}  // namespace tmr
