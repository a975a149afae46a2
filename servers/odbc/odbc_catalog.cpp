// odbc_catalog.cpp - tables described from SQL Server's catalog: the
// column names (SQL_SYSDESC, dbo.syscolumns) and the keys from the
// indexes (SQL_SYSCELS, dbo.sysindexes with dbo.SS_NOCOL and index_col).
//
// NOTES
// - The index of the row identity ("T_ROWID", the constraint every table
//   created here carries) is never a key.
// - An index column that names no column of the table is error 21 with
//   the index name: a key is never built on the wrong column.
#include <strings.h>

#include <cstring>

#include "core/units/units.h"
#include "servers/odbc/odbc_internal.h"

namespace tmr {

namespace {

// Runs `text` with the parameter "owner.name" bound to every marker.
int run_catalog(SQLHSTMT* h, const char* text, const char* owner, const char* name, char (*param)[520]) {
  int r = 0;
  OdbcSession& s = odbc();
  if (!ok(SQLAllocHandle(SQL_HANDLE_STMT, s.main, h))) return odbc_err(SQL_HANDLE_DBC, s.main);
  snprintf(*param, sizeof *param, "%s.%s", owner, name);
  static SQLLEN ind = SQL_NTS;
  ind = SQL_NTS;
  if (!ok(SQLPrepare(*h, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)), SQL_NTS)))
    return odbc_err(SQL_HANDLE_STMT, *h);
  SQLSMALLINT n = 0;
  SQLNumParams(*h, &n);
  for (SQLUSMALLINT p = 1; p <= n && r >= 0; ++p)
    if (!ok(SQLBindParameter(*h, p, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 64, 0, *param, 0, &ind)))
      r = odbc_err(SQL_HANDLE_STMT, *h);
  if (r >= 0 && !ok(SQLExecute(*h))) r = odbc_err(SQL_HANDLE_STMT, *h);
  return r;
}

int text_col(SQLHSTMT h, SQLUSMALLINT n, char* out, int room) {
  SQLLEN ind = 0;
  out[0] = '\0';
  if (!ok(SQLGetData(h, n, SQL_C_CHAR, out, room, &ind))) return odbc_err(SQL_HANDLE_STMT, h);
  if (ind == SQL_NULL_DATA) out[0] = '\0';
  return 0;
}

int int_col(SQLHSTMT h, SQLUSMALLINT n, int* out) {
  SQLINTEGER v = 0;
  SQLLEN ind = 0;
  if (!ok(SQLGetData(h, n, SQL_C_SLONG, &v, 0, &ind))) return odbc_err(SQL_HANDLE_STMT, h);
  *out = ind == SQL_NULL_DATA ? 0 : v;
  return 0;
}

const char* db_of(const SqlTable* st) {
  OdbcSession& s = odbc();
  return st != nullptr && st->storage > 0 && st->storage < 32 && s.dbs[st->storage][0] != '\0' ? s.dbs[st->storage]
                                                                                                 : s.dbs[0];
}

int d_sysdesc(SqlTable* st) {
  char owner[256], name[256], param[520];
  odbc_split(st->name, owner, name);
  char text[512];
  snprintf(text, sizeof text,
           "select c.name,\n\tOdbcPrec(c.xtype,c.length,c.xprec),\n\tconvert(smallint, OdbcScale(c.xtype,c.xscale))\n"
           "\tfrom %.100s.dbo.syscolumns c (NOLOCK)\n\twhere c.id = object_id( ? )",
           db_of(st));
  otrace("Getcolumns sur %s...\n", st->name);
  SQLHSTMT h = SQL_NULL_HSTMT;
  int r = run_catalog(&h, text, owner, name, &param);
  int k = 0;
  while (r >= 0 && k < st->ncols) {
    SQLRETURN f = SQLFetch(h);
    if (f == SQL_NO_DATA) break;
    if (!ok(f)) {
      r = odbc_err(SQL_HANDLE_STMT, h);
      break;
    }
    char col[256];
    r = text_col(h, 1, col, sizeof col);
    if (r >= 0) snprintf(st->colname[k++], kSqlColName, "%.15s", col);
  }
  otrace("Nbre de colonnes : %i sur %i\n", k, st->ncols);
  if (h != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, h);
  if (r >= 0 && k == 0) r = seterr(E_NOTFOUND, st->name);
  return r;
}

