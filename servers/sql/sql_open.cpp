// sql_open.cpp - open tables of an SQL server: DRV_OPEN (sqlOpenTabCm),
// DRV_CLOSE, DRV_DISCONNECT, DRV_ERRTEXT, DRV_EXECSQL and slot 22.
//
// An open table lives in the zone the request reader made for it: its
// FsrTable, its SqlTable, record buffer, cells, text buffers and compiled
// contexts. Closing frees the zone; a failed open gives back the handle and
// the state slot (the reader frees the zone).
#include <cstdio>
#include <cstring>

#include "core/sys/sys.h"
#include "core/text/text.h"
#include "core/units/units.h"
#include "data/server_formula/server_formula.h"
#include "servers/sql/sql_internal.h"

namespace tmr {

namespace {

// The pending error number is kept when there is one. Otherwise E_NOMEM is set under name.
int zone_err(const char* name) { return err_last() != 0 ? -err_last() : seterr(E_NOMEM, name); }

void* zalloc(ZoneHandle z, size_t n) {
  void* p = tmg_malloc(z, n);
  if (p != nullptr) std::memset(p, 0, n);
  return p;
}

CodeUnit* new_ctx(ZoneHandle z) {
  auto* u = static_cast<CodeUnit*>(zalloc(z, sizeof(CodeUnit)));
  if (u == nullptr) return nullptr;
  u->zone = z;
  ini_ctx(u);
  return u;
}

// Declares the keys of the open block as the table's own keys (unit 0).
int declare_keys(SqlTable* st, const DrvOpenBlock* blk) {
  FsrTable* t = st->fsr;
  CodeUnit* u = st->keyctx;
  const char* base = std::strrchr(st->name, '.');
  base = base != nullptr ? base + 1 : st->name;
  for (int k = 0; k < blk->nkeys && k < kFsrKeys; ++k) {
    const SrvKeyDesc& d = blk->keys[k];
    // The first key with no parts ends the declaration; the keys after it are ignored.
    if (d.nparts == 0) break;
    SqlKey& key = st->keys[k + 1];
    key.unique = (d.flags & 1) != 0;
    char kname[14];
    // Key and field names are fixed 13-byte areas that may lack a terminator, so a terminated copy
    // is made.
    std::memcpy(kname, d.name, 13);
    kname[13] = '\0';
    char tmp[kSqlNameRoom + 16];
    snprintf(tmp, sizeof tmp, "%s_%s", base, kname);
    cpyn(key.sqlname, tmp, kSqlNameRoom);
    int first = 0, prev = 0;
    for (int p = 0; p < d.nparts && p < kKeyParts; ++p) {
      // A part's offset may fall inside a cell; the cell containing it is used. An offset outside
      // every cell fails the open.
      int c = sql_cellat(st, d.off[p]);
      if (c < 0) return seterr(E_INVALID, "sqlCelPtr");
      const SqlCell& cell = st->cells[c];
      key.col[p] = static_cast<int16_t>(c);
      key.off[p] = static_cast<int32_t>(cell.data - t->rec);
      key.len[p] = cell.len;
      key.dir[p] = d.dir[p] != 0 ? 1 : 0;
      int f = newep(u, ND_FIELD, st->handle + 256 * sql_srvno(), key.off[p], cell.size,
                    cell.type + 256, 0);
      if (f < 0) return f;
      int part = f;
      // A descending part wraps the field node in ND_DESC, the form key_parts and sql_sellist
      // unwrap.
      if (key.dir[p] != 0) {
        part = newep(u, ND_DESC, 0, f, 0, 0, 0);
        if (part < 0) return part;
      }
      if (prev != 0) gtep(u, prev)->next = static_cast<uint16_t>(part);
      else first = part;
      prev = part;
    }
    key.nparts = d.nparts;
    t->kfirst[k + 1] = static_cast<uint16_t>(first);
    t->kparts[k + 1] = static_cast<uint8_t>(d.nparts);
    // The key has no parent and lives in unit 0, the keyctx stored below.
    t->kparent[k + 1] = -1;
    t->kunit[k + 1] = 0;
    st->nkeys = k + 1;
  }
  t->units[0] = u;
  return 0;
}

int make_cells(SqlTable* st) {
  int n = 0;
  // Each array element is a cell of its own. For example, fields of dim 3 and dim 1 give 4 cells.
  for (int i = 0; i < st->nfields; ++i) n += st->fields[i].dim > 1 ? st->fields[i].dim : 1;
  // A failed allocation may free the zone, st with it: nothing of st is
  // written before both are had.
  auto* cells = static_cast<SqlCell*>(zalloc(st->zone, sizeof(SqlCell) * static_cast<size_t>(n + 1)));
  if (cells == nullptr) return zone_err("sqlOpenTabCm");
  auto* colname = static_cast<char(*)[kSqlColName]>(
      zalloc(st->zone, kSqlColName * static_cast<size_t>(n + 1)));
  if (colname == nullptr) return zone_err("sqlOpenTabCm");
  st->ncols = n;
  st->cells = cells;
  st->colname = colname;
  int c = 0;
  for (int i = 0; i < st->nfields; ++i) {
    const FldDesc& f = st->fields[i];
    int dim = f.dim > 1 ? f.dim : 1;
    int len = valsiz(f.type, f.size);
    for (int j = 0; j < dim; ++j, ++c) {
      SqlCell& cell = st->cells[c];
      // Element j lies len bytes after element j - 1. Its name is the field name with _j appended,
      // for example _0, _1 and _2 for dim 3.
      cell.data = st->fsr->rec + f.offset + static_cast<int32_t>(j) * len;
      cell.len = len;
      cell.type = static_cast<int16_t>(f.type - 256);
      cell.size = f.size;
      cell.field = static_cast<int16_t>(i);
      cell.elem = static_cast<int16_t>(j);
      char nm[14];
      std::memcpy(nm, f.name, 13);
      nm[13] = '\0';
      char tmp[32];
      snprintf(tmp, sizeof tmp, "%s_%d", nm, j);
      cpyn(st->colname[c], tmp, kSqlColName);
    }
  }
  return 0;
}

// Gives back what an open took before the zone is freed. The zone may
// already be gone (an allocation that failed frees it): the registry then
// no longer answers t for h, and t is not read.
void undo(int h, FsrTable* t) {
  sql_set_state(h, nullptr);
  if (tbl_ptr(h) == t) tblunr(t);
}

}  // namespace

int sql_cellat(const SqlTable* st, int32_t off) {
  for (int c = 0; c < st->ncols; ++c) {
    int32_t at = static_cast<int32_t>(st->cells[c].data - st->fsr->rec);
    // A cell matches when off falls in its span: a cell at 10 of length 4 holds offsets 10 to 13.
    if (off >= at && off < at + st->cells[c].len) return c;
  }
  return -1;
}

int sqlOpenTabCm(int, DrvOpenBlock* blk) {
  ZoneHandle z = blk->zone;
  auto* t = static_cast<FsrTable*>(zalloc(z, sizeof(FsrTable)));
  if (t == nullptr) return zone_err("sqlOpenTabCm");
  t->zone = z;
  t->reclen = blk->reclen;
  auto* rec = static_cast<uint8_t*>(zalloc(z, static_cast<size_t>(blk->reclen) + 1));
  if (rec == nullptr) return zone_err("sqlOpenTabCm");
  t->rec = rec;
  int h = tblreg(t);
  if (h < 0) return h;
  // A handle that already has state is refused and unregistered again, before any state is
  // written.
  if (sql_state(h) != nullptr) {
    tblunr(t);
    return seterr(E_INVALID, "sqlOpenTabCm");
  }
  int r = 0;
  auto* st = static_cast<SqlTable*>(zalloc(z, sizeof(SqlTable)));
  if (st == nullptr) {
    r = zone_err("sqlOpenTabCm");
    undo(h, t);
    return r;
  }
  st->handle = h;
  st->zone = z;
  st->fsr = t;
  // The state is published early, so each later failure clears it through undo.
  sql_set_state(h, st);
  // An SQL-statement open keeps the name as given. A table open resolves it through sql_schema and
  // takes an alias from a 1-to-4-character abbreviation.
  if ((blk->flags & kOpnSql) != 0) {
    snprintf(st->name, sizeof st->name, "%s", blk->name);
  } else {
    r = sql_schema(blk->name, st->name);
    size_t al = std::strlen(blk->abbr);
    if (r >= 0 && al >= 1 && al <= 4) {
      snprintf(st->alias, sizeof st->alias, "%.6s_", blk->abbr);
      st->flags |= kStAlias;
    }
    if (r >= 0 && blk->path[0] != '\0') {
      r = sql_dialect()->storage(blk->path);
      if (r >= 0) st->storage = r;
    }
  }
  if (r < 0) {
    undo(h, t);
    return r;
  }
  st->oflags = blk->flags;
  st->nfields = blk->nfields;
  st->fields = blk->fields;
  CodeUnit* keyctx = new_ctx(z);
  // The second context is allocated only when the first was had.
  CodeUnit* selctx = keyctx != nullptr ? new_ctx(z) : nullptr;
  if (selctx == nullptr) {
    r = zone_err("sqlOpenTabCm");
    undo(h, t);
    return r;
  }
  st->keyctx = keyctx;
  st->selctx = selctx;
  static const int sizes[8] = {2048, 255, 255, 60, 60, 256, 256, 256};
  TextBuf* bufs[8] = {&st->stmt, &st->last[0], &st->last[1], &st->kq[0],
                      &st->kq[1], &st->work[0], &st->work[1], &st->work[2]};
  for (int i = 0; i < 8 && r >= 0; ++i) r = varinit(z, bufs[i], sizes[i]);
  if (r >= 0) r = make_cells(st);
  if (r < 0) {
    undo(h, t);
    return r;
  }
  // sql_close closes the read cursor for any value but -1, and the FOR cursor likewise. An
  // SQL-statement open sets kOptRange to 0 because it opens that cursor now.
  t->opt[kOptKey] = -2;
  CurHooks* ch = sql_hooks();
  SqlDialect* d = sql_dialect();
  if ((st->oflags & kOpnSql) != 0) {
    t->opt[kOptRange] = 0;
    r = ch->open(h, CK_FOR, 0, 0, 0);
    if (r >= 0) r = ch->sqlprepare(h, blk->sql);
    if (r >= 0) r = d->celinit(h);
    if (r >= 0) r = ch->opened(h);
    // Once a cursor is open, a failure goes through sql_close, which also frees the zone, instead
    // of undo.
    if (r < 0) {
      sql_close(h, TT_CLOSE);
      return r;
    }
    return h;
  }
  t->opt[kOptRange] = -1;
  r = d->celinit(h);
  if (r >= 0) {
    // The TBLSYS environment variable selects the dialect's system description instead of the
    // block's own fields and keys.
    if (sys_getenv("TBLSYS") == nullptr) {
      for (int c = 0; c < st->ncols && r >= 0; ++c)
        r = d->colnames(&st->fields[st->cells[c].field], &st->cells[c]);
      if (r >= 0) r = declare_keys(st, blk);
    } else {
      r = d->sysdesc(st);
      if (r >= 0) r = d->syscels(h);
    }
  }
  if (r >= 0) r = ch->described(h);
  if (r >= 0) r = ch->opened(h);
  if (r < 0) {
    if (tmg_index(z) != 0) ch->close(h, CK_FOR, 1);
    undo(h, t);
    return r;
  }
  return h;
}

int sql_close(int h, int) {
  SqlTable* st = sql_state(h);
  if (st == nullptr) return 0;
  CurHooks* ch = sql_hooks();
  FsrTable* t = st->fsr;
  // Only cursors that the options or flags show as open are closed.
  if (t->opt[kOptKey] != -1) ch->close(h, CK_READ, 1);
  if (t->opt[kOptRange] != -1) ch->close(h, CK_FOR, 1);
  if ((st->flags & kStWrite) != 0) ch->close(h, CK_WRITE, 1);
  if ((st->flags & kStRewrite) != 0) ch->close(h, CK_REWRITE, 1);
  if ((st->flags & kStDelete) != 0) ch->close(h, CK_DELETE, 1);
  ch->lobfree(h);
  // Only the link units are freed here; the link structures live in the zone freed below.
  for (int l = 1; l <= kSqlLinks; ++l)
    if (st->links[l] != nullptr && st->links[l]->unit != nullptr) fre_unit(st->links[l]->unit);
  for (int k = 1; k <= kFsrUnits; ++k)
    if (t->units[k] != nullptr) keyrel(t, k, nullptr);
  for (int n = 1; n <= kFsrFormulas; ++n)
    if (t->frm[n].unit != nullptr) fsrdet(t, n);
  // The zone is read before the state goes, because st and t are themselves in it and are freed
  // last.
  ZoneHandle z = st->zone;
  sql_set_state(h, nullptr);
  tblunr(t);
  tmg_free(z);
  return 0;
}

int sql_disconnect(int) {
  sql_hooks()->end();
  sql_session_close();
  return 0;
}

int sql_errtext(int, char* area) {
  // The name of the last error is written into area, and the error is then cleared.
  errnam(area);
  raz_err();
  return 0;
}

int sql_execsql(ZoneHandle zone, const char16_t* text) { return sql_hooks()->execuni(zone, text); }

int sql_zero(int, int32_t* out) {
  *out = 0;
  return 0;
}

}  // namespace tmr
