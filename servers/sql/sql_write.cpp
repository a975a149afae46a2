// sql_write.cpp - the writes of the shared SQL layer: DRV_INSERT,
// DRV_DELETE (the rows the formulas select) and DRV_WRITEF (the rows the
// formulas select, with computed assignments).
//
// A delete or a rewrite whose filter is fully in the Where clause runs as
// one statement; otherwise the rows are read, tested and changed one by
// one. A set-based statement answering "no row" is 0 with count 0. When a
// set-based rewrite meets a lock or a duplicate it is undone before the
// rows are done one by one: by the database's statement-level rollback,
// or by a savepoint where the dialect says the engine needs one.
//
// While an UPDATE or DELETE text is built, columns are qualified by the
// table name (SqlTable::noalias), and the alias is not written.
#include <cstring>

#include "data/server_formula/server_formula.h"
#include "servers/sql/sql_internal.h"

namespace tmr {

namespace {

struct NoAlias {
  SqlTable* st;
  explicit NoAlias(SqlTable* s) : st(s) { st->noalias = 1; }
  ~NoAlias() { st->noalias = 0; }
};

// The verb and the table as every write names it: verb + storage head +
// name + storage tail (a table of another database or of a database link:
// the dialect's SQL_DELHEAD and SQL_DELTAIL).
int table_head(TextBuf* text, SqlTable* st, const char* verb) {
  SqlDialect* d = sql_dialect();
  int r = varcat(text, verb);
  if (r >= 0 && st->storage != 0) r = d->delhead(text, st->handle);
  if (r >= 0) r = varcat(text, st->name);
  if (r >= 0 && st->storage != 0) r = d->deltail(text, st->handle);
  return r;
}

// The inexact read condition of the formulas of link 0 (mode), or -1.
int inexact_mode(SqlTable* st) {
  for (int n = 1; n <= kFsrFormulas; ++n) {
    const SqlFrm& f = st->frm[n];
    if (!f.used || f.link != 0 || f.inexact == 0) continue;
    const ExprNode* c = sql_node(f.unit, f.inexact);
    if (c != nullptr) return c->oper & kModeMask;
  }
  return -1;
}

// Opens the read cursor on no key and reads the first row of all the rows
// the pre-selection gives, locked; with `current`, the current row alone
// (by the row identity last kept).
int scan_first(SqlTable* st, int rqflags, bool current = false) {
  CurHooks* ch = sql_hooks();
  SqlDialect* d = sql_dialect();
  int h = st->handle;
  if (st->fsr->opt[kOptKey] != -1) ch->close(h, CK_READ, 1);
  st->fsr->opt[kOptKey] = 0;
  int r = ch->open(h, CK_READ, 0, RM_FIRST, rqflags);
  if (r < 0) return r;
  TextBuf* text = nullptr;
  SqlBinds* b = nullptr;
  if (int e = sql_stmt_begin(&text, &b); e < 0) return e;
  // Every column, also under a column selection that key reads use: the
  // row is written back whole.
  FsrLink& sel = st->fsr->links[0];
  const auto extended = sel.sel;
  sel.sel = 0;
  int markers = d->selhead(text, st, 0x120, 0, 0, 0, nullptr, 0);
  sel.sel = extended;
  if (markers < 0) return markers;
  r = d->from(text, b, st, 0, &markers);
  if (r >= 0 && current) r = d->where(text, b, st, markers);
  else if (r >= 0) r = sql_presel(text, b, markers, st, 0);
  if (r >= 0) r = d->forupdate(text, kLockScan);
  if (r >= 0) r = sql_proc_load(st, 0);
  if (r >= 0) r = ch->readfirst(h, text->text, text->len, b, 0, CK_READ, 0, RM_FIRST, rqflags);
  return r;
}

// The row-by-row walk of a delete or a rewrite, from the row scan_first
// read: every row that passes the formulas of the table (every row when
// `test` is false: the current row) gets its identity kept and `act`
// applied: 0 counts the row, a negative result ends the walk with that
// error, 1 or 3 leave the row uncounted and become the status; then the
// next row, until the fetch answers other than 0 and 2. Returns the last
// read's answer or the error (the caller frees the read cursor).
template <class Act>
int walk_rows(SqlTable* st, int r, int rqflags, int32_t* count, int* status, bool test, Act act) {
  CurHooks* ch = sql_hooks();
  int32_t n = 0;
  while (r == 0 || r == kTabNear) {
    int pass = test ? sql_rowtest(st, 0) : 1;
    if (pass < 0) {
      r = pass;
      break;
    }
    if (pass) {
      int e = sql_dialect()->rowid(st);
      if (e >= 0) e = act();
      if (e < 0) {
        r = e;
        break;
      }
      if (e == 0) ++n;
      else if (e == kTabLocked || e == kTabDup) *status = e;
    }
    r = ch->fetch(st->handle, 0, CK_READ, rqflags);
  }
  *count = n;
  return r;
}

}  // namespace

int sql_colnames(TextBuf* text, SqlTable* st) {
  int r = 0;
  for (int c = 0; c < st->ncols && r >= 0; ++c) {
    if (c > 0) r = varcat(text, ", ");
    if (r >= 0) r = varcat(text, st->colname[c]);
  }
  return r;
}

int sql_insert(int h) {
  SqlTable* st = sql_state(h);
  if (st == nullptr) return seterr(E_NOTFOUND, "tbl_ok");
  CurHooks* ch = sql_hooks();
  int r = 0;
  if ((st->flags & kStWrite) == 0) {
    TextBuf* text = &st->stmt;
    SqlBinds* b = sql_binds();
    var_clr(text);
    sql_binds_clear(b);
    r = table_head(text, st, "INSERT INTO ");
    if (r >= 0) r = varcat(text, " (");
    if (r >= 0) r = sql_colnames(text, st);
    if (r >= 0) r = varcat(text, ")  VALUES (");
    if (r >= 0) r = sql_dialect()->collist(text, b, h, 0);
    if (r >= 0) r = varcat(text, ")");
    if (r >= 0) r = ch->open(h, CK_WRITE, 0, 0, 0);
    if (r >= 0) r = ch->prepare(h, CK_WRITE, text->text, text->len, b);
    if (r < 0) {
      ch->close(h, CK_WRITE, 1);
      return r;
    }
    st->flags |= kStWrite;
  }
  r = ch->exec(h, CK_WRITE, nullptr);
  if (r != 0) {
    ch->close(h, CK_WRITE, 1);
    st->flags &= ~kStWrite;
  }
  return r;
}

int sql_delete(int h, int32_t* out) {
  *out = 0;
  SqlTable* st = sql_state(h);
  if (st == nullptr) return seterr(E_NOTFOUND, "tbl_ok");
  CurHooks* ch = sql_hooks();
  SqlDialect* d = sql_dialect();
  int mode = inexact_mode(st);
  if (mode >= RM_FIRST && mode <= RM_PREV) return seterr(E_NOTAVAIL, "First/LastPrev/Next");
  if ((st->flags & kStDelete) != 0) {
    ch->close(h, CK_DELETE, 1);
    st->flags &= ~kStDelete;
  }
  // One statement when the current row is meant, or when the Where clause
  // holds the formulas whole; otherwise row by row with the row test.
  if (mode == RM_CURRENT || sql_exact(st, 0)) {
    TextBuf* text = nullptr;
    SqlBinds* b = nullptr;
    if (int e = sql_stmt_begin(&text, &b); e < 0) return e;
    int whole = mode == RM_CURRENT ? 1 : 0;
    int r = 0;
    {
      NoAlias na(st);
      r = table_head(text, st, "DELETE FROM ");
      if (r >= 0 && mode == RM_CURRENT) r = d->where(text, b, st, 0);
      else if (r >= 0) r = sql_presel(text, b, 0, st, 0, &whole);
    }
    if (r < 0) return r;
    if (whole) {
      r = ch->open(h, CK_DELETE, 0, 0, 0);
      if (r >= 0) r = ch->prepare(h, CK_DELETE, text->text, text->len, b);
      if (r >= 0) r = ch->exec(h, CK_DELETE, b);
      int32_t rows = 0;
      if (r == 0) r = ch->rows(h, CK_DELETE, &rows);
      ch->close(h, CK_DELETE, 1);
      if (r == kTabLocked) return r;
      if (r < 0) return r;
      *out = r == 0 ? rows : 0;  // "no row": 0 rows
      return 0;
    }
  }
  // Row by row.
  int rqf = sql_rqflags(st, 0, 0);
  int r = scan_first(st, rqf);
  if (r >= 0) {
    NoAlias na(st);
    TextBuf* dt = &st->stmt;
    SqlBinds* db = new SqlBinds();
    sql_binds_clear(db);
    var_clr(dt);
    int rr = table_head(dt, st, "Delete From ");
    if (rr >= 0) rr = d->where(dt, db, st, 0);
    if (rr >= 0) rr = ch->open(h, CK_DELETE, 0, 0, 0);
    if (rr >= 0) rr = ch->prepare(h, CK_DELETE, dt->text, dt->len, db);
    if (rr >= 0) st->flags |= kStDelete;
    if (rr < 0) r = rr;
    int status = 0;  // a row left undeleted does not change the answer
    r = walk_rows(st, r, rqf, out, &status, true, [&] { return ch->exec(h, CK_DELETE, db); });
    delete db;
  }
  sql_unposition(st, CK_READ);
  ch->close(h, CK_DELETE, 1);
  st->flags &= ~kStDelete;
  if (r < 0) return r;
  return r == kTabLocked ? kTabLocked : 0;
}

namespace {

// The SET list of a set-based rewrite: 0 written, 1 an assignment without
// an exact SQL form (the rows are then done one by one), or an error.
int assign_list(TextBuf* text, SqlTable* st, CodeUnit* u, int first, SqlBinds* b,
                int* markers) {
  int steps = 0;
  for (int node = first; node != 0; ++steps) {
    const ExprNode* a = sql_node(u, node);
    if (a == nullptr || steps > kFsrDepthMax) return seterr(E_INVALID, "sqlColAssigList");
    const ExprNode* tg = sql_node(u, a->first);
    if (a->code != 255 || tg == nullptr || tg->code != ND_FIELD)
      return seterr(E_NOTAVAIL, "sqlColAssigList");
    if ((tg->oper & 0xff) != st->handle) return seterr(E_INVALID, "sqlColAssigList");
    char col[kSqlNameRoom];
    int len = valsiz(tg->vtype, tg->second);
    if (len <= 0 || tg->first + len > st->fsr->reclen) return seterr(E_INVALID, "sqlColAssigList");
    int r = sql_dialect()->subcol2(col, st->handle, tg->first, len);
    if (r < 0) return r;
    // The target of SET is a whole column, named as the dialect names it
    // (qualified: an engine that takes no qualified target has it made
    // plain by its client layer); a part of a column is done row by row.
    int cell = sql_cellat(st, tg->first);
    if (cell < 0 || st->cells[cell].data - st->fsr->rec != tg->first || st->cells[cell].len != len)
      return 1;
    if (node != first && (r = varcat(text, ",\n")) < 0) return r;
    if ((r = varcat(text, col)) < 0 || (r = varcat(text, " = ")) < 0) return r;
    bool tint = tg->vtype >= 300 && tg->vtype <= 302;
    bool tnum = tint || tg->vtype == 303 || tg->vtype == 304 || tg->vtype == 305 ||
                tg->vtype == 308;
    int op = a->vtype;
    if (!tnum) return 1;  // texts are cut, dates converted, by the server only
    if (op != 0 && op != '+' && op != '-' && op != '*' && op != '/') return seterr(E_NOTAVAIL, "sqlColAssigList");
    if (op == '/' && tint) return 1;
    if (op != 0) {
      char c[2] = {static_cast<char>(op), 0};
      if ((r = varcat(text, col)) < 0 || (r = varcat(text, c)) < 0 || (r = varcat(text, "(")) < 0)
        return r;
    }
    int family = 0, integer = 0;
    int len0 = text->len;
    r = sql_exprtext(text, st, u, a->second, b, markers, 0, &family, &integer);
    if (r != 0) return r;
    if (family != 1 || (tint && !integer)) {
      varcut(text, len0);
      return 1;
    }
    if (op != 0 && (r = varcat(text, ")")) < 0) return r;
    node = a->next;
  }
  return 0;
}

int savepoint(int op) {
  SqlDialect* d = sql_dialect();
  if (d->savepoint == nullptr) return 0;
  TextBuf t{};
  int r = varinit(0, &t, 64);
  if (r >= 0) r = d->savepoint(&t, op);
  if (r >= 0) r = sql_hooks()->execimm(t.text, t.len, nullptr, nullptr);
  var_freezone(&t);
  return r;
}

}  // namespace

int sql_writef(int h, CodeUnit* u, int root, int32_t* out) {
  *out = 0;
  SqlTable* st = sql_state(h);
  if (st == nullptr) return seterr(E_NOTFOUND, "tbl_ok");
  CurHooks* ch = sql_hooks();
  SqlDialect* d = sql_dialect();
  // A read condition in mode 4 names the current row: it alone is read
  // again (by its identity), changed and rewritten.
  bool current = inexact_mode(st) == RM_CURRENT;
  if (!current && sql_exact(st, 0)) {
    TextBuf* text = nullptr;
    SqlBinds* b = nullptr;
    if (int e = sql_stmt_begin(&text, &b); e < 0) return e;
    int markers = 0;
    int r;
    {
      NoAlias na(st);
      r = table_head(text, st, "UPDATE ");
      if (r >= 0) r = varcat(text, " SET ");
      if (r >= 0) r = assign_list(text, st, u, root, b, &markers);
      if (r == 0) {
        int whole = 0;
        r = sql_presel(text, b, markers, st, 0, &whole);
        if (r >= 0) r = whole ? 0 : 1;
      }
    }
    if (r < 0) return r;
    if (r == 0) {
      int s = savepoint(kSpSet);
      if (s < 0) return s;
      int32_t rows = 0;
      r = ch->execimm(text->text, text->len, b, &rows);
      if (r == 0 || r == kTabNotFound || r == 5) {
        savepoint(kSpRelease);
        *out = r == 0 ? rows : 0;
        return 0;
      }
      if (r < 0) {
        savepoint(kSpRollback);
        return r;
      }
      // 1 or 3: undone, then row by row.
      s = savepoint(kSpRollback);
      if (s < 0) return s;
    }
  }
  int rqf = sql_rqflags(st, 0, 1280);
  int status = 0;
  int r = walk_rows(st, scan_first(st, rqf, current), rqf, out, &status, !current, [&] {
    int e = fsrexe(st, u, root);
    return e < 0 ? e : d->rewrite(h);
  });
  sql_unposition(st, CK_READ);
  if (r < 0) return r;
  if (r == kTabLocked) return r;
  return status;
}

}  // namespace tmr
