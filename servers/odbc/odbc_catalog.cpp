// odbc_catalog.cpp - tables described from SQL Server's catalog: the
// column names (SQL_SYSDESC, dbo.syscolumns) and the keys from the
// indexes (SQL_SYSCELS, dbo.sysindexes with dbo.SS_NOCOL and index_col).
//
// NOTES
// - A table of another database of the server is asked of that
//   database's catalog, by its name with the database in front
//   (DB.OWN.T): object_id and index_col resolve a shorter name in the
//   connection's own database.
// - The precision and scale the catalog gives a column are those its cell
//   is sent with (a decimal rounded to the column's scale).
// - The index of the row identity ("T_ROWID", the constraint every table
//   created here carries) is never a key.
// - An index column that names no column of the table is error 21 with
//   the index name: a key is never built on the wrong column.
#include <strings.h>

#include <cstring>
#include <vector>

#include "core/units/units.h"
#include "servers/odbc/odbc_internal.h"

namespace tmr {

namespace {

// The name the catalog functions are given for table owner.name of
// database db: "OWN.T", or "DB.OWN.T" for another database.
void object_name(char (*param)[800], int db, const char* owner, const char* name) {
  if (db == 0) snprintf(*param, sizeof *param, "%s.%s", owner, name);
  else snprintf(*param, sizeof *param, "%s.%s.%s", odbc().dbs[db], owner, name);
}

// Runs `text` with `param` bound to every marker.
int run_catalog(SQLHSTMT* h, const char* text, char (*param)[800]) {
  int r = 0;
  OdbcSession& s = odbc();
  if (!ok(SQLAllocHandle(SQL_HANDLE_STMT, s.main, h))) return odbc_err(SQL_HANDLE_DBC, s.main);
  static SQLLEN ind = SQL_NTS;
  ind = SQL_NTS;
  if (!ok(SQLPrepare(*h, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)), SQL_NTS)))
    return odbc_err(SQL_HANDLE_STMT, *h);
  SQLSMALLINT n = 0;
  SQLNumParams(*h, &n);
  for (SQLUSMALLINT p = 1; p <= n && r >= 0; ++p)
    if (!ok(SQLBindParameter(*h, p, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 255, 0, *param, 0, &ind)))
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

// An integer column (0 when NULL; *null set when given).
int int_col(SQLHSTMT h, SQLUSMALLINT n, int* out, bool* null = nullptr) {
  SQLINTEGER v = 0;
  SQLLEN ind = 0;
  if (!ok(SQLGetData(h, n, SQL_C_SLONG, &v, 0, &ind))) return odbc_err(SQL_HANDLE_STMT, h);
  *out = ind == SQL_NULL_DATA ? 0 : v;
  if (null != nullptr) *null = ind == SQL_NULL_DATA;
  return 0;
}

// The table's index in the database list (0 the connection's database).
int db_index(const SqlTable* st) {
  return st->storage > 0 && st->storage < 32 && odbc().dbs[st->storage][0] != '\0' ? st->storage : 0;
}

// Column size and decimal digits of a cell from the catalog's precision
// and scale of its column.
void catalog_prec(OdbcPrec* p, const SqlCell& cell, int prec, bool scale_null, int scale) {
  const OdbcSession& s = odbc();
  const int sql = odbc_sqltype(cell.type + 256);
  p->digits = static_cast<int16_t>(sql == SQL_REAL || sql == SQL_FLOAT || scale_null ? 0 : scale);
  p->size = static_cast<int16_t>(sql == SQL_LONGVARBINARY ? 0
                                 : sql == SQL_FLOAT       ? s.prec_float
                                 : sql == SQL_REAL        ? s.prec_real
                                                          : prec);
}

int d_sysdesc(SqlTable* st) {
  char owner[256], name[256], param[800];
  odbc_split(st->name, owner, name);
  const int db = db_index(st);
  object_name(&param, db, owner, name);
  char text[512];
  snprintf(text, sizeof text,
           "select c.name,\n\tOdbcPrec(c.xtype,c.length,c.xprec),\n\tconvert(smallint, OdbcScale(c.xtype,c.xscale))\n"
           "\tfrom %.100s.dbo.syscolumns c (NOLOCK)\n\twhere c.id = object_id( ? )",
           odbc().dbs[db]);
  otrace("Getcolumns sur %s...\n", st->name);
  SQLHSTMT h = SQL_NULL_HSTMT;
  int r = run_catalog(&h, text, &param);
  std::vector<OdbcPrec>& prec = otab(st->handle).prec;
  int k = 0;
  while (r >= 0 && k < st->ncols) {
    SQLRETURN f = SQLFetch(h);
    if (f == SQL_NO_DATA) break;
    if (!ok(f)) {
      r = odbc_err(SQL_HANDLE_STMT, h);
      break;
    }
    char col[256];
    int size = 0, scale = 0;
    bool scale_null = false;
    r = text_col(h, 1, col, sizeof col);
    if (r >= 0) r = int_col(h, 2, &size);
    if (r >= 0) r = int_col(h, 3, &scale, &scale_null);
    if (r < 0) break;
    if (static_cast<size_t>(k) < prec.size()) catalog_prec(&prec[static_cast<size_t>(k)], st->cells[k], size, scale_null, scale);
    snprintf(st->colname[k++], kSqlColName, "%.15s", col);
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
  int r = odbc_indexes(owner, name, db_index(st), &idx);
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

int odbc_indexes(const char* owner, const char* name, int dbno, std::vector<OdbcIndex>* out) {
  out->clear();
  if (dbno < 0 || dbno >= 32 || odbc().dbs[dbno][0] == '\0') dbno = 0;
  const char* db = odbc().dbs[dbno];
  char text[640], param[800];
  object_name(&param, dbno, owner, name);
  snprintf(text, sizeof text,
           "select I.name, N.nocol, index_col( ? , I.indid, N.nocol) as colname, I.status&2, I.keycnt\n"
           "         from %.100s.dbo.sysindexes I (NOLOCK), %.100s.dbo.SS_NOCOL N (NOLOCK)\n"
           " \twhere I.id = object_id( ? )\n \tand N.nocol < I.keycnt\n \tAND (I.status&32) = 0",
           db, db);
  otrace("Getindex sur %s.%s...\n", owner, name);
  char rowid[300];
  snprintf(rowid, sizeof rowid, "%s_ROWID", name);
  SQLHSTMT h = SQL_NULL_HSTMT;
  int r = run_catalog(&h, text, &param);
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
