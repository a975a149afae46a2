// odbc_cursor.cpp - the cursor hooks of the SQL Server driver: one ODBC
// statement per table and cursor kind, prepared when its text changes,
// its parameters converted from the bound cells at each execution, its
// rows read into the record images of the tables of the select list.
//
//   readfirst: text changed? free, open (cursor options), prepare, bind
//     the result columns, keep text and columns -> bind parameters ->
//     [locking: LOCK_TIMEOUT 0] -> execute -> first row (autofetch or
//     SQLFetch) -> [LOCK_TIMEOUT -1] -> deliver the row from the bound
//     buffers (large columns read apart)
//
// NOTES
// - The result columns of a read follow the select list the dialect wrote
//   for it (OdbcTab::plan): the row identity, then the cells of each table
//   in the order they were named.
// - A locking read sets the lock time-out to 0 for its execution and back
//   to -1 on every way out, so that a locked row answers 1 at once and
//   later statements wait as usual.
// - A `for` cursor stays open when the layer closes it without freeing it
//   after a row (a For loop goes on fetching from it); its next execution
//   closes it first.
// - Every first row comes from SQLFetch after the execution (no
//   autofetch cursors: see kCursorOptions).
// - Large columns (binary, long text) are skipped only when the request
//   says so (flag 0x400).
// - A For cursor whose rows the driver gives as they were at its
//   execution (an insensitive cursor) and whose columns are all bound
//   fetches its rows in blocks (SQL_ATTR_ROW_ARRAY_SIZE): the next rows of
//   a loop are answered from the block. Every row reads the same as one
//   fetch a row would read it, the loop's own writes included. A cursor
//   that sees changes after its execution (dynamic, fast forward-only on
//   SQL Server), a locking one, and one with columns read apart fetch one
//   row at a time.
#include <cstring>

#include "core/mem/mem.h"
#include "lang/vars/var_ref.h"
#include "servers/odbc/odbc_internal.h"

