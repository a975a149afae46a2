// transactions.h - transactions of the language and the SQL statements.
//
// A transaction spans every table server of the session and is tied to
// the call level at which it began:
//
//   trs_beg / Trbegin at call level L-1
//     level state saved (LevelSave), call level L = L-1 + 1,
//     transaction level = L, begin on every connection (fsrtrb);
//     Trbegin also closes the tables above L and opens its own at L + 1
//   ... statements run at level L; a deeper level (a label call) cannot
//       end the transaction (error 32)
//   trs_com / trs_rol at level L
//     cl_lev(L + 1) closes what the transaction's levels opened, the saved
//     state is put back (call level L-1), transaction level 0, then
//     commit or rollback on every connection (fsrcom / fsrrol)
//
// A connection made while the transaction is open is sent begin at once by
// the table client (fsrcon), so the commit and the rollback reach it.
//
// SQL statements: Execsql sends a text to a database server (connection
// command 13), Anasql asks it to describe the result columns (command 16)
// into an array, Sql opens the result as a temporary table and loops over
// its rows like For over a table.
//
// NOTES
// - Whatever step of an end fails, the transaction level is 0 and the
//   call-level state restored afterwards; the first error is returned.
// - A failing begin (the broadcast, or Trbegin's opens) undoes the level
//   and state it took and rolls back the connections that had begun, so
//   that the session can begin again.
#pragma once

#include <cstdint>

#include "core/tables/tables.h"
#include "core/units/units.h"
#include "data/table_open/table_open.h"

