// odbc_ddl.cpp - the SQL Server driver's definitions and sequences: the
// numbers of a table kept in dbo.SS_SEQUENCE on the read connection
// (DRV_NEXTSEQ, DRV_RESEQ), drop, exists and rename of tables and views
// (DRV_DROP, DRV_EXISTS, DRV_RENAME), the column definitions
// (SQL_TYPEWORD).
//
//   next number: begin (read) -> select value with (UPDLOCK HOLDLOCK)
//     -> value + 1 -> commit: two sessions never get the same number
//
// NOTES
// - Each sequence operation is its own transaction on the read
//   connection, independent of the session's transaction.
// - A table's sequence row follows its renames.
#include <cstring>

#include "servers/odbc/odbc_internal.h"

namespace tmr {

namespace {

struct SeqStmt {
  const char* trace;
  const char* text;
};

const SeqStmt kSeq[6] = {
    {"Insertion", "insert into dbo.SS_SEQUENCE (name, usr, value) values (?, ?, 1)"},
    {"Delete", "delete from dbo.SS_SEQUENCE where name = ? and usr = ?"},
    {"Incrementation", "update dbo.SS_SEQUENCE set value = value + 1 where name = ? and usr = ?"},
    {"Assignation de valeur", "update dbo.SS_SEQUENCE set value = ? where name = ? and usr = ?"},
    {"Renomer", "update dbo.SS_SEQUENCE set name = ?, usr = ? where name = ? and usr = ?"},
    {"Lecture valeur courante",
     "select value from dbo.SS_SEQUENCE with (UPDLOCK HOLDLOCK) where name = ? and usr = ?"},
};
constexpr const char* kSeqOld = "select value from dbo.SS_SEQUENCE (READCOMMITTED) where name = ? and usr = ?";

// The names bound to a sequence statement (30 characters each).
struct SeqArgs {
  char v[4][31];
  SQLLEN ind[4];
  SQLINTEGER value;
  SQLLEN vind;
};

int seq_run(int no, SeqArgs* a, int32_t* value) {
  OdbcSession& s = odbc();
  if (no < 0 || no > 5) return seterr(E_INVALID, "odbcPrepShar");
  SQLHSTMT h = s.seq[no];
  if (h == SQL_NULL_HSTMT) return seterr(E_INVALID, "odbcPrepShar");
  if ((no == 3 || no == 5) && value == nullptr) return seterr(E_INVALID, "odbcBindShar");
  SQLFreeStmt(h, SQL_RESET_PARAMS);
  SQLUSMALLINT p = 1;
  int names = no == 4 ? 4 : 2;
  if (no == 3) {
    a->value = *value;
    a->vind = 0;
    if (!ok(SQLBindParameter(h, p++, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &a->value, 0, &a->vind)))
      return odbc_err(SQL_HANDLE_STMT, h);
  }
  for (int i = 0; i < names; ++i) {
    a->ind[i] = SQL_NTS;
    if (!ok(SQLBindParameter(h, p++, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 30, 0, a->v[i], sizeof a->v[i],
                             &a->ind[i])))
      return odbc_err(SQL_HANDLE_STMT, h);
  }
  otrace("Ope sur sequence de type :%s\n", kSeq[no].trace);
  SQLRETURN x = SQLExecute(h);
  if (x == SQL_NO_DATA && no != 5) return 0;
  if (!ok(x)) return odbc_err(SQL_HANDLE_STMT, h);
  if (no == 5) {
    SQLINTEGER v = 0;
    SQLLEN ind = 0;
    x = SQLFetch(h);
    if (ok(x)) x = SQLGetData(h, 1, SQL_C_SLONG, &v, 0, &ind);
    int r = ok(x) ? 0 : x == SQL_NO_DATA ? seterr(kOdbcError, "") : odbc_err(SQL_HANDLE_STMT, h);
    SQLFreeStmt(h, SQL_CLOSE);
    if (r == 0) *value = v;
    return r;
  }
  return 0;
}

void names(SeqArgs* a, int at, const char* full) {
  char owner[256], name[256];
  odbc_split(full, owner, name);
  snprintf(a->v[at], sizeof a->v[at], "%.30s", name);
  snprintf(a->v[at + 1], sizeof a->v[at + 1], "%.30s", owner);
}

// begin, the statements, commit (rollback after a failure when `undo`).
int seq_tran(int (*work)(SeqArgs*, int32_t*), SeqArgs* a, int32_t* v, bool undo) {
  int r = odbcTranShar(0);
  if (r < 0) return r;
  r = work(a, v);
  int e = odbcTranShar(r < 0 && undo ? 2 : 1);
  return r < 0 ? r : e;
}

int next_work(SeqArgs* a, int32_t* v) {
  int r = seq_run(5, a, v);
  return r < 0 ? r : seq_run(2, a, nullptr);
}

int odbc_nextseq(int h, int32_t* out) {
  SqlTable* st = sql_table(h);
  if (st == nullptr) return seterr(E_NOTFOUND, "tbl_ok");
  SeqArgs a{};
  names(&a, 0, st->name);
  return seq_tran(next_work, &a, out, false);
}

int odbc_reseq(int h, const char*, int32_t, int32_t number) {
  SqlTable* st = sql_table(h);
  if (st == nullptr) return seterr(E_NOTFOUND, "tbl_ok");
  SeqArgs a{};
  names(&a, 0, st->name);
  return seq_tran([](SeqArgs* x, int32_t* v) { return seq_run(3, x, v); }, &a, &number, false);
}

int seq_delete(SeqArgs* a, int32_t*) { return seq_run(1, a, nullptr); }
int seq_rename(SeqArgs* a, int32_t*) { return seq_run(4, a, nullptr); }

int immediate(const char* text) { return odbc_execimm(text, static_cast<int>(std::strlen(text)), nullptr, nullptr); }

// DRV_DROP: the table or view, then its sequence row.
int odbc_drop(int, int view, const char* full) {
  char owner[256], name[256], text[600];
  odbc_split(full, owner, name);
  snprintf(text, sizeof text, "Drop %s %s.%s", view ? "View" : "Table", owner, name);
  int r = immediate(text);
  if (r < 0) return r;
  SeqArgs a{};
  names(&a, 0, full);
  return seq_tran(seq_delete, &a, nullptr, true);
}

// DRV_EXISTS: 7 when the catalog lists the table or view, else 0.
int odbc_exists(int, const char* full, const char* db) {
  OdbcSession& s = odbc();
  char owner[256], name[256];
  odbc_split(full, owner, name);
  int d = 0;
  if (db != nullptr && db[0] != '\0') {
    d = sql_dialect()->storage(db);
    if (d < 0) return d;
  }
  SQLHSTMT h = SQL_NULL_HSTMT;
  if (!s.connected || !ok(SQLAllocHandle(SQL_HANDLE_STMT, s.main, &h))) return odbc_err(SQL_HANDLE_DBC, s.main);
  SQLRETURN x = SQLTables(h, reinterpret_cast<SQLCHAR*>(s.dbs[d]), SQL_NTS, reinterpret_cast<SQLCHAR*>(owner),
                          SQL_NTS, reinterpret_cast<SQLCHAR*>(name), SQL_NTS, nullptr, 0);
  int r = 0;
  if (ok(x)) {
    x = SQLFetch(h);
    r = ok(x) ? 7 : x == SQL_NO_DATA ? 0 : odbc_err(SQL_HANDLE_STMT, h);
  } else {
    r = odbc_err(SQL_HANDLE_STMT, h);
  }
  SQLFreeHandle(SQL_HANDLE_STMT, h);
  return r;
}

// DRV_RENAME: the object, its sequence row, and for a table its identity
// constraint and indexes (OLD_K becomes NEW_K).
int odbc_rename(int, int view, const char* oldfull, const char* newfull, const char*) {
  char oo[256], on[256], no[256], nn[256], text[1200];
  odbc_split(oldfull, oo, on);
  odbc_split(newfull, no, nn);
  snprintf(text, sizeof text, "sp_rename '%s.%s', '%s'", oo, on, nn);
  int r = odbc_direct(text);
  if (r < 0) return r;
  SeqArgs a{};
  names(&a, 0, newfull);
  names(&a, 2, oldfull);
  r = seq_tran(seq_rename, &a, nullptr, true);
  if (r < 0 || view) return r;
  snprintf(text, sizeof text, "alter table %s.%s drop constraint %s_ROWID ", no, nn, on);
  if (immediate(text) < 0) raz_err();
  snprintf(text, sizeof text, "Drop index %s.%s_ROWID", nn, on);
  if (immediate(text) < 0) raz_err();
  std::vector<OdbcIndex> idx;
  r = odbc_indexes(no, nn, &idx);
  if (r < 0) return r;
  for (const OdbcIndex& ix : idx) {
    const char* tail = std::strchr(ix.name, '_');
    snprintf(text, sizeof text, "sp_rename '%s.%s.%s', '%s%s'", no, nn, ix.name, nn, tail != nullptr ? tail : "");
    if ((r = immediate(text)) < 0) return r;
  }
  snprintf(text, sizeof text, "alter table %s.%s add constraint %s_ROWID primary key nonclustered (ROWID) ", no, nn,
           nn);
  return immediate(text);
}

}  // namespace

int odbc_seqprep() {
  OdbcSession& s = odbc();
  odbc_seqfree();
  for (int i = 0; i < 6; ++i) {
    if (!ok(SQLAllocHandle(SQL_HANDLE_STMT, s.read, &s.seq[i]))) return odbc_err(SQL_HANDLE_DBC, s.read);
    const char* text = kSeq[i].text;
    if (i == 5 && s.version < 9) {
      text = kSeqOld;
      SQLSetStmtAttr(s.seq[i], SQL_ATTR_CONCURRENCY, reinterpret_cast<SQLPOINTER>(SQL_CONCUR_LOCK), 0);
    }
    if (!ok(SQLPrepare(s.seq[i], reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)), SQL_NTS)))
      return odbc_err(SQL_HANDLE_STMT, s.seq[i]);
  }
  return 0;
}

