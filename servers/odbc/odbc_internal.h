// odbc_internal.h - what the files of the SQL Server driver share: the
// session (connections, settings, trace and log), the statements of each
// table, the value conversions and the error map.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdarg>
#include <vector>

#include "servers/odbc/odbc.h"

namespace tmr {

// Cursor kinds a table has a statement for (SqlCursorKind).
constexpr int kOdbcKinds = 5;

// One result column of a read: a table's cell or its row identity.
struct OdbcCol {
  SqlTable* st;
  int cell;          // cell index, -1 the row identity
};

// Where a bound result column leaves its values (one per column of
// OdbcStmt::cols, bound when the statement is prepared): an array of
// OdbcStmt::rows buffers of `size` bytes each.
struct OdbcBound {
  SQLSMALLINT ctype = 0;            // 0: not bound, read apart (large)
  SQLLEN size = 0;                  // bytes of one row's buffer
  size_t at = 0;                    // offset of the array in OdbcStmt::buf
};

// A statement of a table and cursor kind.
struct OdbcStmt {
  SQLHSTMT h = SQL_NULL_HSTMT;
  std::vector<SqlCell*> params;     // cells of the markers, in order
  std::vector<OdbcCol> cols;        // result columns, from 1
  std::vector<OdbcBound> bound;     // their bindings (empty: none yet)
  std::vector<uint8_t> buf;         // the bound buffers, never moved while bound
  std::vector<SQLLEN> ind;          // indicators, column by column, `rows` each
  std::vector<SQLUSMALLINT> status; // the state of each row of the block
  SQLULEN rows = 1;                 // rows a fetch brings (the block)
  SQLULEN fetched = 0;              // rows the last fetch brought
  SQLULEN next = 0;                 // the block's row delivered next
};

// Column size and decimal digits a table's cell is sent with (its `drv`
// part): from the field's description at open, or from the catalog
// (TBLSYS). size 0: not known (a decimal then goes as a bound value does).
struct OdbcPrec {
  int16_t size = 0;
  int16_t digits = 0;
};

// What the driver keeps of an open table (by handle).
struct OdbcTab {
  OdbcStmt stmt[kOdbcKinds];
  char state[2];                    // read, for: 0, 'r', 'w' (locked)
  int32_t rowid;                    // identity of the row fetched last
  int32_t kept;                     // identity of the row the record holds
  uint8_t keptbe[4];                // `kept` big-endian (bound value)
  SqlCell keptcell;                 // the bound value of the row position
  std::vector<OdbcCol> plan;        // columns of the select list written last
  std::vector<int> rwcols;          // cells the prepared rewrite writes (-1: all)
  std::vector<OdbcPrec> prec;       // by cell, never resized while open
};

struct OdbcSession {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC main = SQL_NULL_HDBC;
  SQLHDBC read = SQL_NULL_HDBC;
  int connected = 0;
  int version = 0;                  // server major version
  int level = 6;                    // driver level
  int intran = 0;                   // the client began a transaction
  char dbs[32][256];                // database list (0: the connection's)
  char datafg[256];
  char indexfg[256];
  char user[256];
  char folder[256];
  int prec_real = 7, prec_float = 15, prec_date = 23, scale_date = 3;
  int size_image = 0x7fffffff, size_ntext = 0x3fffffff;
  SQLHSTMT seq[6] = {};
  int trace = -1;                   // trace file number, -1 none
  int log = -1;
  char tracepath[256];
  char logpath[256];
  OdbcTab tabs[kSqlTables];
};

OdbcSession& odbc();
OdbcTab& otab(int t);

// ---- trace and log (odbc_session.cpp) ----
void otrace(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void olog(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
int odbc_trace(int h, const char* dir);
int odbc_log(int h, const char* dir);
// The read connection's transaction: 0 begin, 1 commit, 2 rollback.
int odbcTranShar(int op);
int odbc_commit(int h);
int odbc_rollback_hook();

// ---- error map (odbc_errors.cpp) ----
// The status or error of a failed call on handle h of type `type`: 1
// locked, 3 duplicate, or error 76 with the server's message. state: 6
// bytes or null.
int odbc_err(SQLSMALLINT type, SQLHANDLE h, char* state = nullptr);
// Succeeded (SQL_SUCCESS or SQL_SUCCESS_WITH_INFO).
inline bool ok(SQLRETURN r) { return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO; }

// ---- values (odbc_values.cpp) ----
// Binds parameter n (from 1) of s to the value of cell c (converted now
// into a buffer of the statement's parameter area).
int odbc_bindparam(SQLHSTMT s, int n, const SqlCell* c);
// Frees the parameter buffers of statement s.
void odbc_freeparams(SQLHSTMT s);
// Reads column n of the current row of s into cell c of table st.
int odbc_getcol(SQLHSTMT s, int n, SqlTable* st, SqlCell* c, int large);
// The C type and buffer size cell c is bound with as a result column: 1;
// 0 for the cells read apart with SQLGetData (binary, large text); error
// 26 for a type without a column form.
int odbc_coltype(const SqlCell* c, SQLSMALLINT* ctype, SQLLEN* size);
// Converts a column value left by ODBC (its buffer of `size` bytes and its
// indicator) into cell c. 0 or the conversion's error.
int odbc_putcell(SqlCell* c, const void* buf, SQLLEN size, SQLLEN ind);
// The SQL type of a storage type (SQL_TYPEWORD family), for descriptions.
int odbc_sqltype(int type);

// ---- statements (odbc_cursor.cpp) ----
int odbc_execimm(const char* text, int len, SqlBinds* b, int32_t* rows);
// Runs text directly on a new statement of the main connection; 0 or the
// mapped error (SQL_NO_DATA is 0).
int odbc_direct(const char* text);
void odbc_hooks(CurHooks* h);
// DRV_DESCSQL into the operation slots.
void odbc_desc_ops(DrvFn* ops);

// ---- dialect (odbc_dialect.cpp) ----
void odbc_dialect(SqlDialect* d);
// The catalog entries SQL_SYSDESC and SQL_SYSCELS (odbc_catalog.cpp).
void odbc_catalog(SqlDialect* d);
int odbc_update(int h);
int odbc_reread(int h);
int odbc_locktab(int h);
int odbc_count(int h, int32_t* out);
// The indexes of table (owner, name) in the catalog: names, unique flags,
// columns.
struct OdbcIndex {
  char name[256];
  int unique;
  int ncols;
  char cols[kKeyParts][256];
};
// `db`: the table's index in the database list (0 the connection's).
int odbc_indexes(const char* owner, const char* name, int db, std::vector<OdbcIndex>* out);
// The owner and name of a table name (an empty owner: the connection's
// folder).
void odbc_split(const char* full, char owner[256], char name[256]);
// A name the client gives (a table of a folder, "@APP.FIL/T", or "O.T"):
// the folder's schema and the name. Returns 0; error 50 with the name
// when a part holds anything but letters, digits, "_", "$" and "#";
// sql_schema's errors.
int odbc_names(const char* full, char owner[256], char name[256]);

// ---- definitions and sequences (odbc_ddl.cpp) ----
void odbc_ddl_ops(DrvFn* ops);
int odbc_typeword(TextBuf* text, const FldDesc* f, int idx, int a, int flags);
// Prepares the six sequence statements on the read connection.
int odbc_seqprep();
void odbc_seqfree();

}  // namespace tmr