namespace tmr {

struct ExecTables;  // lang/exec/exec_loop.h

// ---- transactions (trs_level.cpp) ----------------------------------------

// The call level of the open transaction, 0 when none.
int trs_level();
// 1 while a transaction is open on the servers (tmrlog), else 0.
int trs_open();

// Begins a transaction at a new call level. Returns 0. Errors: 49
// "trs_beg" when one is open (nothing changed); the begin broadcast's
// errors (the level and state are then as before the call).
int trs_beg();

// Commit (trs_com) or rollback (trs_rol) at the transaction's level:
// `silent` 0 shows message 34 (35) of chapter 14 in an error box when all
// went well. Returns 0. Errors: 32 (named by the routine) when the call
// level is not the transaction's (nothing changed); else the first error
// of closing the levels above, then of the commit/rollback broadcast - in
// every case the transaction level is then 0 and the saved state back.
int trs_com(int silent);
int trs_rol(int silent);

// Fills the transaction members of the execution loop's services
// (trs_open, trs_rol); the other members are left as they are.
void trs_tables(ExecTables* t);

// The closer of a call level for the tables (lib_fils mode 0 from that
// level): registered with add_cl_lev so that the end of a level - a label
// call, a transaction - releases the tables it named. Returns 0 or the
// first error.
int tbl_cl_lev(int level);

// Stores the executors of Trbegin, Commit, Rollback, Sql, Storpro, Anasql
// and Execsql (exec_reg) and registers tbl_cl_lev as a closer of call levels.
// Returns 0 or the first error.
int trs_exec_reg();

// For tests: no transaction level, no saved state.
void trs_test_reset();

// ---- statements (trs_stmt.cpp) --------------------------------------------
// Executor contract (lang/exec/exec_table.h): the next index or an error.

// Trbegin (77): as trs_beg, then the table list of op1 (as File), the
// tables at levels above the new call level closed (lib_fils mode 1),
// begin on every connection, the tables opened at transaction level + 1,
// the symbol generation bumped and the kind-F default list made of the
// opened tables. Errors: 49; the list's, the broadcast's and the opens'
// (all undone: no transaction, level and state as before).
int trbegin_i(CodeUnit* u, int i);
// Commit (78) and Rollback (79): error 48 "Commit"/"Rollback" without a
// transaction; then trs_com / trs_rol, silent.
int commit_i(CodeUnit* u, int i);
int rollback_i(CodeUnit* u, int i);
// Storpro (167): error 4 "Storpro" unless a server-side process call is
// running; nothing else.
int storpro_i(CodeUnit* u, int i);

// ---- SQL requests (sql_text.cpp) ------------------------------------------

constexpr int kSqlAbbr = 5;
constexpr int kSqlFolder = 256;
constexpr int kSqlText = 257;

// Database kinds (the table kinds of their servers).
constexpr int kSqlOracle = 2;
constexpr int kSqlServer = 4;
constexpr int kSqlDb2 = 5;

// The request of an SQL statement.
struct SqlReq {
  FldDesc* fields;          // result columns (Sql only)
  int16_t nfields;
  uint8_t kind;             // kSqlOracle, kSqlServer, kSqlDb2
  uint8_t slot;             // the temporary table's slot (Sql)
  int32_t exit_idx;         // where to go on without a row (Sql)
  int32_t body_idx;         // first instruction of the loop body (Sql)
  char abbr[kSqlAbbr];      // of the temporary table (Sql)
  char folder[kSqlFolder];  // database folder (server) of the connection
  char16_t text[kSqlText];  // the SQL text given as a string
  void* var;                // or as an array variable: its VarDesc,
  int32_t var_first;        //   first element (storage position),
  int16_t var_count;        //   element count
};

// Parses a connection text: [folder ":"] k, k one of "3Oo" (Oracle), "5Ss"
// (SQL Server), "6Dd" (DB2). The folder is the text before ":" when not
// empty, else the value of TMRHSD when set, else the session's server.
// Returns 0. Errors: 19 named by the text when it has no ":" and more than
// one character, or an unknown kind character (req unchanged then).
int sql_cnx(const char* text, SqlReq* req);

// Evaluates the SQL node `node` of u (first: the connection expression,
// second: the SQL text): the text as an array-variable range (kept as
// variable, first element, count) or a string (copied as UCS-2, at most
// 256 characters); then the connection text (error 10 "sql_src" when not
// a text) through sql_cnx. Returns 0 or the error.
int sql_src(CodeUnit* u, int node, SqlReq* req);

// ---- SQL statements (sql_stmt.cpp) ----------------------------------------

// Execsql (188): sql_src of op1, connection of the kind on the folder
// (fsrcon), the text sent with connection command 13. Errors: sql_src's,
// the connection's (25 naming the server program when no database server
// can be reached), the server's.
int execsql_i(CodeUnit* u, int i);
// Anasql (182): sql_src of op1; the destination op2 is an array variable
// range (another form: error 26 "Anasql"); the text described with
// connection command 16; the destination's first element receives the
// count n, the next n elements the words. Errors: 55 named by the
// variable for a range shorter than n + 1; sql_src's, the connection's and
// the server's; the stores'.
int anasql_i(CodeUnit* u, int i);

// ---- the Sql loop (sql_loop.cpp) ------------------------------------------

// The request of Sql instruction i: exit index (op2), body index (next),
// abbreviation (class reference op3, 4 characters), the columns of the
// chain op1 made as the fields of a virtual table (a decimal column with
// size code 14; req->fields allocated, freed on failure), the SQL and
// connection texts of the node in the variant word. Returns 0 or the
// error (stvaran's, sql_src's; 29 "Sql" for more than 255 columns).
int sql_req(CodeUnit* u, int i, SqlReq* req);
// Opens the SQL result of req as a temporary table named at `level`: a
// new slot (error 29 "Sql" when none) in a zone of its own, the
// connection of the kind on the folder, the columns at consecutive
// offsets, the open request with flag 0x10 carrying the SQL text. Returns
// the slot (also in req->slot). On failure nothing stays open.
int sql_open(SqlReq* req, int level);
// The first row of the table in `slot`: with a row, a loop frame of kind
// 3 and a For3 frame are pushed and the body index returned; without, the
// table is closed and the exit index returned. On an error the table is
// closed too.
int sql_loop(int slot, const SqlReq* req);
// Sql (166): sql_req, sql_open at call level + 1, the symbol generation
// bumped, the kind-F default list made of the result table, sql_loop.
// Next reads the following rows as for a loop over a table; when the loop
// ends the table is closed.
int sql_i(CodeUnit* u, int i);

}  // namespace tmr
