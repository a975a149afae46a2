// odbc_dialect.cpp - SQL Server's texts for the shared layer (SqlDialect)
// and the table operations the driver owns: the rewrite of the current
// record (DRV_UPDATE), the table lock (DRV_LOCKTAB), the count
// (DRV_COUNT), the database list (SQL_STORAGE).
//
//   Select [/* hint */] T.ROWID, T.A_0, T.B_0 [/* Verrouillant */]
//   From OWN.T T [with ( UPDLOCK HOLDLOCK )] [/* With Stability */]
//   Where ... Order by ... [Option (FAST n)]
//
// NOTES
// - The select head records the columns it lists (OdbcTab::plan) for the
//   cursor hooks: the row identity first, then the columns of each table
//   (named one by one) or the cells of a column subset.
// - The row position of a rewrite or delete is the identity column read
//   with the row, bound as a value: the table state keeps it, the record
//   image never holds it.
// - SQL_STORAGE finds a database already listed before adding one, and
//   refuses a 33rd.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <initializer_list>

#include "core/mem/mem.h"
#include "servers/odbc/odbc_internal.h"

namespace tmr {

namespace {

constexpr const char* kRowid = "ROWID";
constexpr const char* kLockComment = " /* Verrouillant */ ";
constexpr const char* kLockTable = "select TOP 0 'lock table clause' from %s with (TABLOCKX HOLDLOCK)";

// The select list being written: the columns go to this plan.
std::vector<OdbcCol>* g_plan = nullptr;

int cell_at(const SqlTable* st, int32_t off) {
  for (int c = 0; c < st->ncols; ++c) {
    int32_t at = static_cast<int32_t>(st->cells[c].data - st->fsr->rec);
    if (off >= at && off < at + st->cells[c].len) return c;
  }
  return -1;
}

// The table's name with its database in front when it is not the
// connection's.
int put_name(TextBuf* text, const SqlTable* st) {
  int r = 0;
  if (st->storage > 0 && st->storage < 32 && odbc().dbs[st->storage][0] != '\0') {
    r = varcat(text, odbc().dbs[st->storage]);
    if (r >= 0) r = varcat(text, ".");
  }
  return r < 0 ? r : varcat(text, st->name);
}

// How the columns of st are qualified.
int put_ref(TextBuf* text, const SqlTable* st) {
  if (!st->noalias && (st->flags & kStAlias) != 0) return varcat(text, st->alias);
  return put_name(text, st);
}

int put_from(TextBuf* text, const SqlTable* st) {
  int r = put_name(text, st);
  if (r >= 0 && !st->noalias && (st->flags & kStAlias) != 0) {
    r = varcat(text, " ");
    if (r >= 0) r = varcat(text, st->alias);
  }
  return r;
}

int d_subcol(char* out, int t, int32_t off, int32_t len) {
  SqlTable* st = sql_table(t);
  if (st == nullptr) return seterr(E_INVALID, "SQL_SUBCOL");
  int c = cell_at(st, off);
  if (c < 0) return seterr(E_INVALID, "SQL_SUBCOL");
  if (g_plan != nullptr) g_plan->push_back(OdbcCol{st, c});
  const SqlCell& cell = st->cells[c];
  TextBuf ref{};
  int r = varinit(0, &ref, 256);
  if (r >= 0) r = put_ref(&ref, st);
  if (r >= 0) r = varcat(&ref, ".");
  if (r >= 0) r = varcat(&ref, st->colname[c]);
  if (r < 0) {
    var_freezone(&ref);
    return r;
  }
  const int type = cell.type + 256;
  const bool text = type == VT_TEXT8 || type == VT_TEXTZ || type == VT_TEXT16;
  int32_t at = static_cast<int32_t>(cell.data - st->fsr->rec);
  int n;
  if (!text || (off == at && len == cell.len)) {
    n = snprintf(out, kSqlNameRoom, "%s", ref.text);
  } else {
    int u = type == VT_TEXT16 ? 2 : 1;
    n = snprintf(out, kSqlNameRoom, "Substring(%s,%d,%d)", ref.text, (off - at) / u + 1, len / u);
  }
  var_freezone(&ref);
  return n >= kSqlNameRoom ? seterr(E_BOUNDS, "SQL_SUBCOL") : 0;
}

int d_marker(TextBuf* text, int) { return varcat(text, " ?"); }

// Value list of an insert ("?,?,?") or assignments of a rewrite
// ("A_0=?,B_0=?"); every cell joins the bind list.
int d_collist(TextBuf* text, SqlBinds* b, int t, int assign) {
  SqlTable* st = sql_table(t);
  if (st == nullptr) return seterr(E_INVALID, "col_list");
  int r = 0;
  for (int c = 0; c < st->ncols && r >= 0; ++c) {
    if (c > 0) r = varcat(text, ",");
    if (r >= 0 && assign) {
      r = varcat(text, st->colname[c]);
      if (r >= 0) r = varcat(text, "=");
    }
    if (r >= 0) r = varcat(text, "?");
    if (r >= 0) r = sql_bind(b, &st->cells[c]);
  }
  return r < 0 ? r : 0;
}

// The own ROWID field's cell (open flag 0x40), or -1.
int own_rowid(const SqlTable* st) {
  for (int c = 0; c < st->ncols; ++c)
    if (std::strcmp(st->colname[c], "ROWID_0") == 0) return c;
  return -1;
}

int d_where(TextBuf* text, SqlBinds* b, SqlTable* st, int markers) {
  OdbcTab& ot = otab(st->handle);
  SqlCell* cell = &ot.keptcell;
  const bool own = (st->oflags & kOpnNoRowid) != 0;
  int oc = own ? own_rowid(st) : -1;
  if (oc >= 0) {
    cell = &st->cells[oc];
  } else {
    *cell = SqlCell{};
    cell->data = ot.keptbe;
    cell->len = 4;
    cell->type = VT_INT - 256;
    cell->bound = 1;
    cell->field = -1;
  }
  int r = varcat(text, markers == 0 ? "\nWhere " : "\nAnd ");
  if (r >= 0) r = put_ref(text, st);
  if (r >= 0) r = varcat(text, ".");
  if (r >= 0) r = varcat(text, kRowid);
  if (r >= 0 && own) r = varcat(text, "_0");
  if (r >= 0) r = varcat(text, " = ?");
  if (r >= 0) r = sql_bind(b, cell);
  return r < 0 ? r : markers + 1;
}

int d_forupdate(TextBuf*, int) { return 1; }

int d_rowid(SqlTable* st) {
  OdbcTab& ot = otab(st->handle);
  ot.kept = ot.rowid;
  ot.keptbe[0] = static_cast<uint8_t>(ot.kept >> 24);
  ot.keptbe[1] = static_cast<uint8_t>(ot.kept >> 16);
  ot.keptbe[2] = static_cast<uint8_t>(ot.kept >> 8);
  ot.keptbe[3] = static_cast<uint8_t>(ot.kept);
  return 0;
}

int d_samerow(SqlTable* st) {
  OdbcTab& ot = otab(st->handle);
  return ot.kept != ot.rowid ? 1 : 0;
}

int d_selhead(TextBuf* text, SqlTable* st, int flags, int key, int, int link, const char* hint, int) {
  std::vector<OdbcCol>& plan = otab(st->handle).plan;
  plan.clear();
  int r = varcat(text, "Select ");
  if (r >= 0) r = sql_hint(text, hint);
  if (r >= 0 && (st->oflags & kOpnNoRowid) == 0) {
    r = put_ref(text, st);
    if (r >= 0) r = varcat(text, ".");
    if (r >= 0) r = varcat(text, kRowid);
    if (r >= 0) r = varcat(text, ", ");
    plan.push_back(OdbcCol{st, -1});
  }
  if (r >= 0) {
    g_plan = &plan;
    r = sql_sellist(text, st, link, key, sql_subset(st, link, flags));
    g_plan = nullptr;
  }
  const bool lock = (flags & kModeLock) != 0;
  if (r >= 0 && lock) r = varcat(text, kLockComment);
  if (r >= 0) r = varcat(text, "\nFrom ");
  if (r >= 0) r = put_from(text, st);
  if (r >= 0 && lock) r = varcat(text, " with ( UPDLOCK HOLDLOCK ) ");
  if (r >= 0 && (flags & 0x200) != 0) r = varcat(text, " /* With Stability */ ");
  return r < 0 ? r : 0;
}

int d_delhead(TextBuf* text, int t) {
  SqlTable* st = sql_table(t);
  if (st == nullptr || st->storage <= 0 || st->storage >= 32) return 0;
  int r = varcat(text, odbc().dbs[st->storage]);
  return r < 0 ? r : varcat(text, ".");
}

int d_deltail(TextBuf*, int) { return 1; }

// Table reference (mode 0), or the table's columns by name (modes 1, 3):
// named rather than "T.*", so that a column added later behind the
// identity column changes nothing in the result's order.
int d_colalias(TextBuf* text, SqlTable* st, int mode, int) {
  if ((mode & 2) == 0 && mode != kCaFirst) return put_from(text, st);
  int r = 0;
  for (int c = 0; c < st->ncols && r >= 0; ++c) {
    if (c > 0) r = varcat(text, ", ");
    if (r >= 0) r = put_ref(text, st);
    if (r >= 0) r = varcat(text, ".");
    if (r >= 0) r = varcat(text, st->colname[c]);
    if (g_plan != nullptr) g_plan->push_back(OdbcCol{st, c});
  }
  return r;
}

int d_storage(const char* word) {
  OdbcSession& s = odbc();
  for (int i = 1; i < 32; ++i)
    if (s.dbs[i][0] != '\0' && std::strcmp(s.dbs[i], word) == 0) return i;
  for (int i = 1; i < 32; ++i)
    if (s.dbs[i][0] == '\0') {
      snprintf(s.dbs[i], sizeof s.dbs[i], "%s", word);
      return i;
    }
  return seterr(E_TABLEFULL, "SQL_STORAGE");
}

// Whether a result column of SQL type `sql` suits a cell of storage type
// `type`: 1 fits, 0 does not; error 26 "cmptyp" for a cell that no
// column can feed (16-bit integers, binary and large values).
int cmptyp(int type, int sql) {
  auto in = [sql](std::initializer_list<int> l) { return std::find(l.begin(), l.end(), sql) != l.end() ? 1 : 0; };
  switch (type) {
    case VT_BYTE: return in({SQL_TINYINT, SQL_BIT});
    case VT_INT: return in({SQL_INTEGER, SQL_TINYINT, SQL_SMALLINT});
    case VT_DECIMAL:
    case VT_PACKED:
    case VT_FLOAT:
    case VT_DOUBLE:
      return in({SQL_INTEGER, SQL_TINYINT, SQL_SMALLINT, SQL_DECIMAL, SQL_NUMERIC, SQL_REAL, SQL_FLOAT});
    case VT_TEXT8:
    case VT_TEXTZ: return in({SQL_VARCHAR, SQL_CHAR});
    case VT_DATE: return in({SQL_TYPE_TIMESTAMP});
    case VT_TEXT16: return in({SQL_WVARCHAR, SQL_WCHAR, SQL_VARCHAR, SQL_CHAR, SQL_TYPE_TIMESTAMP});
    default: return seterr(E_INVALID, "cmptyp");
  }
}

// A table opened on an SQL statement: the statement's result columns, as
// the database describes them, one for each cell and of a type that
// suits it (error 69 with the table's name for another count, 70 with
// the field's name for a column of another type; error 4 for the binary
// and identifier columns the driver cannot read).
int sql_columns(SqlTable* st) {
  SQLHSTMT h = otab(st->handle).stmt[CK_FOR].h;
  if (h == SQL_NULL_HSTMT) return seterr(E_INVALID, "odbcCellInit");
  SQLSMALLINT n = 0;
  if (!ok(SQLNumResultCols(h, &n))) return odbc_err(SQL_HANDLE_STMT, h);
  if (n != st->ncols) return seterr(E_PARAMS, st->name);
  for (int c = 0; c < st->ncols; ++c) {
    SQLCHAR name[256];
    SQLSMALLINT nlen = 0, sql = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    if (!ok(SQLDescribeCol(h, static_cast<SQLUSMALLINT>(c + 1), name, sizeof name, &nlen, &sql, &size, &digits,
                           &nullable)))
      return odbc_err(SQL_HANDLE_STMT, h);
    const char* refused = sql == SQL_BINARY ? "Binary" : sql == SQL_VARBINARY ? "Varbinary"
                          : sql == SQL_LONGVARBINARY ? "Image" : sql == SQL_GUID ? "uniqueidentifier" : nullptr;
    if (refused != nullptr) return seterr(E_NOTAVAIL, refused);
    int r = cmptyp(st->cells[c].type + 256, sql);
    if (r < 0) return r;
    if (r == 0) {
      char field[14];
      std::memcpy(field, st->fields[st->cells[c].field].name, 13);
      field[13] = '\0';
      return seterr(E_ARGKIND, field);
    }
  }
  return 0;
}

int d_celinit(int t) {
  SqlTable* st = sql_table(t);
  if (st == nullptr) return seterr(E_INVALID, "odbcCellInit");
  if ((st->oflags & kOpnSql) != 0)
    if (int r = sql_columns(st); r < 0) return r;
  std::vector<OdbcPrec>& prec = otab(t).prec;
  prec.assign(static_cast<size_t>(st->ncols), OdbcPrec{});
  for (int c = 0; c < st->ncols; ++c) {
    int type = st->cells[c].type + 256;
    if (type == VT_BINARY || type == VT_LONGTEXT) st->flags |= kStBinary;
    st->cells[c].drv = &prec[static_cast<size_t>(c)];
  }
  return 0;
}

int d_cnxfile(const char* folder, char*, char*, char* user) {
  OdbcCnx cnx{};
  int r = odbc_cnxread(folder, &cnx);
  std::memset(cnx.password, 0, sizeof cnx.password);
  if (r < 0) return r;
  snprintf(user, kSqlNameRoom, "%s", cnx.user);
  return 0;
}

// The joins of a link: each linked table, in the link's order, joined on
// its key ("LEFT OUTER" for an entry written with "~="). The From clause
// of the table itself is the select head's.
int d_from(TextBuf* text, SqlBinds* b, SqlTable* st, int link, int* markers) {
  const int before = markers != nullptr ? *markers : 0;
  int r = 0;
  const SqlLink* lk = link >= 1 && link <= kSqlLinks ? st->links[link] : nullptr;
  for (int i = 0; lk != nullptr && i < lk->n && r >= 0; ++i) {
    SqlTable* o = sql_table(lk->handle[i]);
    if (o == nullptr) return seterr(E_NOTFOUND, "SQL_FROM");
    int m = 0;
    if (sql_joinouter(st, link, i)) r = varcat(text, " LEFT OUTER ");
    if (r >= 0) r = varcat(text, " JOIN ");
    if (r >= 0) r = put_from(text, o);
    if (r >= 0) r = varcat(text, " ON (");
    if (r >= 0) r = sql_joinon(text, b, st, link, i, nullptr, &m);
    if (r >= 0) r = varcat(text, ")");
  }
  if (markers != nullptr) *markers = before;
  return r < 0 ? r : 0;
}

int d_keycmp(TextBuf* text, const char* col, int code, int) {
  const char* op = code <= -2 ? " < ?" : code == -1 ? " <= ?" : code == 0 ? " = ?" : code == 1 ? " >= ?" : " > ?";
  int r = varcat(text, col);
  if (r >= 0) r = varcat(text, op);
  return r < 0 ? r : 1;
}

int d_rowhint(TextBuf* text, int rows) {
  if (rows < 1) return 0;
  char b[40];
  snprintf(b, sizeof b, "\nOption (FAST %d)", rows);
  return varcat(text, b);
}

// The precision of a decimal cell from its field's description (integer
// digits x 100 + decimals): numeric(digits + decimals, decimals). A
// description without it leaves the cell as a bound value goes.
int d_colnames(const FldDesc* f, SqlCell* c) {
  auto* p = static_cast<OdbcPrec*>(c->drv);
  if (p == nullptr || c->type + 256 != VT_DECIMAL) return 0;
  const int s = static_cast<uint16_t>(f->extra);
  if (s <= 0) return 0;
  p->digits = static_cast<int16_t>(s % 100);
  p->size = static_cast<int16_t>(s / 100 + s % 100);
  return 0;
}

int d_rewrite(int t) { return odbc_reread(t); }

}  // namespace

void odbc_split(const char* full, char owner[256], char name[256]) {
  const char* dot = std::strchr(full, '.');
  if (dot == nullptr) {
    snprintf(owner, 256, "%s", odbc().folder);
    snprintf(name, 256, "%s", full);
    return;
  }
  snprintf(owner, 256, "%.*s", static_cast<int>(dot - full), full);
  snprintf(name, 256, "%s", dot + 1);
}

int odbc_names(const char* full, char owner[256], char name[256]) {
  char q[kSqlNameRoom];
  int r = sql_schema(full, q);
  if (r < 0) return r;
  odbc_split(q, owner, name);
  // The names go into statement texts and literals as they are.
  auto plain = [](const char* s) {
    if (*s == '\0') return false;
    for (; *s != '\0'; ++s)
      if (!(std::isalnum(static_cast<unsigned char>(*s)) || *s == '_' || *s == '$' || *s == '#')) return false;
    return true;
  };
  if (!plain(owner) || !plain(name)) return seterr(E_BOUNDS, full);
  return 0;
}

namespace {

// The rewrite of the current row with the columns `cols` (cells; -1
// alone: every column), prepared again when they change.
int rewrite(SqlTable* st, const std::vector<int>& cols) {
  const int h = st->handle;
  CurHooks* ch = sql_hooks();
  OdbcTab& ot = otab(h);
  if ((st->flags & kStRewrite) != 0 && cols != ot.rwcols) {
    st->flags &= ~kStRewrite;
    ch->close(h, CK_REWRITE, 1);
  }
  if ((st->flags & kStRewrite) == 0) {
    TextBuf* text = &st->stmt;
    static SqlBinds* b = new SqlBinds();
    var_clr(text);
    sql_binds_clear(b);
    int r = varcat(text, "Update ");
    if (r >= 0) r = put_from(text, st);
    if (r >= 0) r = varcat(text, " set\n");
    if (r >= 0 && cols[0] < 0) r = d_collist(text, b, h, 1);
    for (size_t i = 0; cols[0] >= 0 && i < cols.size() && r >= 0; ++i) {
      if (i > 0) r = varcat(text, ", ");
      if (r >= 0) r = put_ref(text, st);
      if (r >= 0) r = varcat(text, ".");
      if (r >= 0) r = varcat(text, st->colname[cols[i]]);
      if (r >= 0) r = varcat(text, "=?");
      if (r >= 0) r = sql_bind(b, &st->cells[cols[i]]);
    }
    if (r >= 0) r = d_where(text, b, st, 0);
    if (r >= 0) r = ch->open(h, CK_REWRITE, 0, 0, 0);
    if (r >= 0) r = ch->prepare(h, CK_REWRITE, text->text, text->len, b);
    if (r < 0) {
      ch->close(h, CK_REWRITE, 1);
      return r;
    }
    st->flags |= kStRewrite;
    ot.rwcols = cols;
  }
  int r = ch->exec(h, CK_REWRITE, nullptr);
  if (r == 0) {
    int32_t rows = 0;
    r = ch->rows(h, CK_REWRITE, &rows);
    if (r == 0 && rows == 0) r = 5;
  }
  if (r != 0) {
    st->flags &= ~kStRewrite;
    ch->close(h, CK_REWRITE, 1);
  }
  return r;
}

}  // namespace

// The client's record: with a column selection (link 0's field list) only
// the selected fields hold the row's values, the others are not written.
int odbc_update(int h) {
  SqlTable* st = sql_table(h);
  if (st == nullptr) return seterr(E_NOTFOUND, "tbl_ok");
  std::vector<int> cols{-1};
  if (st->fsr->links[0].unit != nullptr) {
    SqlCell* cells[kSqlSubCells];
    int n = sqlSSCel(cells, kSqlSubCells, h);
    if (n < 0) return n;
    if (n == 0) return 0;
    cols.clear();
    for (int i = 0; i < n; ++i) cols.push_back(static_cast<int>(cells[i] - st->cells));
  }
  return rewrite(st, cols);
}

// The server's own rewrite of the row it read (a row-by-row Update): the
// columns that read fetched hold the row's values, the others are not
// written.
int odbc_reread(int h) {
  SqlTable* st = sql_table(h);
  if (st == nullptr) return seterr(E_NOTFOUND, "tbl_ok");
  std::vector<int> cols;
  for (const OdbcCol& c : otab(h).plan)
    if (c.st == st && c.cell >= 0) cols.push_back(c.cell);
  if (cols.empty() || static_cast<int>(cols.size()) == st->ncols) cols.assign(1, -1);
  return rewrite(st, cols);
}

int odbc_locktab(int h) {
  SqlTable* st = sql_table(h);
  if (st == nullptr) return seterr(E_NOTFOUND, "tbl_ok");
  // The table as every statement names it (its database in front).
  TextBuf name{};
  int r = varinit(0, &name, 256);
  if (r >= 0) r = put_name(&name, st);
  char text[2 * kSqlNameRoom + 96];
  if (r >= 0) snprintf(text, sizeof text, kLockTable, name.text);
  var_freezone(&name);
  return r < 0 ? r : odbc_execimm(text, static_cast<int>(std::strlen(text)), nullptr, nullptr);
}

int odbc_count(int h, int32_t* out) {
  *out = 0;
  SqlTable* st = sql_table(h);
  if (st == nullptr) return seterr(E_NOTFOUND, "tbl_ok");
  TextBuf text{};
  int r = varinit(0, &text, 256);
  if (r >= 0) r = varcat(&text, "select count(*) from ");
  if (r >= 0) r = put_name(&text, st);
  if (r >= 0) r = sql_hooks()->readint(text.text, text.len, nullptr, out);
  var_freezone(&text);
  return r;
}

void odbc_dialect(SqlDialect* d) {
  d->subcol = d_subcol;
  d->subcol2 = d_subcol;
  d->marker = d_marker;
  d->collist = d_collist;
  d->where = d_where;
  d->forupdate = d_forupdate;
  d->rowid = d_rowid;
  d->selhead = d_selhead;
  d->delhead = d_delhead;
  d->deltail = d_deltail;
  d->rewrite = d_rewrite;
  d->colalias = d_colalias;
  d->samerow = d_samerow;
  d->storage = d_storage;
  d->celinit = d_celinit;
  d->cnxfile = d_cnxfile;
  d->from = d_from;
  d->keycmp = d_keycmp;
  d->colnames = d_colnames;
  d->typeword = odbc_typeword;
  d->rowhint = d_rowhint;
  odbc_catalog(d);
  static const char* const names[kSqlFuncs] = {"ABS", "LEN", "CHAR", "UPPER", "LOWER", "ASCII", "Substring"};
  for (int i = 0; i < kSqlFuncs; ++i) d->fname[i] = names[i];
  d->props = 0;
}

}  // namespace tmr