namespace tmr {

namespace {

// SQL Server's statement attribute of its cursor options, and the fast
// forward-only cursor. The options with autofetch (2, 3), where the
// execution brings the first row, are never asked: a driver manager
// refuses SQLGetData before SQLFetch, so every first row is fetched.
constexpr SQLINTEGER kCursorOptions = 1230;
constexpr intptr_t kFastForward = 1;

// The most rows, and bytes of bound buffers, of a For cursor's block.
constexpr SQLULEN kBlockRows = 128;
constexpr size_t kBlockBytes = 256 * 1024;

const char* const kKindWord[kOdbcKinds] = {"Read", "For", "Rewrite", "Write", "Delete"};

OdbcStmt* stmt(int t, int kind) {
  if (kind < 0 || kind >= kOdbcKinds) return nullptr;
  return &otab(t).stmt[kind];
}

void free_stmt(OdbcStmt* s) {
  if (s->h != SQL_NULL_HSTMT) {
    odbc_freeparams(s->h);
    SQLFreeHandle(SQL_HANDLE_STMT, s->h);
  }
  s->h = SQL_NULL_HSTMT;
  s->params.clear();
  s->cols.clear();
  s->bound.clear();
  s->buf.clear();
  s->ind.clear();
  s->rows = 1;
  s->fetched = s->next = 0;
}

// The cursor of h gives its rows as they were at its execution.
bool insensitive(SQLHSTMT h) {
  SQLULEN v = SQL_UNSPECIFIED;
  return ok(SQLGetStmtAttr(h, SQL_ATTR_CURSOR_SENSITIVITY, &v, 0, nullptr)) && v == SQL_INSENSITIVE;
}

// Binds the result columns of s->cols once, after the statement is
// prepared: the row identity as a 32-bit integer, every cell in the C type
// of its storage type; binary and large-text cells stay unbound and are
// read apart at each row. `block`: a For cursor that may fetch its rows in
// blocks (see the notes).
int bind_cols(OdbcStmt* s, bool block) {
  SQLFreeStmt(s->h, SQL_UNBIND);
  s->bound.assign(s->cols.size(), OdbcBound{});
  s->fetched = s->next = 0;
  size_t total = 0;
  for (size_t i = 0; i < s->cols.size(); ++i) {
    const OdbcCol& c = s->cols[i];
    OdbcBound& b = s->bound[i];
    if (c.cell == -1) {
      b.ctype = SQL_C_SLONG;
      b.size = sizeof(SQLINTEGER);
    } else if (c.cell >= 0 && c.cell < c.st->ncols) {
      int r = odbc_coltype(&c.st->cells[c.cell], &b.ctype, &b.size);
      if (r < 0) return r;
      if (r == 0) b.ctype = 0;
    }
    if (b.ctype == 0) {
      block = false;
      continue;
    }
    total += static_cast<size_t>(b.size);
  }
  SQLULEN rows = 1;
  if (block && total > 0 && insensitive(s->h)) {
    rows = static_cast<SQLULEN>(kBlockBytes / total);
    if (rows > kBlockRows) rows = kBlockRows;
    if (rows < 1) rows = 1;
  }
  if (!ok(SQLSetStmtAttr(s->h, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rows), 0))) {
    if (rows == 1) return odbc_err(SQL_HANDLE_STMT, s->h);
    rows = 1;
    SQLSetStmtAttr(s->h, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rows), 0);
  }
  if (rows > 1) otrace("lecture par blocs de %lu lignes\n", static_cast<unsigned long>(rows));
  s->rows = rows;
  s->status.assign(rows, SQL_ROW_SUCCESS);
  s->ind.assign(s->cols.size() * rows, 0);
  SQLSetStmtAttr(s->h, SQL_ATTR_ROW_STATUS_PTR, s->status.data(), 0);
  SQLSetStmtAttr(s->h, SQL_ATTR_ROWS_FETCHED_PTR, &s->fetched, 0);
  // Each column's array of `rows` buffers, column by column (each buffer
  // is bound by its own size, the stride ODBC steps by).
  total = 0;
  for (OdbcBound& b : s->bound) {
    if (b.ctype == 0) continue;
    b.at = total;
    total += (static_cast<size_t>(b.size) * rows + 7) & ~static_cast<size_t>(7);
  }
  s->buf.assign(total, 0);
  for (size_t i = 0; i < s->bound.size(); ++i) {
    OdbcBound& b = s->bound[i];
    if (b.ctype == 0) continue;
    if (!ok(SQLBindCol(s->h, static_cast<SQLUSMALLINT>(i + 1), b.ctype, s->buf.data() + b.at, b.size,
                       &s->ind[i * rows]))) {
      s->bound.clear();
      return odbc_err(SQL_HANDLE_STMT, s->h);
    }
  }
  return 0;
}

int set_attr(SQLHSTMT h, SQLINTEGER attr, intptr_t v) {
  SQLRETURN r = SQLSetStmtAttr(h, attr, reinterpret_cast<SQLPOINTER>(v), SQL_IS_INTEGER);
  return ok(r) ? 0 : odbc_err(SQL_HANDLE_STMT, h);
}

int bind_params(SQLHSTMT h, const std::vector<SqlCell*>& cells) {
  SQLFreeStmt(h, SQL_RESET_PARAMS);
  int n = 1;
  for (SqlCell* c : cells) {
    int r = odbc_bindparam(h, n++, c);
    if (r < 0) return r;
  }
  return 0;
}

void take_params(OdbcStmt* s, SqlBinds* b) {
  s->params.clear();
  if (b == nullptr) return;
  for (int i = 0; i < b->n && b->cell[i] != nullptr; ++i) s->params.push_back(b->cell[i]);
}

