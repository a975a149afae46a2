// sql.h - the request layer both SQL data servers share (stmora over
// Oracle, stmodbc over ODBC): the handlers of the table operations that do
// not depend on the database, the building of every SQL text, the read
// engine, the Where translation, the server-side formulas' additions, and
// the two hook tables through which a driver gives what differs.
//
//   client request --tab_dsp--> operation slot (DrvOps row 2 or 4)
//       shared handler (sql_*.cpp)  --text, binds-->  SqlDialect  (texts)
//                                   --prepare/run-->  CurHooks    (cursors)
//       every fetched row --fsrtst--> kept or skipped
//
// A driver program does (the seam for stmora / stmodbc):
//
//   static void my_ops(DrvFn ops[kSqlOps]) {   // the driver's own slots
//     drv_put<DRV_CONNECT>(ops, ora_connect); ... DRV_UPDATE, DRV_BEGIN...
//   }
//   static void my_hooks(CurHooks* h) { h->open = ora_open; ... }
//   static void my_dialect(SqlDialect* d) { d->marker = ora_marker; ... }
//   int main(int argc, char** argv) {
//     static const SqlDriver drv{TK_ORACLE, my_ops, my_hooks, my_dialect};
//     ora_main(argc, argv, &drv);              // never returns
//   }
//
// and in its DRV_CONNECT handler calls sql_session_open (statement buffer,
// folder table, server number, function names).
//
// Registration order (sqlreg): operation array cleared -> hook tables
// cleared -> shared handlers stored -> driver's ops -> CurHooks filled ->
// SqlDialect filled -> every hook still null gets a function answering 0
// -> fsrreg(kind). The hook tables never change afterwards.
//
// Results: every handler and hook answers 0, a status (1 locked, 3
// duplicate key, 4 no row, 5 no row with that key value; 2 is read like a
// row) or a negative error number recorded with the error routine
// (core/err/error.h). Statuses 1 and 3 reach the client as results; any
// other negative hook result ends the handler with that value.
//
// NOTES
// - Constants of a condition are always bound (SQL_MARKER + a value cell),
//   never spliced into the text; names come from the open block and the
//   dialect only.
// - The Where clause is a pre-selection: it selects a superset of the rows
//   the formulas keep, and every fetched row is tested again (fsrtst).
//   Whatever has no exact SQL form is left to that test.
// - One thread, one request at a time: the table states, the session
//   objects and the hook tables are process globals.
#pragma once

#include <cstdint>

#include "core/files/cnx_file_format.h"
#include "core/tables/tables.h"
#include "core/text/cnx_scrambler.h"
#include "core/text/textbuf.h"

