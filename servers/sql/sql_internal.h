// sql_internal.h - what the files of the shared SQL layer share among
// themselves: the shared handlers registered in the operation array, the
// engine's internal steps, and small text helpers.
#pragma once

#include "core/units/units.h"
#include "lang/calls/process_cache.h"
#include "servers/sql/sql.h"

namespace tmr {

// ---- handlers (one file a family) ----
int sqlOpenTabCm(int h, DrvOpenBlock* blk);          // sql_open.cpp
int sql_close(int h, int cmd);
int sql_disconnect(int h);
int sql_errtext(int h, char* area);
int sql_execsql(ZoneHandle zone, const char16_t* text);
int sql_zero(int h, int32_t* out);

int sql_read(int h, int keyword, int parts, int mode, const uint8_t* kv,
             DrvAnsList* ans, int link, const char* hint);     // sql_read.cpp
int sql_select(int h, int keyword, int parts, const uint8_t* kv1,
               const uint8_t* kv2, int mode, int link, DrvAnsList* ans,
               int32_t rows, const char* hint);                // sql_select.cpp
int sql_countif(int h, int32_t link, int32_t* out);

int sql_insert(int h);                                         // sql_write.cpp
int sql_delete(int h, int32_t* out);
int sql_writef(int h, CodeUnit* u, int root, int32_t* out);

int sql_copy(int h, int32_t dest, int32_t* out);               // sql_copy.cpp
int sql_dupchk(int h, CodeUnit* u, int b1, int b2);

int sql_link(int h, CodeUnit* u, int n, const uint8_t* handles,
             const uint8_t* keys, const uint8_t* roots);       // sql_link.cpp
int sql_unlink(int h, int link);
int sql_cresel(int h, CodeUnit* u, int head, int flags, int link);
int sql_delsel(int h, int link);

int sql_keydcl(int h, CodeUnit* u, const uint8_t* roots, int n, int link,
               uint8_t* out16);                                // sql_keydcl.cpp
int sql_keyrel(int h, int key);

int sql_frmatt(int h, CodeUnit* u, int root, int link);       // sql_formula.cpp
int sql_frmdet(int h, int slot);
int sql_fsrclp(int h);                                         // sql_proc.cpp

// ---- engine steps ----

// The next row of the current query on cursor `kind` (0 read, 1 for);
// on the for cursor, the following sub-queries of the selection's plan
// when the current one has no more rows. Error 26 "meta_fetch" for
// another kind.
int sql_metafetch(SqlTable* st, int link, int flags, int kind, int key, int parts);

// The session's bind list (one statement at a time).
SqlBinds* sql_binds();

// Where pre-selection of table st for `link` appended to text: bounds of
// the formulas' comparisons and exact read conditions, then the
// translatable parts of their remaining conditions. `markers` is the
// count so far. Returns the new marker count or an error. *whole (when
// given) is 1 when the text holds every formula of the link whole (only
// comparisons of a column with a value of its own family, each written as
// a bound or an excluded value), 0 when a part of them is left to the row
// test: a set-based statement may run on the text only when it is 1.
int sql_presel(TextBuf* text, SqlBinds* b, int markers, SqlTable* st,
               int link, int* whole = nullptr);
// 1 when every formula slot of link is made of comparisons only (each of
// which may still give no bound: see sql_presel), else 0.
int sql_exact(SqlTable* st, int link);
// Translates node `node` of u into text: 0 translated, a positive node
// number when it (or a part) has no SQL form (text restored), negative
// on error. *markers counts the markers.
int ana_wher(CodeUnit* u, TextBuf* text, SqlBinds* b, int* markers,
             SqlTable* st, int node, int link);
// A value expression in SQL: 0 written exactly, 1 no SQL form (text
// restored), or an error. *family: 1 number, 2 text, 3 date, 0 unknown;
// *integer: 1 when of integer type.
int sql_exprtext(TextBuf* text, SqlTable* st, CodeUnit* u, int node, SqlBinds* b, int* markers,
                 int link, int* family, int* integer);
// Key query (see sql_keyq.cpp). Returns the level used or an error.
int sql_keyqry(TextBuf* text, SqlTable* st, const uint8_t* kv, int key,
               int parts, int mode, SqlBinds* b, int* markers, int level,
               int link);
// The sub-query plan from two key values.
int sql_mkplan(SqlPlan* p, SqlTable* st, int key, const uint8_t* lo,
               const uint8_t* hi);
// "build Key": key values from the formulas' read conditions.
int sql_buildkey(SqlTable* st, int key, uint8_t* lo, uint8_t* hi, int link,
                 int* lomode, int* himode);
// The column text of a field reference node (SQL_SUBCOL). 0 or error 26
// "CHAMFI" when the field is of no table of the request.
int sql_colref(char* out, SqlTable* st, CodeUnit* u, int node, int link,
               int target);
// The order clause of key `key` (descending flag of the read).
int sql_orderby(TextBuf* text, SqlTable* st, int key, int desc);
// Tests the current row against the formulas of `link`: 1 pass, 0 fail,
// or an error.
int sql_rowtest(SqlTable* st, int link);
// The result list of a read: the table and the link's tables, each with
// the packed image of its fields in the link's field list when the link
// has one (the answer sends it when the selection is asked for). Returns
// 0 or the error of building an image.
int sql_anslist(SqlTable* st, int link, DrvAnsList* ans);
// Request flags plus kRqLarge when the table or a linked one has binary
// or long columns.
int sql_rqflags(SqlTable* st, int link, int flags);
// Frees a cursor and marks it not positioned (kind 0 or 1).
void sql_unposition(SqlTable* st, int kind);
// Detaches the formulas and releases the keys of link n.
int sql_linkrel(SqlTable* st, int link);
// Normalises a condition for formula slot n of st (at attach).
int sql_normalise(SqlTable* st, int n);
// The cell whose column holds record offset `off` of st, or -1.
int sql_cellat(const SqlTable* st, int32_t off);
// Column list "a, b, c" of st into text (the names alone).
int sql_colnames(TextBuf* text, SqlTable* st);

// The process cache (sql_proc.cpp): the reader of compiled processes
// (null: the runtime's archive or TRT reader, as the loader in force);
// the count of kept processes; one process loaded by name with its label
// checked (entry index, or 38 / 39 / the reader's error); `table`, when
// not null, gives its folder to a name without one.
void sql_proc_set_reader(ProcReader r);
int sql_proc_kept();
// Forgets every entry without freeing, and the engine (a test's fresh
// start).
void sql_proc_reset();
int sql_proc_get(const char* name, const char* label, const char* table = nullptr);
// The zone of cache entry i (0: empty).
ZoneHandle sql_proc_zone(int i);
// The runner of node 350 (fsr_set_runner): runs `label` of u (its entry
// when empty) with `count` arguments by value; its result is what its End
// gives. Sets up the runtime's engine on the first call. Returns 0 or the
// call's error.
int sql_proc_run(CodeUnit* u, const char* label, TypedValue* args, int count,
                 TypedValue* result);

// 1 when h is 1..255 and open.
SqlTable* sql_state(int h);
void sql_set_state(int h, SqlTable* st);

// The expression node i of u, or null outside the unit.
const ExprNode* sql_node(const CodeUnit* u, int i);

}  // namespace tmr