// Converts the block's next row into the records: each bound column from
// its buffer, then each large one read apart (unless the request skips
// them).
int deliver(OdbcStmt* s, int flags) {
  const int large = (flags & 0x400) == 0;
  if (s->bound.size() != s->cols.size()) {
    int r = bind_cols(s, false);
    if (r < 0) return r;
  }
  const SQLULEN row = s->next++;
  if (row >= s->rows) return seterr(E_INVALID, "odbcFetch");
  if (s->rows > 1 && s->status[row] == SQL_ROW_ERROR) return odbc_err(SQL_HANDLE_STMT, s->h);
  for (size_t i = 0; i < s->cols.size(); ++i) {
    const OdbcCol& c = s->cols[i];
    const OdbcBound& b = s->bound[i];
    const uint8_t* at = s->buf.data() + b.at + static_cast<size_t>(b.size) * row;
    const SQLLEN ind = s->ind[i * s->rows + row];
    if (c.cell == -1) {
      SQLINTEGER id = 0;
      std::memcpy(&id, at, sizeof id);
      otab(c.st->handle).rowid = ind == SQL_NULL_DATA ? 0 : id;
      continue;
    }
    if (c.cell < 0 || c.cell >= c.st->ncols) return seterr(E_INVALID, "odbcFetch");
    if (b.ctype == 0) continue;
    int r = odbc_putcell(&c.st->cells[c.cell], at, b.size, ind);
    if (r < 0) return r;
  }
  for (size_t i = 0; i < s->cols.size(); ++i) {
    const OdbcCol& c = s->cols[i];
    if (c.cell < 0 || s->bound[i].ctype != 0) continue;
    int r = odbc_getcol(s->h, static_cast<int>(i + 1), c.st, &c.st->cells[c.cell], large);
    if (r < 0) return r;
  }
  return 0;
}

// Allocates a statement on the main connection.
int new_stmt(SQLHSTMT* h) {
  OdbcSession& s = odbc();
  if (!s.connected) return seterr(kOdbcError, "not connected");
  if (!ok(SQLAllocHandle(SQL_HANDLE_STMT, s.main, h))) return odbc_err(SQL_HANDLE_DBC, s.main);
  return 0;
}

int cur_open(int t, int kind, int, int mode, int flags) {
  OdbcSession& s = odbc();
  SqlTable* st = sql_table(t);
  OdbcStmt* os = stmt(t, kind);
  if (os == nullptr || st == nullptr) return seterr(E_INVALID, "open_curs");
  otrace("ouverture du curseur de %s de %s\n", kKindWord[kind], st->name);
  free_stmt(os);
  const bool lock = (flags & 0x100) != 0;
  SQLHDBC c = (kind == CK_READ || kind == CK_FOR) && s.version < 9 && !lock ? s.read : s.main;
  if (!s.connected) return seterr(kOdbcError, "not connected");
  if (!ok(SQLAllocHandle(SQL_HANDLE_STMT, c, &os->h))) return odbc_err(SQL_HANDLE_DBC, c);
  if (kind != CK_READ && kind != CK_FOR) return 0;
  var_clr(&st->last[kind]);
  int r = 0;
  const bool dyn = (flags & 0x2000) != 0;
  if (lock) {
    if (dyn) r = set_attr(os->h, SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_DYNAMIC);
    else r = set_attr(os->h, kCursorOptions, kFastForward);
    char name[24];
    snprintf(name, sizeof name, "%s%d", kind == CK_READ ? "RD_CUR" : "FR_CUR", t);
    if (r >= 0 && !ok(SQLSetCursorName(os->h, reinterpret_cast<SQLCHAR*>(name), SQL_NTS))) return 0;
    otab(t).state[kind] = 'w';
    return r;
  }
  if (kind == CK_READ) {
    otrace("Read de mode : %i\n", mode);
    if (mode == 4 || mode == 5) {
      r = set_attr(os->h, SQL_ATTR_CURSOR_TYPE, dyn ? SQL_CURSOR_DYNAMIC : SQL_CURSOR_FORWARD_ONLY);
    } else if (dyn) {
      r = set_attr(os->h, SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_DYNAMIC);
    } else {
      r = set_attr(os->h, kCursorOptions, kFastForward);
    }
  } else if ((flags & 0x200) != 0) {
    r = set_attr(os->h, SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_STATIC);
  } else if (dyn) {
    r = set_attr(os->h, SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_DYNAMIC);
  } else {
    r = set_attr(os->h, kCursorOptions, kFastForward);
  }
  otab(t).state[kind] = 'r';
  return r;
}