int d_syscels(int t) {
  SqlTable* st = sql_table(t);
  if (st == nullptr) return seterr(E_INVALID, "SQL_SYSCELS");
  char owner[256], name[256];
  odbc_split(st->name, owner, name);
  std::vector<OdbcIndex> idx;
  int r = odbc_indexes(owner, name, &idx);
  if (r < 0) return r;
  FsrTable* ft = st->fsr;
  CodeUnit* u = st->keyctx;
  int k = 0;
  for (const OdbcIndex& ix : idx) {
    if (k + 1 > kFsrKeys) break;
    SqlKey& key = st->keys[k + 1];
    key = SqlKey{};
    key.unique = ix.unique;
    snprintf(key.sqlname, sizeof key.sqlname, "%s", ix.name);
    int first = 0, prev = 0;
    for (int p = 0; p < ix.ncols && p < kKeyParts; ++p) {
      int c = 0;
      while (c < st->ncols && strcasecmp(st->colname[c], ix.cols[p]) != 0) ++c;
      if (c == st->ncols) return seterr(E_NOKEY, ix.name);
      const SqlCell& cell = st->cells[c];
      key.col[p] = static_cast<int16_t>(c);
      key.off[p] = static_cast<int32_t>(cell.data - ft->rec);
      key.len[p] = cell.len;
      int f = newep(u, ND_FIELD, st->handle + 256 * sql_srvno(), key.off[p], cell.size, cell.type + 256, 0);
      if (f < 0) return f;
      if (prev != 0) gtep(u, prev)->next = static_cast<uint16_t>(f);
      else first = f;
      prev = f;
    }
    key.nparts = ix.ncols;
    ft->kfirst[k + 1] = static_cast<uint16_t>(first);
    ft->kparts[k + 1] = static_cast<uint8_t>(ix.ncols);
    ft->kparent[k + 1] = -1;
    ft->kunit[k + 1] = 0;
    ++k;
  }
  st->nkeys = k;
  ft->units[0] = u;
  return 0;
}

}  // namespace

int odbc_indexes(const char* owner, const char* name, std::vector<OdbcIndex>* out) {
  out->clear();
  const char* db = odbc().dbs[0];
  char text[640], param[520];
  snprintf(text, sizeof text,
           "select I.name, N.nocol, index_col( ? , I.indid, N.nocol) as colname, I.status&2, I.keycnt\n"
           "         from %.100s.dbo.sysindexes I (NOLOCK), %.100s.dbo.SS_NOCOL N (NOLOCK)\n"
           " \twhere I.id = object_id( ? )\n \tand N.nocol < I.keycnt\n \tAND (I.status&32) = 0",
           db, db);
  otrace("Getindex sur %s.%s...\n", owner, name);
  char rowid[300];
  snprintf(rowid, sizeof rowid, "%s_ROWID", name);
  SQLHSTMT h = SQL_NULL_HSTMT;
  int r = run_catalog(&h, text, owner, name, &param);
  while (r >= 0) {
    SQLRETURN f = SQLFetch(h);
    if (f == SQL_NO_DATA) break;
    if (!ok(f)) {
      r = odbc_err(SQL_HANDLE_STMT, h);
      break;
    }
    char iname[256], col[256];
    int nocol = 0, unique = 0;
    r = text_col(h, 1, iname, sizeof iname);
    if (r >= 0) r = int_col(h, 2, &nocol);
    if (r >= 0) r = text_col(h, 3, col, sizeof col);
    if (r >= 0) r = int_col(h, 4, &unique);
    if (r < 0) break;
    if (strcasecmp(iname, rowid) == 0) continue;
    if (nocol == 1 || out->empty() || std::strcmp(out->back().name, iname) != 0) {
      out->push_back(OdbcIndex{});
      snprintf(out->back().name, sizeof out->back().name, "%s", iname);
      out->back().unique = unique != 0;
    }
    OdbcIndex& ix = out->back();
    if (ix.ncols < kKeyParts) snprintf(ix.cols[ix.ncols++], 256, "%s", col);
  }
  otrace("Nbre d'indexes : %i\n", static_cast<int>(out->size()));
  if (h != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, h);
  return r < 0 ? r : static_cast<int>(out->size());
}

void odbc_catalog(SqlDialect* d) {
  d->sysdesc = d_sysdesc;
  d->syscels = d_syscels;
}

}  // namespace tmr
