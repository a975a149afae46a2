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
#include <initializer_list>
#include <string>

#include "core/units/units.h"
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

// The number comes first in the request (tabsync sends nothing after it).
int odbc_reseq(int h, const char*, int32_t number, int32_t) {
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
  int r = odbc_names(full, owner, name);
  if (r < 0) return r;
  snprintf(text, sizeof text, "Drop %s %s.%s", view ? "View" : "Table", owner, name);
  r = immediate(text);
  if (r < 0) return r;
  SeqArgs a{};
  snprintf(text, sizeof text, "%s.%s", owner, name);
  names(&a, 0, text);
  return seq_tran(seq_delete, &a, nullptr, true);
}

// DRV_EXISTS: 7 when the catalog lists the table or view, else 0.
int odbc_exists(int, const char* full, const char* db) {
  OdbcSession& s = odbc();
  char owner[256], name[256];
  int d = odbc_names(full, owner, name);
  if (d < 0) return d;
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
// constraint and indexes (OLD_K becomes NEW_K, sql_idxown).
int odbc_rename(int, int view, const char* oldfull, const char* newfull, const char*) {
  char oo[256], on[256], no[256], nn[256], text[1200];
  int r = odbc_names(oldfull, oo, on);
  if (r >= 0) r = odbc_names(newfull, no, nn);
  if (r < 0) return r;
  snprintf(text, sizeof text, "sp_rename '%s.%s', '%s'", oo, on, nn);
  r = odbc_direct(text);
  if (r < 0) return r;
  SeqArgs a{};
  snprintf(text, sizeof text, "%s.%s", no, nn);
  names(&a, 0, text);
  snprintf(text, sizeof text, "%s.%s", oo, on);
  names(&a, 2, text);
  r = seq_tran(seq_rename, &a, nullptr, true);
  if (r < 0 || view) return r;
  snprintf(text, sizeof text, "alter table %s.%s drop constraint %s_ROWID ", no, nn, on);
  if (immediate(text) < 0) raz_err();
  snprintf(text, sizeof text, "Drop index %s.%s_ROWID", nn, on);
  if (immediate(text) < 0) raz_err();
  std::vector<OdbcIndex> idx;
  r = odbc_indexes(no, nn, 0, &idx);
  if (r < 0) return r;
  for (const OdbcIndex& ix : idx) {
    snprintf(text, sizeof text, "sp_rename '%s.%s.%s', '%s_%s'", no, nn, ix.name, nn, sql_idxown(ix.name, on));
    if ((r = immediate(text)) < 0) return r;
  }
  snprintf(text, sizeof text, "alter table %s.%s add constraint %s_ROWID primary key nonclustered (ROWID) ", no, nn,
           nn);
  return immediate(text);
}

const ExprNode* node(const CodeUnit* u, int i) {
  if (u == nullptr || i < 1 || i > u->exp.count || u->exp.buf == nullptr) return nullptr;
  return reinterpret_cast<const ExprNode*>(u->exp.buf) + i;
}

// String `off` of u's pool as it is.
std::u16string pool_text16(const CodeUnit* u, int off) {
  std::u16string s;
  if (off < 1 || off > u->stu.count) return s;
  const auto* w = static_cast<const char16_t*>(gc_item(&u->stu, off));
  for (int i = 0; off + i <= u->stu.count && w[i] != 0; ++i) s += w[i];
  return s;
}

// The 8-bit text of string `off` of u's pool (characters above 255 as '?').
std::string pool_text(const CodeUnit* u, int off) {
  std::string s;
  for (char16_t c : pool_text16(u, off)) s += c < 256 ? static_cast<char>(c) : '?';
  return s;
}

// The field described by node n of a description (name, type, size, dim);
// a decimal's node gives its digits and places (100 l + d) in the extra
// word, its size code stays that of the full decimal.
FldDesc field_of(const CodeUnit* u, const ExprNode* n) {
  FldDesc f{};
  snprintf(f.name, sizeof f.name, "%s", pool_text(u, n->oper).c_str());
  f.type = static_cast<int16_t>(n->vtype);
  if (n->vtype == VT_DECIMAL) f.extra = static_cast<int16_t>(n->first);
  else f.size = static_cast<uint8_t>(n->first);
  f.dim = static_cast<int16_t>(n->second > 0 ? n->second : 1);
  return f;
}

// Column definitions of the fields chained from `first`: "NAME_j type not
// NULL", separated by commas, then the identity column.
int columns(TextBuf* text, const CodeUnit* u, int first) {
  int r = 0, n = 0, steps = 0;
  for (int i = first; i != 0 && r >= 0; ++steps) {
    const ExprNode* e = node(u, i);
    if (e == nullptr || steps > 32767) return seterr(E_INVALID, "sqlTableCreation");
    FldDesc f = field_of(u, e);
    r = sql_coldefs(text, &f, 1, 2, odbc_typeword, &n);
    i = e->next;
  }
  if (r >= 0) r = varcat(text, ",\nROWID int identity not null\n");
  return r < 0 ? r : n;
}

// Configuration lines chained from `first` (text nodes), each followed by a
// newline.
int config(TextBuf* text, const CodeUnit* u, int first) {
  int r = 0, steps = 0;
  for (int i = first; i != 0 && r >= 0; ++steps) {
    const ExprNode* e = node(u, i);
    if (e == nullptr || steps > 32767 || e->code != ND_TARGET_STR) return seterr(E_INVALID, "cmdcfg");
    r = varcat(text, pool_text(u, e->oper).c_str());
    if (r >= 0) r = varcat(text, "\n");
    i = e->next;
  }
  return r;
}

int seq_create(SeqArgs* a, int32_t*) {
  int r = seq_run(1, a, nullptr);
  return r < 0 ? r : seq_run(0, a, nullptr);
}

int text_run(TextBuf* t) { return odbc_execimm(t->text, t->len, nullptr, nullptr); }

// DRV_CREATE: the table (with its identity column and constraint) or the
// view, its sequence row, its grants.
int odbc_create(const char* full, const char*, CodeUnit* u, int first, int cfg, int grant, int table,
                const char* option, int) {
  char owner[256], name[256];
  int r = odbc_names(full, owner, name);
  if (r < 0) return r;
  OdbcSession& s = odbc();
  TextBuf t{};
  r = varinit(0, &t, 1024);
  if (r >= 0 && table) {
    r = varcat(&t, "Create Table ");
    for (const char* p : std::initializer_list<const char*>{owner, ".", name, "("})
      if (r >= 0) r = varcat(&t, p);
    if (r >= 0) r = columns(&t, u, first);
    if (r >= 0) r = varcat(&t, ")");
    if (r >= 0 && cfg != 0) {
      r = varcat(&t, "\n");
      if (r >= 0) r = config(&t, u, cfg);
    } else if (r >= 0 && s.datafg[0] != '\0') {
      r = varcat(&t, "\nON ");
      if (r >= 0) r = varcat(&t, s.datafg);
      if (r >= 0 && option != nullptr && option[0] != '\0' && std::strchr(option, '\t') == nullptr) {
        r = varcat(&t, "\n");
        if (r >= 0) r = varcat(&t, option);
      }
    }
    if (r >= 0) r = text_run(&t);
  } else if (r >= 0) {
    const ExprNode* q = node(u, first);
    if (q == nullptr) {
      r = seterr(E_INVALID, "Create View");
    } else {
      // The query as the description holds it (UCS-2: no character lost).
      std::u16string v;
      for (const char* p : std::initializer_list<const char*>{"Create View ", owner, ".", name, " "})
        for (; *p != '\0'; ++p) v += static_cast<char16_t>(static_cast<unsigned char>(*p));
      v += pool_text16(u, q->oper);
      r = sql_hooks()->execuni(u->zone, v.c_str());
    }
  }
  if (r >= 0) {
    SeqArgs a{};
    names(&a, 0, (std::string(owner) + "." + name).c_str());
    r = seq_tran(seq_create, &a, nullptr, true);
  }
  int c = odbc_commit(0);
  if (r >= 0 && c < 0) r = c;
  if (r >= 0 && grant != 0) r = gvright(owner, name, u, grant, nullptr, 0, table);
  if (r >= 0 && table) {
    var_clr(&t);
    r = varcat(&t, "alter table ");
    for (const char* p : std::initializer_list<const char*>{owner, ".", name, " add constraint ", name, "_ROWID primary key nonclustered (ROWID) "})
      if (r >= 0) r = varcat(&t, p);
    if (r >= 0) r = text_run(&t);
  }
  var_freezone(&t);
  return r;
}

// DRV_CREIDX: one index a key of the chain from `first` (16 at most).
int odbc_creidx(int h, CodeUnit* u, int first, const int16_t* cfgs, int n, int) {
  SqlTable* st = sql_table(h);
  if (st == nullptr) return seterr(E_NOTFOUND, "tbl_ok");
  char owner[256], name[256];
  odbc_split(st->name, owner, name);
  TextBuf t{};
  int r = varinit(0, &t, 512);
  int k = 0;
  for (int i = first; i != 0 && r >= 0; ++k) {
    const ExprNode* e = node(u, i);
    if (e == nullptr) {
      r = seterr(E_INVALID, "ci_ora");
      break;
    }
    if (k >= kFsrKeys) {
      r = seterr(E_INVALID, "ci_ora");
      break;
    }
    std::string key = pool_text(u, e->oper).substr(0, 32);
    var_clr(&t);
    r = varcat(&t, e->vtype != 0 ? "Create Unique Index " : "Create Index ");
    for (const char* p : std::initializer_list<const char*>{name, "_", key.c_str(), " On ", owner, ".", name, "("})
      if (r >= 0) r = varcat(&t, p);
    if (r >= 0) r = sql_idxcols(&t, st, u, e->first, key.c_str(), nullptr);
    if (r >= 0) r = varcat(&t, ")\n");
    if (r >= 0 && cfgs != nullptr && k < n && cfgs[k] != 0) r = config(&t, u, cfgs[k]);
    else if (r >= 0 && odbc().indexfg[0] != '\0') {
      r = varcat(&t, "ON ");
      if (r >= 0) r = varcat(&t, odbc().indexfg);
    }
    if (r >= 0) r = text_run(&t);
    i = e->next;
  }
  var_freezone(&t);
  return r < 0 ? r : 0;
}

// DRV_DROPIDX: each index of the chain; an index already gone is no error.
int odbc_dropidx(int h, CodeUnit* u, int first, int) {
  SqlTable* st = sql_table(h);
  if (st == nullptr) return seterr(E_NOTFOUND, "tbl_ok");
  char owner[256], name[256];
  odbc_split(st->name, owner, name);
  int steps = 0;
  for (int i = first; i != 0 && steps < 256; ++steps) {
    const ExprNode* e = node(u, i);
    if (e == nullptr) break;
    std::string text = std::string("Drop Index ") + owner + "." + name + "." + name + "_" +
                       pool_text(u, e->oper).substr(0, 32);
    if (odbc_execimm(text.c_str(), static_cast<int>(text.size()), nullptr, nullptr) < 0) raz_err();
    i = e->next;
  }
  return 0;
}

// DRV_ALTER: the new fields added with empty values, then made not null
// as a created table's columns are. The identity column and the rows'
// numbers stay as they are: nothing is renumbered under other sessions.
int odbc_alter(int h, CodeUnit* u, int first) {
  SqlTable* st = sql_table(h);
  if (st == nullptr) return seterr(E_NOTFOUND, "tbl_ok");
  TextBuf t{};
  int r = varinit(0, &t, 256);
  int steps = 0;
  for (int i = first; i != 0 && r >= 0 && steps < 32767; ++steps) {
    const ExprNode* e = node(u, i);
    if (e == nullptr) {
      r = seterr(E_INVALID, "DRV_ALTER");
      break;
    }
    FldDesc f = field_of(u, e);
    r = sql_addcol(h, &f);
    for (int j = 0; j < f.dim && r >= 0; ++j) {
      var_clr(&t);
      for (const char* p : std::initializer_list<const char*>{"Alter Table ", st->name, " Alter Column "})
        if (r >= 0) r = varcat(&t, p);
      if (r >= 0) r = odbc_typeword(&t, &f, j, 0, 2);
      if (r >= 0) r = text_run(&t);
    }
    i = e->next;
  }
  var_freezone(&t);
  return r < 0 ? r : odbc_commit(0);
}

int odbc_grantprc(const char* full, const char*, CodeUnit* u, int, int, int grant, int table, const char*, int) {
  char owner[256], name[256];
  int r = odbc_names(full, owner, name);
  if (r < 0) return r;
  return grant != 0 ? gvright(owner, name, u, grant, nullptr, 0, table) : 0;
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
    case VT_DECIMAL: {
      const int w = static_cast<uint16_t>(f->extra);  // 100 x digits + places
      snprintf(b, sizeof b, "%s_%d numeric(%d,%d)", name, idx, w / 100 + w % 100, w % 100);
      break;
    }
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
  drv_put<DRV_CREATE>(ops, odbc_create);
  drv_put<DRV_CREIDX>(ops, odbc_creidx);
  drv_put<DRV_DROPIDX>(ops, odbc_dropidx);
  drv_put<DRV_ALTER>(ops, odbc_alter);
  drv_put<DRV_GRANTPRC>(ops, odbc_grantprc);
}

}  // namespace tmr