int cur_close(int t, int kind, int free) {
  OdbcStmt* os = stmt(t, kind);
  if (os == nullptr) return seterr(E_INVALID, "close_curs");
  SqlTable* st = sql_table(t);
  otrace("fermeture du curseur %s de %s en %s \n", kKindWord[kind], st != nullptr ? st->name : "",
         free ? "drop" : "close");
  if (kind == CK_READ || kind == CK_FOR) {
    if (free) {
      free_stmt(os);
      otab(t).state[kind] = 0;
      if (st != nullptr) var_clr(&st->last[kind]);
    } else if (os->h != SQL_NULL_HSTMT && kind == CK_READ) {
      SQLFreeStmt(os->h, SQL_CLOSE);
      os->fetched = os->next = 0;
    }
    return 0;
  }
  if (free == 1) free_stmt(os);
  return 0;
}

int cur_prepare(int t, int kind, const char* text, int len, SqlBinds* b) {
  OdbcStmt* os = stmt(t, kind);
  SqlTable* st = sql_table(t);
  if (os == nullptr || st == nullptr || os->h == SQL_NULL_HSTMT) return seterr(E_INVALID, "prepare_curs");
  otrace("preparation du curseur %s de %s pour %.*s\n", kKindWord[kind], st->name, len, text);
  if (!ok(SQLPrepare(os->h, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)), len)))
    return odbc_err(SQL_HANDLE_STMT, os->h);
  take_params(os, b);
  return 0;
}

int cur_exec(int t, int kind, SqlBinds* b) {
  OdbcStmt* os = stmt(t, kind);
  SqlTable* st = sql_table(t);
  if (os == nullptr || st == nullptr || os->h == SQL_NULL_HSTMT) return seterr(E_INVALID, "exec_curs");
  otrace("execution du curseur de %s pour le %s\n", st->name, kKindWord[kind]);
  if (b != nullptr) take_params(os, b);
  int r = bind_params(os->h, os->params);
  if (r < 0) return r;
  SQLRETURN x = SQLExecute(os->h);
  otrace("resultat execution immediate :%i\n", static_cast<int>(x));
  if (x == SQL_NEED_DATA) return seterr(E_INVALID, kind == CK_DELETE ? "DELETE/BLOB" : "WHERE/BLOB");
  if (x == SQL_NO_DATA) return 5;
  return ok(x) ? 0 : odbc_err(SQL_HANDLE_STMT, os->h);
}

int cur_readfirst(int t, const char* text, int len, SqlBinds* b, int, int kind, int zero, int mode, int flags) {
  SqlTable* st = sql_table(t);
  OdbcStmt* os = stmt(t, kind);
  if (st == nullptr || os == nullptr || (kind != CK_READ && kind != CK_FOR)) return seterr(E_INVALID, "read_record");
  TextBuf* kept = &st->last[kind];
  const bool same = os->h != SQL_NULL_HSTMT && kept->len == len && kept->text != nullptr &&
                    std::memcmp(kept->text, text, static_cast<size_t>(len)) == 0;
  if (!same) {
    cur_close(t, kind, 1);
    int r = cur_open(t, kind, zero, mode, flags);
    if (r < 0) return r;
    otrace("Analyse du curseur %s de %s pour %.*s\n", kKindWord[kind], st->name, len, text);
    if (!ok(SQLPrepare(os->h, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)), len)))
      return odbc_err(SQL_HANDLE_STMT, os->h);
    os->cols = otab(t).plan;
    const bool block = kind == CK_FOR && otab(t).state[kind] == 'r' && (flags & 0x2000) == 0;
    if ((r = bind_cols(os, block)) < 0) return r;
    r = varcut(kept, 0);
    if (r >= 0) r = varncat(kept, text, len);
    if (r < 0) return r;
  } else {
    SQLFreeStmt(os->h, SQL_CLOSE);
  }
  take_params(os, b);
  int r = bind_params(os->h, os->params);
  if (r < 0) return r;
  otrace("lecture 1er enreg du curseur %s de %s\n", kKindWord[kind], st->name);
  const bool lock = kind == CK_READ && (flags & 0x100) != 0;
  if (lock && (r = odbc_direct("set LOCK_TIMEOUT 0")) < 0) return r;
  os->fetched = os->next = 0;
  SQLRETURN x = SQLExecute(os->h);
  otrace("Resultat execution to Record : %i\n", static_cast<int>(x));
  if (x == SQL_NEED_DATA) {
    r = seterr(E_INVALID, "WHERE/BLOB");
  } else if (ok(x)) {
    x = SQLFetch(os->h);
    otrace("Resultat 1er Fetch to Record : %i\n", static_cast<int>(x));
    if (x == SQL_NO_DATA) r = kTabNotFound;
    else if (!ok(x)) r = odbc_err(SQL_HANDLE_STMT, os->h);
  } else if (x == SQL_NO_DATA) {
    r = kTabNotFound;
  } else {
    r = odbc_err(SQL_HANDLE_STMT, os->h);
  }
  if (lock) {
    int back = odbc_direct("set LOCK_TIMEOUT -1");
    if (r == 0 && back < 0) r = back;
  }
  if (r != 0) return r;
  return deliver(os, flags);
}