namespace tmr {

struct CodeUnit;

// =========================================================================
// Sizes and codes
// =========================================================================

constexpr int kSqlOps = 51;          // operation array 0..50 (0, 50 empty)
constexpr int kSqlHookSlots = 33;    // entries of each hook table
constexpr int kSqlBinds = 256;       // cells of a bind list
constexpr int kSqlValRoom = 512;     // bytes of a bound value (378, 255 ch.)
constexpr int kSqlLinks = 8;         // links 1..8 a table
constexpr int kSqlLinked = 8;        // tables a link names
constexpr int kSqlSubBlocks = 15;    // sub-column blocks a table
constexpr int kSqlSubCells = 255;    // cells of one sub-column block
constexpr int kSqlColName = 16;      // column name room (15 characters)
constexpr int kSqlNameRoom = 256;    // table name, alias (255 characters)
constexpr int kSqlFolderMin = 64;    // folder table entries at least
constexpr int kSqlBounds = 128;      // bound values of one pre-selection
constexpr int kSqlPlanMax = 33;      // entries of a sub-query plan
constexpr int kSqlProcCache = 254;   // process cache entries
constexpr int kSqlProcKept = 25;     // kept processes at most
constexpr int kSqlTables = 256;      // state table by handle (1..255)

// Cursor kinds of a table.
enum SqlCursorKind : int {
  CK_READ = 0,     // key reads, counts, scans of rewrite and delete
  CK_FOR = 1,      // selections; the only cursor of an SQL-statement table
  CK_REWRITE = 2,  // UPDATE
  CK_WRITE = 3,    // INSERT
  CK_DELETE = 4,   // DELETE
};

// State flags of a table (SqlTable::flags).
constexpr int kStBinary = 0x2;    // binary or long-text columns (SQL_CELINIT)
constexpr int kStAlias = 0x4;     // the alias qualifies the columns
constexpr int kStWrite = 0x8;     // write cursor prepared
constexpr int kStRewrite = 0x10;  // rewrite cursor prepared
constexpr int kStDelete = 0x20;   // delete cursor prepared

// Open flags (SqlTable::oflags).
constexpr int kOpnSql = 0x10;     // opened on an SQL statement
constexpr int kOpnNoRowid = 0x40; // no row identity kept after reads

// Request flags added by the engine for the cursor hooks.
constexpr int kRqLarge = 8192;    // the table or a linked one has kStBinary

// Codes of SQL_FORUPDATE.
constexpr int kLockScan = 18;     // scans of WRITEF/DELETE, key reads mode 4
constexpr int kLockRead = 17;     // other key reads
constexpr int kLockSel = 9;       // selections

// Codes of SQL_KEYCMP.
constexpr int kKcEq = 0, kKcGe = 1, kKcLe = -1, kKcGt = 2, kKcLt = -2;

// Modes of SQL_COLALIAS.
constexpr int kCaPlain = 0, kCaFirst = 1, kCaJoined = 3;

// Operations of SQL_SAVEPOINT.
constexpr int kSpSet = 0, kSpRollback = 1, kSpRelease = 2;

// Built-in functions with an SQL form (index into SqlDialect::fname).
enum SqlFunc : int {
  SF_ABS = 0,     // node 30
  SF_LENGTH = 1,  // node 37
  SF_CHR = 2,     // node 47
  SF_UPPER = 3,   // node 95
  SF_LOWER = 4,   // node 96
  SF_ASCII = 5,   // node 115
  SF_SUBSTR = 6,  // the substring function of DRV_COPY
  kSqlFuncs = 7,
};

// Dialect properties (SqlDialect::props).
constexpr int kDpTextPlus = 0x1;  // "+" of two texts concatenates exactly
constexpr int kDpLength = 0x2;    // LENGTH of a stored text is exact (an
                                  // empty text is not stored as a blank)

// =========================================================================
// Cells, bind lists, table state
// =========================================================================

// One column of a table, or a bound value. The shared layer reads data,
// len and type; `drv` and `ind` belong to the driver.
struct SqlCell {
  uint8_t* data;    // the column's bytes in the record buffer, or `val`
  int32_t len;      // bytes (valsiz of type and size)
  int16_t type;     // storage type - 256 (ValueType - 256)
  uint8_t size;     // size code
  uint8_t bound;    // 1: a value cell of a bind list (data = its own bytes)
  int16_t field;    // field index from 0 (-1: a value)
  int16_t elem;     // element index of the field
  int32_t ind;      // driver: indicator / length word
  void* drv;        // driver: its own part
};

// A bind list: up to 256 cells, the n-th taken by the n-th marker of the
// statement, null-ended. Value cells (constants, key values, empty values)
// live in `own` with their bytes in `val`.
struct SqlBinds {
  int n;                           // cells in the list
  SqlCell* cell[kSqlBinds + 1];    // null-ended
  int nown;                        // value cells used
  SqlCell own[kSqlBinds];
  uint8_t val[kSqlBinds][kSqlValRoom];
};

// Empties a bind list. Returns 0.
int sql_binds_clear(SqlBinds* b);
// Appends cell c. Returns its index; error 105 "Bind" with the limit 256
// in decimal when the list is full.
int sql_bind(SqlBinds* b, SqlCell* c);
// Takes a value cell, stores v in it with storage type `type` (302, 303,
// 307, 370 or 378) and size code k (st_val), appends it. Returns the index;
// error 105 as sql_bind; st_val's errors.
int sql_bindval(SqlBinds* b, TypedValue* v, int type, int k);

// One link of a table (numbers 1..8).
struct SqlLink {
  int n;                              // linked tables
  uint8_t handle[kSqlLinked];         // their handles
  uint8_t key[kSqlLinked];            // the two bytes given by the client,
  uint8_t root[kSqlLinked];           //   passed to SQL_FROM as they are
  CodeUnit* unit;                     // the link formula (owned)
  TextBuf join;                       // the link's join text (255)
  int planned;                        // select-list plan made
  int8_t sub[kSqlLinked + 1];         // sub-column block a table, -1 all
  int32_t imgsize[kSqlLinked + 1];    // image size a table, -1 full record
  int large;                          // carries binary or long values
};

// A declared key of a table (1..16).
struct SqlKey {
  int nparts;                         // 0: not declared
  int unique;                         // 1 unique
  int computed;                       // declared by DRV_KEYDCL (2: a part
                                      // is an expression); col/off unset
  int16_t col[kKeyParts];             // cell index from 0 (-1 expression)
  int32_t off[kKeyParts];             // record offset of the part
  int32_t len[kKeyParts];             // bytes of the part (a computed
                                      // text part: its length)
  int16_t ptype[kKeyParts];           // type of a computed part (0: no
                                      // key type)
  uint8_t dir[kKeyParts];             // 1 descending part
  char sqlname[kSqlNameRoom];         // table name "_" key name
};

// Normalised condition of a formula slot (filled when it is attached).
constexpr int kSqlChain = 32;
struct SqlFrm {
  int used;
  int link;
  CodeUnit* unit;                     // the slot's unit (FsrTable::frm)
  int ncmp;                           // comparisons field op constant
  uint16_t cmp[kSqlChain];
  uint8_t cmpop[kSqlChain];           // operator node, field on the left
  int nexact;                         // exact read conditions (335)
  uint16_t exact[kSqlChain];
  uint16_t inexact;                   // the inexact read condition, 0 none
  int nrest;                          // remaining conjuncts
  uint16_t rest[kSqlChain];
  int calls;                          // the condition holds a 350 node
  int unlisted;                       // conjuncts beyond the chains (left
                                      // to the row test alone)
};

// Sub-query plan of a selection.
struct SqlPlan {
  int n;                              // entries, 0: no key condition
  int pos;                            // next entry
  uint8_t lo[kSqlPlanMax];            // parts of the lower value
  uint8_t hi[kSqlPlanMax];            // parts of the upper value
  int lomode, himode;                 // modes of the two sides
  int key, parts;
  int flags, link, rows;
  char hint[kSqlNameRoom];
};

// The state of one open table (handles 1..255).
struct SqlTable {
  int handle;
  ZoneHandle zone;                    // the table's zone (owns everything)
  FsrTable* fsr;                      // its server table (record buffer)
  char name[kSqlNameRoom];            // name as statements use it
  char alias[kSqlNameRoom];           // abbreviation "_" (flag kStAlias)
  int flags;                          // kSt*
  int storage;                        // storage word number (0 none)
  int oflags;                         // open flags
  int nfields;
  FldDesc* fields;                    // the open block's descriptors
  int ncols;                          // sum of the dimensions
  SqlCell* cells;                     // ncols cells
  char (*colname)[kSqlColName];       // ncols names
  TextBuf stmt;                       // 2048: the table's statement text
  TextBuf last[2];                    // 255: last text of read / for cursor
  TextBuf kq[2];                      // 60: key-query pieces
  TextBuf work[3];                    // 256: work texts
  CodeUnit* keyctx;                   // key expressions built at open
  CodeUnit* selctx;                   // expressions of selections
  int nkeys;
  SqlKey keys[kFsrKeys + 1];
  SqlLink* links[kSqlLinks + 1];      // 1..8
  SqlFrm frm[kFsrFormulas + 1];       // 1..4, beside FsrTable::frm
  int8_t subused[kSqlSubBlocks];      // sub-column blocks in use
  SqlCell** sub[kSqlSubBlocks];       // their cells
  SqlPlan plan;                       // the selection's plan
  int samerow;                        // same-row check armed (modes 7, 9)
  int noalias;                        // columns qualified by the name
  void* drv;                          // the driver's own state
};

// The state of handle h, or null.
SqlTable* sql_table(int h);

// =========================================================================
// Hook tables
// =========================================================================

// CurHooks slots 0..19 (t = table handle, kind = SqlCursorKind).
struct CurHooks {
  int (*end)();                                                   // 0
  int (*open)(int t, int kind, int rows, int mode, int flags);    // 1
  int (*close)(int t, int kind, int free);                        // 2
  int (*prepare)(int t, int kind, const char* text, int len,
                 SqlBinds* b);                                    // 3
  int (*execimm)(const char* text, int len, SqlBinds* b,
                 int32_t* rows);                                  // 4
  int (*exec)(int t, int kind, SqlBinds* b);                      // 5
  int (*readfirst)(int t, const char* text, int len, SqlBinds* b,
                   int link, int kind, int zero, int mode,
                   int flags);                                    // 6
  int (*fetch)(int t, int link, int kind, int flags);             // 7
  int (*rows)(int t, int kind, int32_t* rows);                    // 8
  int (*sqlread)(int t, int kind, int subset);                    // 9
  int (*unused10)();                                              // 10
  int (*lobfree)(int t);                                          // 11
  int (*unused12)();                                              // 12
  int (*opened)(int t);                                           // 13
  int (*described)(int t);                                        // 14
  int (*sqlprepare)(int t, const char16_t* text);                 // 15
  int (*execuni)(ZoneHandle zone, const char16_t* text);          // 16
  int (*afterread)(int t);                                        // 17
  int (*readint)(const char* text, int len, SqlBinds* b,
                 int32_t* value);                                 // 18
  int (*rollback)();                                              // 19
};
constexpr int kCurHooks = 20;

// SqlDialect slots 1..32 (text = the statement being built). Slots 0, 3,
// 15, 17 and 25 have no role.
struct SqlDialect {
  // 1: the column holding `len` bytes at `off` of table t's record, or the
  // database's substring expression over it; 18: the same for assignment
  // targets. out: 256 bytes.
  int (*subcol)(char* out, int t, int32_t off, int32_t len);
  int (*marker)(TextBuf* text, int n);                            // 2
  int (*bindval)(SqlCell* c, TextBuf* text, int type, int size,
                 int open80, int extra);                          // 4
  int (*collist)(TextBuf* text, SqlBinds* b, int t, int zero);    // 5
  int (*where)(TextBuf* text, SqlBinds* b, SqlTable* st,
               int markers);                                      // 6
  int (*forupdate)(TextBuf* text, int code);                      // 7
  int (*rowid)(SqlTable* st);                                     // 8
  // 9: returns the marker count so far.
  int (*selhead)(TextBuf* text, SqlTable* st, int flags, int key,
                 int desc, int link, const char* hint, int rows);
  int (*delhead)(TextBuf* text, int t);                           // 10
  int (*deltail)(TextBuf* text, int t);                           // 11
  int (*posupdate)(TextBuf* text, int t);                         // 12
  int (*rewrite)(int t);                                          // 13
  int (*colalias)(TextBuf* text, SqlTable* st, int mode,
                  int link);                                      // 14
  int (*rowlimit)(TextBuf* text, int rows);                       // 16
  int (*subcol2)(char* out, int t, int32_t off, int32_t len);     // 18
  int (*samerow)(SqlTable* st);                                   // 19
  int (*storage)(const char* word);                               // 20
  int (*celinit)(int t);                                          // 21
  int (*syscels)(int t);                                          // 22
  int (*sysdesc)(SqlTable* st);                                   // 23
  // 24: out1, out2: 256 bytes each; user: 256 bytes.
  int (*cnxfile)(const char* folder, char* out1, char* out2, char* user);
  int (*from)(TextBuf* text, SqlBinds* b, SqlTable* st, int link,
              int* markers);                                      // 26
  int (*keycmp)(TextBuf* text, const char* col, int code,
                int marker);                                      // 27
  int (*celconv)(SqlCell* c, int dir);                            // 28
  int (*colnames)(const FldDesc* f, SqlCell* c);                  // 29
  int (*typeword)(TextBuf* text, const FldDesc* f, int idx, int a,
                  int b);                                         // 30
  int (*rowhint)(TextBuf* text, int rows);                        // 31
  // 32: the database's savepoint statements (kSp*), for engines without
  // statement-level rollback; null: the engine rolls back a failed
  // statement by itself.
  int (*savepoint)(TextBuf* text, int op);
  // Not slots: the built-in function names (null: no SQL form) and the
  // dialect's properties (kDp*).
  const char* fname[kSqlFuncs];
  int props;
};

// The process's hook tables (filled by sqlreg).
CurHooks* sql_hooks();
SqlDialect* sql_dialect();

// =========================================================================
// Registration and server entries
// =========================================================================

// What a driver program hands its entry.
struct SqlDriver {
  int kind;                              // TK_ORACLE or TK_ODBC
  void (*ops)(DrvFn ops[kSqlOps]);       // stores the driver's handlers
  void (*hooks)(CurHooks* h);            // fills CurHooks
  void (*dialect)(SqlDialect* d);        // fills SqlDialect
};

// Registers the shared SQL layer with driver d as driver kind d->kind:
// the order drawn above. Every hook the driver left null answers 0.
// Returns 0; error 26 "sqlreg" for a kind other than 2 or 4.
int sqlreg(const SqlDriver* d);

// The SQL server entries: srvmain with 16384 KB, the registration of d,
// ini_fsr, the shared table-request dispatcher, and the exit hook that
// rolls back and ends the database session (CUR_ROLLBACK, CUR_END).
// REQUIRES: d->kind is TK_ORACLE (ora_main) or TK_ODBC (odbc_main).
// Never return.
[[noreturn]] void ora_main(int argc, char** argv, const SqlDriver* d);
[[noreturn]] void odbc_main(int argc, char** argv, const SqlDriver* d);

// The exit hook of both SQL servers: CUR_ROLLBACK then CUR_END.
void sql_exit(int signo);

// =========================================================================
// Session (DRV_CONNECT of the drivers, DRV_DISCONNECT)
// =========================================================================

// Creates the session's statement buffer and a folder table of `folders`
// entries (at least 64), remembers the server number of field references
// (table number = handle + 256 x srvno). Returns 0 or the zone's error
// (nothing kept on failure).
int sql_session_open(int folders, int srvno);
// The session's statement buffer (made on first need; null only when
// memory fails, the error recorded).
TextBuf* sql_stmt();
// The head of every statement: the session's statement buffer and bind
// list, both emptied. Returns 0, or the memory error of sql_stmt.
int sql_stmt_begin(TextBuf** text, SqlBinds** binds);
// The server number given at connect.
int sql_srvno();
// Ends the session objects (folder table, statement buffer). Returns 0.
int sql_session_close();

// Schema lookup of a table name "folder.name" (fn_parse): out = folder
// "." name when the name has a folder part, else the name.
// A folder met for the first time is entered in the folder table with the
// user its connection file gives (SQL_CNXFILE; the folder name when none).
// Returns 0; error 85 "folders" when the folder table is full; the
// connection file's error.
int sql_schema(const char* name, char out[kSqlNameRoom]);
// The database user the connection file of `folder` gave (null when the
// folder is not in the folder table).
const char* sql_folder_user(const char* folder);

// The file of a trace or log switch (DRV_TRACE, DRV_LOG) of the SQL
// servers: "<prefix><pid>.<ext>" ("ora1234.tra") in folder `dir` ("!x"
// names the installation's folder x), which must lie in the installation's
// folder `area` ("tra" for traces, "log" for logs), followed as the name
// guard follows names (vol_within): a folder from a client or the
// environment elsewhere, or reached through a link out of the area, leaves
// the switch off. The file is opened for appending with mode 0600, never
// through a symbolic link (trace_open_append). Returns the descriptor with
// its path in `path`, or -1 with `path` empty; nothing is recorded in the
// error state: a switch that cannot be made leaves the file off.
int sql_switch_open(const char* dir, const char* area, const char* prefix, const char* ext,
                    char path[256]);

// The values of a folder's connection file (core/files/cnx_file_format.h):
// its text fields in file order (the password's place, field 3, left
// empty) and the password unscrambled (empty for a block of zero bytes).
struct SqlCnx {
  char field[kCnxOdbcFields][kCnxTextMax + 1];
  char password[kCnxBlock + 1];
};
// The fields of a connection file's n bytes into *out (cleared first), in
// either form:
//   text form   the writers' form: `fields` fields, each ended by a line
//               feed (the last may end with the bytes), the password field
//               its 9 bytes taken by length; fields after the password
//               that the bytes do not reach are empty;
//   fixed form  the older form, told by a NUL ending the first field:
//               `fixed` fields of 13 bytes each, a text padded with NUL
//               bytes, the third the stored password block.
// Returns 0, or error 19 named by `name` for bytes of neither form: a text
// field over 254 characters (12 in the fixed form) or holding a NUL, the
// bytes ending before the password field is whole (or before the last
// fixed field), a password field not ended by its line feed.
int sql_cnxparse(const uint8_t* bytes, int n, int fields, int fixed, const char* name, SqlCnx* out);
// Reads connection file `file` ("tmrora", "tmrodbc") of `folder` into
// *out (cleared first). Returns 1 when read, 0 when the folder has no such
// file or it lies outside the installation (a client names the folder:
// such a file is not read); otherwise the error named by the file's path:
// the file layer's (a file that cannot be opened or read), error 19 for a
// file of neither form (sql_cnxparse) or longer than the fields can be.
int sql_cnxread(const char* folder, const char* file, int fields, int fixed, SqlCnx* out);

// Connect-string split (connect text T): see sql_connect.cpp. out texts
// are 256 bytes. Returns 0; error 50 "sqlcnx" for a result over 255.
int sql_cnxsplit(const char* t, char* service, char* database, char* server);
// A name written into a statement as it stands: 1 to 255 letters, digits,
// "_", "$" and "#".
bool sql_plain_name(const char* s);
// The local user: the client's machine ("#") is reached as this process's
// system user with no password, through `service` (set_svc; an empty one
// keeps the service of the client's description). Returns 0.
int sql_localuser(const char* service);

// Qualified-name split: owner = the part before the point, or the
// connected folder (the folder table's first entry) when there is none; table = the part after it. Returns 0; error 26 "sqlname" when
// there is no owner to give.
int sql_namesplit(const char* name, char owner[kSqlNameRoom],
                  char table[kSqlNameRoom]);

// =========================================================================
// Text buffers, grants, helpers (the drivers use them too)
// =========================================================================

// Appends the n-th marker of the statement with SQL_MARKER, then binds
// c. Returns the new marker count (n + 1) or the error.
int sql_mark(TextBuf* text, SqlBinds* b, SqlCell* c, int n);

// Grants on a new table or procedure. owner, table: names (quoted as
// literals where they stand in one); level: the description unit's node
// 353 giving "LEVEL%d" and the mother application; prefix: procedure-call
// prefix or null; seq: also the sequence; full: all rights. Every grant is
// run by CUR_EXECIMM. Returns 0; error 26 "gvright" for a level node that
// is not 353; error 26 "Incorrect security level"; the error of a grant to
// the application's own roles (never a silent fallback to full rights).
int gvright(const char* owner, const char* table, CodeUnit* u, int level,
            const char* prefix, int seq, int full);

// 16-bit values <-> big-endian bytes: dir 1 writes, 2 reads. Returns 0;
// error 26 "gulliver" for another direction.
int gulliver(uint16_t* values, uint8_t* bytes, int count, int dir);
// Upper-case copy (the character class table's letters). out: as long as
// text.
void uppcpy(char* out, const char* text);
// The index's own part of index name `index` of table `table` (names
// without schema): what follows `table` "_" (letters in either case) when
// the name starts so, else what follows its first "_", else the whole
// name. An index of a renamed table is named the new table's name, "_"
// and that part.
const char* sql_idxown(const char* index, const char* table);
// The cells of the fields in link 0's field list, in its order, into
// out (room cells). Returns the count; error 26 "sqlSSCel" when the table
// has no such list.
int sqlSSCel(SqlCell** out, int room, int t);
// The column definitions of a new table or of added columns: for each
// element of fields f[0..n-1], "\n" before the first element the call
// chain writes (*count 0) and ",\n" before the others, then the driver's
// type word (its SQL_TYPEWORD, given with `mode`). *count counts the
// elements written. Returns 0 or the error of the type word.
using SqlTypeword = int (*)(TextBuf* text, const FldDesc* f, int idx, int a, int mode);
int sql_coldefs(TextBuf* text, const FldDesc* f, int n, int mode, SqlTypeword typeword,
                int* count);
// The request's hint text as a comment: " /* " + hint + " */ ", nothing
// for an empty hint. A "*/" or "/*" in the hint gets a blank between its
// two characters, so the hint can neither end the comment nor open a
// nested one. Returns 0 or the text buffer's error.
int sql_hint(TextBuf* text, const char* hint);
// The column of st that field reference `ref` covers whole (its offset,
// and its size code or length), or -1.
int sql_wholecol(const SqlTable* st, const ExprNode* ref);
// The column list of an index on a key of a definition request, whose
// parts are chained from node `first` of u (a part: oper its field
// reference, vtype 1 when descending, next the next part), appended to
// text: " C1, C2 Desc". Every part must be a whole column of st, and a
// key has at most 16 parts: else error 21 named by kname. *bytes (not
// null) gets the parts' lengths summed. Returns 0 or the error.
int sql_idxcols(TextBuf* text, const SqlTable* st, const CodeUnit* u, int first,
                const char* kname, int32_t* bytes);

// =========================================================================
// Shared pieces the drivers' hooks call back
// =========================================================================

// Writes the select list of table st for a read through link `link`:
// the plain column list (SQL_COLALIAS modes 1 and 3), or the link's
// column subset with its image sizes. Returns 0 or an error (31 "Too many
// columns link", 31 "255 sub-cel", 26 "sqlAdjustSelect").
int sql_sellist(TextBuf* text, SqlTable* st, int link, int key, int subset);

// A value of a link's join: node `node` of the link formula u (a
// constant, bound with a marker; a field of st or of the link's tables;
// an expression of them) written by the Where translation. *markers
// counts the markers. Returns 0; error 4 named by the node's keyword when
// it has no exact SQL form; the translation's errors.
int sql_jointext(TextBuf* text, SqlTable* st, CodeUnit* u, int node, SqlBinds* b,
                 int* markers, int link);

// 1 when a read of st through `link` with request flags `flags` reads the
// link's column subset: the for cursor (flag 0x10) whenever the subset
// exists, the read cursor only when DRV_CRESEL's flags byte had 0x80.
int sql_subset(SqlTable* st, int link, int flags);

// The join condition of linked table i (0..n-1) of link `link` of st:
// for each part of the linked table's key, while the entry's values last,
// "(" part [outer] " = " value ")" with " AND " between pairs; `outer` is
// written after the part only when the entry is an outer one (null: never).
// Both sides go through the where-clause translation (values bound,
// *markers counted; the values by sql_jointext). Returns 0; error 4 for a
// side without an exact SQL form (a key part: "SQL_FROM"; a value: named
// as sql_jointext names it); 26 "link" for an entry that does not exist;
// 21 for a key the linked table does not have (no parts).
int sql_joinon(TextBuf* text, SqlBinds* b, SqlTable* st, int link, int i,
               const char* outer, int* markers);
// 1 when linked table i of link `link` is joined as an outer one (its
// entry was written with "~="), else 0.
int sql_joinouter(const SqlTable* st, int link, int i);

// The add-column helper of DRV_ALTER: "Alter table ... Add" SQL_TYPEWORD,
// then the new columns set to empty values. Returns 0 or an error.
int sql_addcol(int t, const FldDesc* f);

// =========================================================================
// Formula-call processes (node 350)
// =========================================================================

// The type and length of key part `node` of u, a field, a constant or an
// expression of them: *type 0 when it has no key type; *len the length of
// a text (0 for other types). Returns 0; error 10 for operands of types
// that do not combine, 4 for a node without key type analysis, 26
// "sqlKeyAnalyse" for a node outside the unit.
int sqlKeyAnalyse(const CodeUnit* u, int node, int* type, int* len);

// Loads the processes the formulas of table t for `link` call (before the
// rows of a read, count, delete or rewrite are tested) and checks their
// subprograms; a call then runs the subprogram in the loaded unit with the
// runtime's engine. Returns 0; error 38 with the process name when the
// cache holds 25 kept processes and no free entry; error 39 with the
// subprogram name; the loader's errors.
int sql_proc_load(SqlTable* st, int link);
// DRV_FRMCLEAN: frees every entry no longer kept. Returns 0; error 26
// "fsrclp" when the kept entries do not match the kept count.
int fsrclp(int h);
// fsrexe: applies the assignments of chain `first` of unit u to table t's
// record: all or none. Returns 0 or the error (4, 26 "fsrexe", st_val's).
int fsrexe(SqlTable* st, CodeUnit* u, int first);

}  // namespace tmr
