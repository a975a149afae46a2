// sql_select.cpp - selections (DRV_SELECT): rows between two key values,
// filtered and in key order, run as a plan of sub-queries on the for
// cursor; meta_fetch, the next row of the current sub-query or of the
// following ones; and DRV_COUNTIF.
//
// Sub-query plan from a lower value of a parts and an upper value of e
// parts sharing i leading parts (see sql_mkplan): the sub-queries return
// the range in ascending key order without repeating a row.
#include <cstring>

#include "data/server_formula/server_formula.h"
#include "servers/sql/sql_internal.h"

namespace tmr {

namespace {

// The text of the plan's sub-query `pos` in the statement buffer.
int sub_text(TextBuf* text, SqlBinds* b, SqlTable* st, int pos) {
  // Builds sub-query pos of the plan from the stored range values t->range[0] and [1], not from
  // the client's key values. Each sub-query reads the range upward, since it is opened with
  // descending set to 0.
  const SqlPlan& p = st->plan;
  var_clr(text);
  sql_binds_clear(b);
  SqlDialect* d = sql_dialect();
  int markers = d->selhead(text, st, p.flags | 0x10, p.key, 0, p.link, p.hint, p.rows);
  if (markers < 0) return markers;
  int r = d->from(text, b, st, p.link, &markers);
  const uint8_t* lo = st->fsr->range[0];
  const uint8_t* hi = st->fsr->range[1];
  if (r >= 0 && p.n > 0 && pos < p.n) {
    // A lo entry of 17 makes the sub-query match the lower value exactly on p.parts. Otherwise
    // each nonzero lo or hi entry adds a bound at that level, using lomode or himode, and 0 leaves
    // that side open.
    if (p.lo[pos] == 17) {
      r = sql_keyqry(text, st, lo, p.key, p.parts, RM_EQ, b, &markers, 0, p.link);
    } else {
      if (p.lo[pos] != 0)
        r = sql_keyqry(text, st, lo, p.key, p.parts, p.lomode, b, &markers, p.lo[pos], p.link);
      if (r >= 0 && p.hi[pos] != 0)
        r = sql_keyqry(text, st, hi, p.key, p.parts, p.himode, b, &markers, p.hi[pos], p.link);
    }
  }
  if (r >= 0) r = sql_presel(text, b, markers, st, p.link);
  if (r >= 0) r = sql_orderby(text, st, p.key, 0);
  if (r >= 0 && (p.flags & kModeLock) != 0) r = d->forupdate(text, kLockSel);
  // The row hint is 0 when hints are off; otherwise it is the row count asked for, or 1 when that
  // count is 0.
  if (r >= 0) r = d->rowhint(text, (p.flags & kModeNoHint) != 0 ? 0 : p.rows > 0 ? p.rows : 1);
  return r;
}

// The position advances before readfirst, so a sub-query whose read fails is not run again by the
// next call.
int run_sub(SqlTable* st) {
  TextBuf* text = sql_stmt();
  if (text == nullptr) return -err_last();
  SqlBinds* b = sql_binds();
  int r = sub_text(text, b, st, st->plan.pos);
  if (r < 0) return r;
  ++st->plan.pos;
  return sql_hooks()->readfirst(st->handle, text->text, text->len, b, st->plan.link, CK_FOR, 0,
                                RM_GE, sql_rqflags(st, st->plan.link, st->plan.flags));
}

bool more_subs(const SqlTable* st) { return st->plan.pos < st->plan.n; }

}  // namespace

// The last two arguments are ignored. On the for cursor, a result of kTabNear or above ends the
// current sub-query, and the loop reopens the cursor and runs the next one. Empty sub-queries are
// therefore passed over until a row is found or the plan runs out.
int sql_metafetch(SqlTable* st, int link, int flags, int kind, int, int) {
  CurHooks* ch = sql_hooks();
  if (kind == CK_READ) return ch->fetch(st->handle, link, CK_READ, flags);
  if (kind != CK_FOR) return seterr(E_INVALID, "meta_fetch");
  int r = ch->fetch(st->handle, link, CK_FOR, flags);
  while (r >= kTabNear && more_subs(st)) {
    ch->close(st->handle, CK_FOR, 1);
    r = ch->open(st->handle, CK_FOR, st->plan.rows, RM_GE, flags);
    if (r >= 0) r = run_sub(st);
  }
  return r;
}

int sql_select(int h, int keyword, int parts, const uint8_t* kv1, const uint8_t* kv2,
               int mode_word, int link, DrvAnsList* ans, int32_t rows, const char* hint) {
  SqlTable* st = sql_state(h);
  if (st == nullptr) return seterr(E_NOTFOUND, "tbl_ok");
  FsrTable* t = st->fsr;
  int key = keyword & 0xff;
  int flags = mode_word & ~kModeMask;
  if (key > kFsrKeys) return seterr(E_NOKEY, "");
  int nparts = key > 0 ? t->kparts[key] : 0;
  if ((key > 0 && nparts == 0) || parts > nparts || parts < 0) return seterr(E_NOKEY, "");
  if (link < 0 || link > kSqlLinks || (link > 0 && st->links[link] == nullptr))
    return seterr(E_INVALID, "link");
  CurHooks* ch = sql_hooks();
  // A table opened on its own SQL text has no key range and no plan: its cursor is read directly,
  // and 5 is answered as not found.
  if ((st->oflags & kOpnSql) != 0) {
    int r = ch->sqlread(h, CK_FOR, 0);
    if (r == 5) r = kTabNotFound;
    if (r >= 0 && r <= kTabNear) {
      int rr = sql_anslist(st, 0, ans);
      if (rr < 0) r = rr;
    }
    return r;
  }
  // Any earlier selection is closed, and the range marker is -1 until this one is positioned.
  if (t->opt[kOptRange] != -1) ch->close(h, CK_FOR, 1);
  t->opt[kOptRange] = -1;
  if (rows < 0) rows = 0;
  int rqf = sql_rqflags(st, link, flags);
  int r = ch->open(h, CK_FOR, rows, RM_GE, rqf);
  if (r < 0) return r;
  SqlPlan& p = st->plan;
  p = SqlPlan{};
  p.key = key;
  p.parts = parts;
  p.flags = flags;
  p.link = link;
  p.rows = rows;
  p.lomode = RM_GE;
  p.himode = RM_LE;
  cpyn(p.hint, hint != nullptr ? hint : "", kSqlNameRoom);
  uint8_t lo[kKeyValSize] = {}, hi[kKeyValSize] = {};
  // A key value whose part count, byte 0, is zero counts as absent.
  const uint8_t* a = kv1 != nullptr && kv1[0] != 0 ? kv1 : nullptr;
  const uint8_t* e = kv2 != nullptr && kv2[0] != 0 ? kv2 : nullptr;
  // With no bound given on a real key, sql_buildkey derives both bounds and may change lomode and
  // himode.
  if (a == nullptr && e == nullptr && key > 0) {
    r = sql_buildkey(st, key, lo, hi, link, &p.lomode, &p.himode);
    if (r < 0) {
      sql_unposition(st, CK_FOR);
      return r;
    }
    a = lo[0] != 0 ? lo : nullptr;
    e = hi[0] != 0 ? hi : nullptr;
  }
  r = fsrocf(t, key, parts, a, e, 0, link);
  if (r >= 0) {
    var_clr(&st->kq[0]);
    var_clr(&st->kq[1]);
    // Bounds are passed from t->range, the copies fsrocf keeps, because sub_text reads them there
    // on every later sub-query.
    r = sql_mkplan(&p, st, key, a != nullptr ? t->range[0] : nullptr,
                   e != nullptr ? t->range[1] : nullptr);
  }
  if (r >= 0) {
    r = run_sub(st);
    while (r >= kTabNear && more_subs(st)) {
      ch->close(h, CK_FOR, 1);
      r = ch->open(h, CK_FOR, rows, RM_GE, rqf);
      if (r >= 0) r = run_sub(st);
    }
  }
  if (r >= 0 && r <= kTabNear) {
    int pl = sql_proc_load(st, link);
    if (pl < 0) r = pl;
  }
  // Rows the filter rejects are skipped through sql_metafetch, which crosses into the following
  // sub-queries as needed.
  while (r == 0 || r == kTabNear) {
    int pass = sql_rowtest(st, link);
    if (pass < 0) {
      r = pass;
      break;
    }
    if (pass) break;
    r = sql_metafetch(st, link, rqf, CK_FOR, key, parts);
  }
  // On any failure or when no row is found, the for cursor is freed, and 5 is answered as not
  // found.
  if (r < 0 || r > kTabNear) {
    sql_unposition(st, CK_FOR);
    return r == 5 ? kTabNotFound : r;
  }
  if ((st->oflags & kOpnNoRowid) == 0) {
    int rr = sql_dialect()->rowid(st);
    if (rr < 0) return rr;
  }
  if ((flags & kModeLock) != 0) {
    int rr = ch->afterread(h);
    if (rr < 0) return rr;
  }
  int rr = sql_anslist(st, link, ans);
  // The result can be kTabNear as well as 0.
  return rr < 0 ? rr : r;
}

// *out is zeroed first, so every error return leaves a count of 0.
int sql_countif(int h, int32_t link, int32_t* out) {
  *out = 0;
  SqlTable* st = sql_state(h);
  if (st == nullptr) return seterr(E_NOTFOUND, "tbl_ok");
  if (link < 0 || link > kSqlLinks || (link > 0 && st->links[link] == nullptr))
    return seterr(E_INVALID, "link");
  int l = static_cast<int>(link);
  CurHooks* ch = sql_hooks();
  SqlDialect* d = sql_dialect();
  TextBuf* text = nullptr;
  SqlBinds* b = nullptr;
  if (int e = sql_stmt_begin(&text, &b); e < 0) return e;
  int markers = 0;
  // When sql_exact holds, the count is tried as one count(*) statement. presel sets whole when
  // every formula fits in the text; otherwise the statement is started over and the rows are
  // counted one by one.
  if (sql_exact(st, l)) {
    int whole = 0;
    int r = varcat(text, "Select count(*) From ");
    if (r >= 0) r = d->colalias(text, st, kCaPlain, l);
    if (r >= 0) r = d->from(text, b, st, l, &markers);
    if (r >= 0) r = sql_presel(text, b, markers, st, l, &whole);
    if (r < 0) return r;
    if (whole) {
      int32_t n = 0;
      r = ch->readint(text->text, text->len, b, &n);
      if (r == 0) *out = n;
      return r;
    }
    // A part of the formulas stays out of the text: the rows are counted
    // one by one.
    if ((r = sql_stmt_begin(&text, &b)) < 0) return r;
    markers = 0;
  }
  // Counting reuses the read cursor, so any read position is lost, and the cursor is freed again
  // at the end.
  if (st->fsr->opt[kOptKey] != -1) ch->close(h, CK_READ, 1);
  st->fsr->opt[kOptKey] = -1;
  int rqf = sql_rqflags(st, l, 0);
  int r = ch->open(h, CK_READ, 0, RM_FIRST, rqf);
  if (r >= 0) {
    markers = d->selhead(text, st, 0x20, 0, 0, l, nullptr, 0);
    r = markers;
  }
  if (r >= 0) r = d->from(text, b, st, l, &markers);
  if (r >= 0) r = sql_presel(text, b, markers, st, l);
  if (r >= 0) r = sql_proc_load(st, l);
  if (r >= 0) r = ch->readfirst(h, text->text, text->len, b, l, CK_READ, 0, RM_FIRST, rqf);
  int32_t n = 0;
  // n adds the row test's result for each row fetched, so rows the formulas reject add 0.
  while (r == 0 || r == kTabNear) {
    int pass = sql_rowtest(st, l);
    if (pass < 0) {
      r = pass;
      break;
    }
    n += pass;
    r = ch->fetch(h, l, CK_READ, rqf);
  }
  sql_unposition(st, CK_READ);
  // An error or a locked table returns before the count is stored.
  if (r < 0 || r == kTabLocked) return r;
  *out = n;
  return 0;
}

}  // namespace tmr