int cur_fetch(int t, int, int kind, int flags) {
  OdbcStmt* os = stmt(t, kind);
  SqlTable* st = sql_table(t);
  if (os == nullptr || st == nullptr || os->h == SQL_NULL_HSTMT) return seterr(E_INVALID, "fetch_curs");
  otrace("Fetch sur le curseur de %s\n", st->name);
  if (os->next >= os->fetched) {
    os->next = 0;
    SQLRETURN x = SQLFetch(os->h);
    if (x == SQL_NO_DATA) return 5;
    if (!ok(x)) return odbc_err(SQL_HANDLE_STMT, os->h);
    if (os->fetched == 0) return 5;
  }
  return deliver(os, flags);
}

int cur_rows(int t, int kind, int32_t* rows) {
  OdbcStmt* os = stmt(t, kind);
  if (os == nullptr) return seterr(E_INVALID, "close_curs");
  SQLLEN n = 0;
  if (os->h != SQL_NULL_HSTMT && !ok(SQLRowCount(os->h, &n))) return odbc_err(SQL_HANDLE_STMT, os->h);
  otrace("Row Count du curseur :%i \n", static_cast<int>(n));
  *rows = n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
  return 0;
}

int cur_sqlread(int t, int kind, int) {
  if (kind != CK_READ && kind != CK_FOR) return seterr(E_INVALID, "read_record");
  SqlTable* st = sql_table(t);
  OdbcStmt* os = stmt(t, kind);
  if (st == nullptr || os->h == SQL_NULL_HSTMT) return seterr(E_INVALID, "read_record");
  otab(t).state[kind] = 'r';
  if (os->cols.size() != static_cast<size_t>(st->ncols) || os->bound.size() != os->cols.size()) {
    os->cols.clear();
    for (int c = 0; c < st->ncols; ++c) os->cols.push_back(OdbcCol{st, c});
    if (int r = bind_cols(os, true); r < 0) return r;
  }
  otrace("lecture 1er enreg d un for sql : %s\n", st->name);
  SQLFreeStmt(os->h, SQL_CLOSE);
  os->fetched = os->next = 0;
  SQLRETURN x = SQLExecute(os->h);
  otrace("Resultat execution from sql : %i\n", static_cast<int>(x));
  if (x == SQL_NO_DATA) return 5;
  if (!ok(x)) return odbc_err(SQL_HANDLE_STMT, os->h);
  x = SQLFetch(os->h);
  if (x == SQL_NO_DATA) return 5;
  if (!ok(x)) return odbc_err(SQL_HANDLE_STMT, os->h);
  return deliver(os, 0);
}

int cur_opened(int t) {
  otab(t).state[0] = otab(t).state[1] = 0;
  return 0;
}