void odbc_seqfree() {
  OdbcSession& s = odbc();
  for (SQLHSTMT& h : s.seq) {
    if (h != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, h);
    h = SQL_NULL_HSTMT;
  }
}

int odbc_typeword(TextBuf* text, const FldDesc* f, int idx, int, int flags) {
  char name[14];
  std::memcpy(name, f->name, 13);
  name[13] = '\0';
  char b[96];
  const int s = f->size;
  switch (f->type) {
    case VT_BYTE: snprintf(b, sizeof b, "%s_%d tinyint", name, idx); break;
    case VT_SHORT: snprintf(b, sizeof b, "%s_%d smallint", name, idx); break;
    case VT_INT: snprintf(b, sizeof b, "%s_%d int", name, idx); break;
    case VT_DECIMAL: snprintf(b, sizeof b, "%s_%d numeric(%d,%d)", name, idx, s / 100 + s % 100, s % 100); break;
    case VT_FLOAT:
    case VT_PACKED: snprintf(b, sizeof b, "%s_%d real", name, idx); break;
    case VT_DOUBLE: snprintf(b, sizeof b, "%s_%d float", name, idx); break;
    case VT_TEXT8:
    case VT_TEXTZ: snprintf(b, sizeof b, "%s_%d varchar(%d)", name, idx, s); break;
    case VT_TEXT16: snprintf(b, sizeof b, "%s_%d nvarchar(%d)", name, idx, s); break;
    case VT_DATE: snprintf(b, sizeof b, "%s_%d datetime", name, idx); break;
    case VT_BINARY: snprintf(b, sizeof b, "%s_%d image", name, idx); break;
    case VT_LONGTEXT: snprintf(b, sizeof b, "%s_%d ntext", name, idx); break;
    default: return seterr(E_INVALID, "sqlTableCreation");
  }
  int r = varcat(text, b);
  if (r >= 0 && (flags & 2) != 0) r = varcat(text, " not NULL ");
  return r < 0 ? r : 1;
}

void odbc_ddl_ops(DrvFn* ops) {
  drv_put<DRV_NEXTSEQ>(ops, odbc_nextseq);
  drv_put<DRV_RESEQ>(ops, odbc_reseq);
  drv_put<DRV_DROP>(ops, odbc_drop);
  drv_put<DRV_EXISTS>(ops, odbc_exists);
  drv_put<DRV_RENAME>(ops, odbc_rename);
}

}  // namespace tmr
