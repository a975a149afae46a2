// ora_internal.h - what the files of the Oracle driver share: the
// process-wide client objects, the per-table state, the cells, the error
// map, the trace and the schema cache.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "servers/oci/oci.h"
#include "servers/ora/ora.h"

namespace tmr {

constexpr int kOraSchemaName = 12;   // characters of a schema-cache name
constexpr int kOraKinds = 5;         // cursor kinds of a table
constexpr int kOraRowidText = 256;

// The process-wide objects of the connection (one a process).
struct OraSession {
  OciEnv* env = nullptr;
  OciError* err = nullptr;
  OciSvc* svc = nullptr;
  OciStmt* imm = nullptr;     // the shared immediate statement
  OciStmt* link = nullptr;    // the database-link lookup
  char user[256] = "";
  char datats[256] = "";
  char idxts[256] = "";
};
OraSession& ora();

// The driver's part of a cell.
struct OraCell {
  int octype;       // external type (kOciString with csid for UTF-16)
  int csid;         // 0, kOciCsLatin1 or kOciCsUtf16
  int size;         // buffer bytes
  uint8_t* buf;     // the buffer (for large objects: holds `lob`)
  OciLob* lob;
  int16_t ind;
  uint16_t rlen, rcode;
};

// A column of the select list of a column subset: a cell of the table of
// handle `handle`, or every cell of it (cell -1).
struct OraPlanCol {
  uint8_t handle;
  int16_t cell;
};

// The driver's part of an open table.
struct OraTable {
  OciStmt* stmt[kOraKinds];
  OciRowid* rowid;
  OraCell rowora;             // the ROWID every read of the table defines
  char rowtext[kOraRowidText];  // the identity of the current row (read last)
  SqlCell rowcell;            // rowtext as the bind cell of "Rowid = ?"
  OraCell rowtextora;
  int32_t objnum;             // object number from the dictionary
  // The columns of the select list of a column subset written last, and
  // those the read and for cursors were defined with (null: every cell
  // of the table and of the link's tables).
  OraPlanCol* written;
  int nwritten;
  OraPlanCol* used[2];
  int nused[2];
  bool rwlisted;              // the prepared rewrite writes the selection only
};
OraTable* ora_tab(int t);
// The select head of st starts (subset: it lists a column subset), the
// select list names a column of table t (cell -1: all of it), the head is
// written (r: its result, 0 or an error; returns r or the error of
// keeping the list).
void ora_plan_begin(SqlTable* st, bool subset);
void ora_plan_add(SqlTable* t, int cell);
int ora_plan_end(int r);

// The error map applied to the error handle after a failing call, with
// the name of table t (0: none): status 3, 1, 4, 0, error 106 or 75.
int ora_err(int t);
// Trace line (printf form) to the trace file when one is open.
void ora_trace(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The message to the trace file, else the log file.
void ora_note(const char* text);

// Cells (ora_cursor.cpp).
int ora_celinit(int t);
int ora_celconv(SqlCell* c, int dir);
// Binds the cells of b from position 1. Returns 0 or the error map's.
int ora_bind(OciStmt* s, SqlBinds* b, int t);

// The schema cache: entry 0 is the logged-on database, the others "@"
// and a database link's name. Returns the entry's index, after adding it
// when new; error 31 with the name when the cache cannot grow.
int ora_schema(const char* name);
// SQL_STORAGE: a table's storage word (empty, or "@" and a link's name) to
// its schema-cache index. Error 26 named by the word for a word that is
// no link name; the schema lookup's errors.
int ora_storage(const char* word);
// SQL_DELTAIL: the table's link suffix after its name. Result 1.
int ora_deltail(TextBuf* text, int t);
// The entry's name ("@link", empty for entry 0) into out (13 bytes) when
// idx is an entry; out untouched otherwise.
void ora_suffix(int idx, char* out);
// Forgets every entry.
void ora_schema_clear();

// Hooks and dialect slots (ora_cursor.cpp, ora_session.cpp, ora_ops.cpp).
void ora_hooks(CurHooks* h);
void ora_fill_dialect(SqlDialect* d);
void ora_ops(DrvFn ops[kSqlOps]);
int ora_end();
// DRV_UPDATE: the current row rewritten from the client's record.
int ora_update(int h);
// The dialect's rewrite: the current row, read whole by the server,
// rewritten whole.
int ora_reread(int h);
int ora_readint(const char* text, int len, SqlBinds* b, int32_t* value);
int ora_execimm(const char* text, int len, SqlBinds* b, int32_t* rows);
// A client call's status is a success (with or without information).
inline bool oci_ok(int r) { return r == kOciSuccess || r == kOciSuccessInfo; }
// A statement run at once on the shared immediate statement.
int ora_imm(const std::string& text);
// schema.table (or table, in the session's schema) split into its parts.
int ora_split(const char* name, char schema[kSqlNameRoom], char table[kSqlNameRoom]);
// The driver's own bind list (dictionary and definition statements).
SqlBinds* ora_binds();
// The object number of schema.table from the dictionary (0: none).
// Returns 0 or the error.
int ora_objnum(const char* schema, const char* table, int32_t* out);
// The column names of object obj from the dictionary (at most max, in
// column order; none for object 0). Returns their count or the error.
int ora_colnames(int32_t obj, int max, std::vector<std::string>* out);
// An index of a table as the dictionary gives it: its name, unique flag
// and column numbers (from 1, in position order).
struct OraIndex {
  std::string name;
  bool unique;
  std::vector<int> cols;
};
// The indexes of object obj (at most kFsrKeys). Returns 0 or the error.
int ora_indexes(int32_t obj, std::vector<OraIndex>* out);
int ora_sysdesc(SqlTable* st);
int ora_syscels(int t);
// DRV_DESCSQL: the language's type number of each result column of the
// client's UCS-2 text into out (at most kDscMax). Returns the count; error
// 4 naming "RAW", "LONGRAW" or "ROWID" (or unnamed for another type) for
// a column the language has no type for; the error map's.
int ora_descsql(ZoneHandle zone, const char16_t* text, uint16_t* out);
int ora_cnxfile(const char* folder, char* db, char* db2, char* user);

}  // namespace tmr