int cur_sqlprepare(int t, const char16_t* text) {
  OdbcStmt* os = stmt(t, CK_FOR);
  if (os->h == SQL_NULL_HSTMT) return seterr(E_INVALID, "sqlprepare");
  otrace("preparation du curseur sql\n");
  std::vector<SQLWCHAR> w;
  for (const char16_t* p = text; *p != 0; ++p) w.push_back(static_cast<SQLWCHAR>(*p));
  w.push_back(0);
  if (!ok(SQLPrepareW(os->h, w.data(), SQL_NTS))) return odbc_err(SQL_HANDLE_STMT, os->h);
  os->cols.clear();  // bound again at the first read of the new text
  os->bound.clear();
  return 0;
}

int cur_execuni(ZoneHandle, const char16_t* text) {
  SQLHSTMT h = SQL_NULL_HSTMT;
  int r = new_stmt(&h);
  if (r < 0) return r;
  otrace("execution immediate de SQL Unicode\n");
  std::vector<SQLWCHAR> w;
  for (const char16_t* p = text; *p != 0; ++p) w.push_back(static_cast<SQLWCHAR>(*p));
  w.push_back(0);
  SQLRETURN x = SQLPrepareW(h, w.data(), SQL_NTS);
  if (ok(x)) x = SQLExecute(h);
  r = ok(x) || x == SQL_NO_DATA ? 0 : odbc_err(SQL_HANDLE_STMT, h);
  SQLFreeHandle(SQL_HANDLE_STMT, h);
  return r;
}

int cur_readint(const char* text, int len, SqlBinds* b, int32_t* value) {
  SQLHSTMT h = SQL_NULL_HSTMT;
  int r = new_stmt(&h);
  if (r < 0) return r;
  otrace("lecture d'un entier pour %.*s\n", len, text);
  std::vector<SqlCell*> cells;
  for (int i = 0; b != nullptr && i < b->n && b->cell[i] != nullptr; ++i) cells.push_back(b->cell[i]);
  SQLRETURN x = SQLPrepare(h, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)), len);
  if (!ok(x)) r = odbc_err(SQL_HANDLE_STMT, h);
  if (r >= 0) r = bind_params(h, cells);
  SQLINTEGER v = 0;
  SQLLEN ind = 0;
  if (r >= 0) {
    x = SQLExecute(h);
    if (ok(x)) x = SQLBindCol(h, 1, SQL_C_SLONG, &v, 0, &ind);
    if (ok(x)) x = SQLFetch(h);
    r = ok(x) ? 0 : x == SQL_NO_DATA ? 5 : odbc_err(SQL_HANDLE_STMT, h);
  }
  if (r == 0) *value = ind == SQL_NULL_DATA ? 0 : v;
  odbc_freeparams(h);
  SQLFreeHandle(SQL_HANDLE_STMT, h);
  return r;
}

// DRV_DESCSQL: the language's type number of each result column of the
// client's text (Anasql).
int odbc_descsql(ZoneHandle, const char16_t* text, uint16_t* out) {
  SQLHSTMT h = SQL_NULL_HSTMT;
  int r = new_stmt(&h);
  if (r < 0) return r;
  std::vector<SQLWCHAR> w;
  for (const char16_t* p = text; *p != 0; ++p) w.push_back(static_cast<SQLWCHAR>(*p));
  w.push_back(0);
  SQLSMALLINT ncols = 0;
  if (!ok(SQLPrepareW(h, w.data(), SQL_NTS)) || !ok(SQLNumResultCols(h, &ncols))) r = odbc_err(SQL_HANDLE_STMT, h);
  for (SQLUSMALLINT c = 1; r >= 0 && c <= ncols; ++c) {
    SQLCHAR name[256];
    SQLSMALLINT nlen = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    if (!ok(SQLDescribeCol(h, c, name, sizeof name, &nlen, &type, &size, &digits, &nullable))) {
      r = odbc_err(SQL_HANDLE_STMT, h);
      break;
    }
    int st = 0, code = 0;
    int chars = size > 255 ? 255 : static_cast<int>(size);
    switch (type) {
      case SQL_WLONGVARCHAR: st = VT_LONGTEXT; break;
      case SQL_WVARCHAR:
      case SQL_WCHAR: st = VT_TEXT16; code = chars; break;
      case SQL_TINYINT: st = VT_BYTE; break;
      case SQL_LONGVARBINARY: st = VT_BINARY; break;
      case SQL_CHAR:
      case SQL_VARCHAR: st = VT_TEXT8; code = chars; break;
      case SQL_NUMERIC:
      case SQL_DECIMAL: st = VT_DECIMAL; break;
      case SQL_INTEGER: st = VT_INT; break;
      case SQL_SMALLINT: st = VT_SHORT; break;
      case SQL_FLOAT:
      case SQL_DOUBLE: st = VT_DOUBLE; break;
      case SQL_REAL: st = VT_FLOAT; break;
      case SQL_TYPE_TIMESTAMP: st = VT_DATE; break;
      case SQL_BINARY: r = seterr(E_NOTAVAIL, "Binary"); break;
      case SQL_VARBINARY: r = seterr(E_NOTAVAIL, "Varbinary"); break;
      case SQL_GUID: r = seterr(E_NOTAVAIL, "uniqueidentifier"); break;
      default: r = seterr(E_NOTAVAIL, ""); break;
    }
    if (r < 0) break;
    if (c > kDscMax) break;
    int t = type_f(st, code);
    if (t < 0) r = t;
    else out[c - 1] = static_cast<uint16_t>(t);
  }
  SQLFreeHandle(SQL_HANDLE_STMT, h);
  return r < 0 ? r : (ncols > kDscMax ? kDscMax : ncols);
}

}  // namespace

int odbc_execimm(const char* text, int len, SqlBinds* b, int32_t* rows) {
  SQLHSTMT h = SQL_NULL_HSTMT;
  int r = new_stmt(&h);
  if (r < 0) return r;
  otrace("execution immediate de %.*s\n", len, text);
  std::vector<SqlCell*> cells;
  for (int i = 0; b != nullptr && i < b->n && b->cell[i] != nullptr; ++i) cells.push_back(b->cell[i]);
  SQLRETURN x = SQLPrepare(h, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)), len);
  if (!ok(x)) r = odbc_err(SQL_HANDLE_STMT, h);
  if (r >= 0) r = bind_params(h, cells);
  if (r >= 0) {
    x = SQLExecute(h);
    if (x == SQL_NO_DATA) {
      r = kTabNotFound;
      if (rows != nullptr) *rows = 0;
    } else if (!ok(x)) {
      r = odbc_err(SQL_HANDLE_STMT, h);
    } else if (rows != nullptr) {
      SQLLEN n = 0;
      SQLRowCount(h, &n);
      *rows = n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
    }
  }
  odbc_freeparams(h);
  SQLFreeHandle(SQL_HANDLE_STMT, h);
  return r;
}

int odbc_direct(const char* text) {
  SQLHSTMT h = SQL_NULL_HSTMT;
  int r = new_stmt(&h);
  if (r < 0) return r;
  SQLRETURN x = SQLExecDirect(h, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)), SQL_NTS);
  r = ok(x) || x == SQL_NO_DATA ? 0 : odbc_err(SQL_HANDLE_STMT, h);
  SQLFreeHandle(SQL_HANDLE_STMT, h);
  return r;
}

void odbc_desc_ops(DrvFn* ops) { drv_put<DRV_DESCSQL>(ops, odbc_descsql); }

void odbc_hooks(CurHooks* h) {
  h->open = cur_open;
  h->close = cur_close;
  h->prepare = cur_prepare;
  h->execimm = odbc_execimm;
  h->exec = cur_exec;
  h->readfirst = cur_readfirst;
  h->fetch = cur_fetch;
  h->rows = cur_rows;
  h->sqlread = cur_sqlread;
  h->opened = cur_opened;
  h->sqlprepare = cur_sqlprepare;
  h->execuni = cur_execuni;
  h->readint = cur_readint;
}

}  // namespace tmr
