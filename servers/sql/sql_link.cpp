// sql_link.cpp - links (tables read together with a table: DRV_LINK,
// DRV_UNLINK), column subsets (DRV_CRESEL, DRV_DELSEL) and the select list
// the drivers' SQL_SELHEAD writes through sql_sellist.
//
// NOTES
// - Every table a link names must be open on this server: a join never
//   reaches a handle without state.
// - A table keeps at most 15 sub-column blocks of 255 cells; the blocks of
//   a link are given back when its selection is released.
#include <cstring>

#include "data/server_formula/server_formula.h"
#include "servers/sql/sql_internal.h"

namespace tmr {

// Only one free link slot of st is taken per call, the lowest numbered, from 1 to kSqlLinks; slot
// 0 always means "no link". Each linked table is checked before anything is allocated. The new
// SqlLink lives in st's zone and records the handle, key and root node of each linked table. It
// returns the slot number. On every error path u is freed through fail, so the caller must not
// free u after the call. On success the link owns u, and sql_unlink frees it.
int sql_link(int h, CodeUnit* u, int n, const uint8_t* handles, const uint8_t* keys,
             const uint8_t* roots) {
  SqlTable* st = sql_state(h);
  auto fail = [&](int e) {
    fre_unit(u);
    return e;
  };
  if (st == nullptr) return fail(seterr(E_NOTFOUND, "tbl_ok"));
  // n is bounded here so that the handle, key and root arrays copied below fit.
  if (n < 0 || n > kSqlLinked) return fail(seterr(E_NOMEM, ""));
  int l = 0;
  for (int i = 1; i <= kSqlLinks && l == 0; ++i)
    if (st->links[i] == nullptr) l = i;
  if (l == 0) return fail(seterr(E_NOMEM, ""));
  // Every linked table must already be open on this server and differ from h. A link to itself is
  // refused with the same error as a missing table.
  for (int i = 0; i < n; ++i)
    if (sql_state(handles[i]) == nullptr || handles[i] == h) return fail(seterr(E_NOTFOUND, "tbl_ok"));
  auto* lk = static_cast<SqlLink*>(tmg_malloc(st->zone, sizeof(SqlLink)));
  if (lk == nullptr) return fail(err_last() != 0 ? -err_last() : seterr(E_NOMEM, "link"));
  std::memset(static_cast<void*>(lk), 0, sizeof *lk);
  if (int r = varinit(st->zone, &lk->join, 255); r < 0) {
    tmg_memfree(st->zone, lk);
    return fail(r);
  }
  lk->n = n;
  for (int i = 0; i < n; ++i) {
    lk->handle[i] = handles[i];
    lk->key[i] = keys[i];
    lk->root[i] = roots[i];
  }
  // There are kSqlLinked + 1 slots. Slot 0 stands for st itself and slots 1..n for the linked
  // tables, the indexing sql_sellist and sql_delsel use. A value of -1 means that no sub-column
  // block is taken yet and that no image size is known.
  for (int i = 0; i <= kSqlLinked; ++i) {
    lk->sub[i] = -1;
    lk->imgsize[i] = -1;
  }
  lk->unit = u;
  st->links[l] = lk;
  return l;
}

int sql_unlink(int h, int l) {
  SqlTable* st = sql_state(h);
  if (st == nullptr) return seterr(E_NOTFOUND, "tbl_ok");
  // Link 0 is the table's own selection: nothing is freed for it.
  if (l == 0) return 0;
  if (l < 1 || l > kSqlLinks || st->links[l] == nullptr) return seterr(E_INVALID, "unlink");
  SqlLink* lk = st->links[l];
  // The sub-column blocks and the selection are released first, while the link's handles are still
  // recorded. Only then are its unit, join text and structure freed.
  sql_delsel(h, l);
  sql_linkrel(st, l);
  fre_unit(lk->unit);
  var_freetext(&lk->join);
  tmg_memfree(st->zone, lk);
  st->links[l] = nullptr;
  // The two last-statement buffers are cleared so that no text built with the removed link is used
  // again.
  var_clr(&st->last[0]);
  var_clr(&st->last[1]);
  return 0;
}

int sql_cresel(int h, CodeUnit* u, int head, int flags, int link) {
  SqlTable* st = sql_state(h);
  if (st == nullptr) return seterr(E_NOTFOUND, "tbl_ok");
  if (link < 0 || link > kSqlLinks || (link > 0 && st->links[link] == nullptr))
    return seterr(E_INVALID, "link");
  // The array is zero-filled, so the handles past the link's count stay 0.
  uint8_t linked[kSqlLinked + 1] = {};
  if (link > 0)
    for (int i = 0; i < st->links[link]->n; ++i) linked[i] = st->links[link]->handle[i];
  int r = fsrfld(st->fsr, u, head, flags, link, link > 0 ? linked : nullptr, 0);
  if (r < 0) return r;
  // Clearing planned makes the next sql_sellist rebuild the select list and sub-column blocks for
  // the new field list.
  if (link > 0) st->links[link]->planned = 0;
  if (flags == 0 && (st->flags & kStRewrite) != 0) {
    sql_hooks()->close(h, CK_REWRITE, 1);
    st->flags &= ~kStRewrite;
  }
  return 0;
}

namespace {

// t is null when the linked table's state is already gone; the slot is still reset to -1 so the
// block is not given back twice.
void give_back(SqlTable* t, int8_t* block) {
  if (t != nullptr && *block >= 0 && *block < kSqlSubBlocks) t->subused[*block] = 0;
  *block = -1;
}

}  // namespace

int sql_delsel(int h, int link) {
  SqlTable* st = sql_state(h);
  if (st == nullptr) return seterr(E_NOTFOUND, "tbl_ok");
  if (link < 0 || link > kSqlLinks) return seterr(E_INVALID, "link");
  if (st->fsr->links[link].unit != nullptr && link > 0 && st->links[link] != nullptr) {
    SqlLink* lk = st->links[link];
    // sub[0] is st's own block and sub[i + 1] is that of linked table i. Each is returned to the
    // table that owns it.
    give_back(st, &lk->sub[0]);
    for (int i = 0; i < lk->n; ++i) give_back(sql_state(lk->handle[i]), &lk->sub[i + 1]);
    lk->planned = 0;
  }
  if (link == 0 && (st->flags & kStRewrite) != 0) {
    sql_hooks()->close(h, CK_REWRITE, 1);
    st->flags &= ~kStRewrite;
  }
  return lnkrel(st->fsr, link);
}

namespace {

// A sub-column block of table t (its cells), or an error.
int take_block(SqlTable* t) {
  for (int b = 0; b < kSqlSubBlocks; ++b) {
    // A block in use is skipped. A free block is allocated only the first time and reused after
    // that. It holds kSqlSubCells + 1 pointers and is zeroed, so the entry after the last filled
    // cell stays null.
    if (t->subused[b]) continue;
    if (t->sub[b] == nullptr) {
      t->sub[b] = static_cast<SqlCell**>(tmg_malloc(t->zone, sizeof(SqlCell*) * (kSqlSubCells + 1)));
      if (t->sub[b] == nullptr) return err_last() != 0 ? -err_last() : seterr(E_NOMEM, "sub-cel");
    }
    std::memset(t->sub[b], 0, sizeof(SqlCell*) * (kSqlSubCells + 1));
    t->subused[b] = 1;
    return b;
  }
  return seterr(E_NOMEM, "Too many columns link");
}

// The cell of a field reference of table t, or null.
SqlCell* cell_of(SqlTable* t, int32_t off) {
  // Only a cell that starts exactly at off matches; an offset inside a cell finds nothing.
  for (int c = 0; c < t->ncols; ++c)
    if (t->cells[c].data - t->fsr->rec == off) return &t->cells[c];
  return nullptr;
}

struct Listed {
  SqlTable* t;
  int32_t off, len;
  int type;
};

// A field already listed for the same table and offset is skipped, so a column read by several
// formulas is selected once. The cap matches the size of the array sql_sellist allocates.
int add_listed(Listed* out, int* n, SqlTable* t, const ExprNode* f) {
  int len = valsiz(f->vtype, f->second);
  for (int i = 0; i < *n; ++i)
    if (out[i].t == t && out[i].off == f->first) return 0;
  if (*n >= kSqlSubCells * (kSqlLinked + 1)) return seterr(E_NOMEM, "255 sub-cel");
  out[(*n)++] = Listed{t, f->first, len, f->vtype};
  return 0;
}

}  // namespace

int sql_subset(SqlTable* st, int link, int flags) {
  if (link < 0 || link >= kFsrLinks) return 0;
  const FsrLink& l = st->fsr->links[link];
  if (l.unit == nullptr) return 0;
  // A link without a unit never uses a subset. Otherwise flag 0x10 or a nonzero sel in the link
  // selects one.
  return (flags & 0x10) != 0 || l.sel != 0 ? 1 : 0;
}

int sql_sellist(TextBuf* text, SqlTable* st, int link, int key, int subset) {
  SqlDialect* d = sql_dialect();
  SqlLink* lk = link >= 1 && link <= kSqlLinks ? st->links[link] : nullptr;
  // A link number outside the FsrLink range falls back to link 0's entry.
  const FsrLink& fl = st->fsr->links[link >= 0 && link < kFsrLinks ? link : 0];
  if (!subset || fl.unit == nullptr) {
    int r = d->colalias(text, st, kCaFirst, link);
    for (int i = 0; lk != nullptr && i < lk->n && r >= 0; ++i) {
      if (r >= 0) r = varcat(text, ", ");
      SqlTable* o = sql_state(lk->handle[i]);
      if (o != nullptr && r >= 0) r = d->colalias(text, o, kCaJoined, link);
    }
    return r < 0 ? r : 0;
  }
  SqlTable* tabs[kSqlLinked + 1] = {st};
  int nt = 1;
  // A linked table without state is left null in tabs and is skipped below.
  for (int i = 0; lk != nullptr && i < lk->n; ++i) tabs[nt++] = sql_state(lk->handle[i]);
  // The fields: the link's list, those the link's formulas read, and the
  // read key's.
  Listed* list = new Listed[kSqlSubCells * (kSqlLinked + 1)];
  int n = 0, r = 0;
  auto table_of = [&](int id) -> SqlTable* {
    for (int i = 0; i < nt; ++i)
      if (tabs[i] != nullptr && tabs[i]->handle == (id & 0xff)) return tabs[i];
    return nullptr;
  };
  int steps = 0;
  // The step count stops the walk after 65535 nodes, so a chain whose next links loop cannot run
  // forever.
  for (int node = fl.head; node != 0 && r >= 0 && ++steps < 65536;) {
    const ExprNode* f = sql_node(fl.unit, node);
    if (f == nullptr) { r = seterr(E_INVALID, "sqlAdjustSelect"); break; }
    if (f->code == ND_FIELD) {
      SqlTable* t = table_of(f->oper);
      r = t == nullptr ? seterr(E_INVALID, "sqlInsertChFi") : add_listed(list, &n, t, f);
    }
    node = f->next;
  }
  for (int s = 1; s <= kFsrFormulas && r >= 0; ++s) {
    const SqlFrm& fr = st->frm[s];
    if (!fr.used || (fr.link != 0 && fr.link != link)) continue;
    // Every node of the formula's unit is scanned by index, not only the nodes reachable from its
    // root.
    for (int i = 1; i <= fr.unit->exp.count && r >= 0; ++i) {
      const ExprNode* f = sql_node(fr.unit, i);
      if (f->code != ND_FIELD) continue;
      SqlTable* t = table_of(f->oper);
      r = t == nullptr ? seterr(E_INVALID, "sqlAdjustSelect") : add_listed(list, &n, t, f);
    }
  }
  // A read positioned on a key compares the key of the row it fetched:
  // the fields its parts name are read too.
  CodeUnit* ku = nullptr;
  int part = 0;
  if ((key & 0xff) != 0 && keyroot(st->fsr, key & 0xff, &ku, &part) < 0) part = 0;
  for (int p = 0; part != 0 && p < kKeyParts && r >= 0; ++p) {
    const ExprNode* e = sql_node(ku, part);
    if (e == nullptr) break;
    // A descending part is unwrapped to its field; only fields of st itself are added.
    const ExprNode* f = e->code == ND_DESC ? sql_node(ku, e->first) : e;
    if (f != nullptr && f->code == ND_FIELD && (f->oper & 0xff) == st->handle)
      r = add_listed(list, &n, st, f);
    part = e->next;
  }
  bool large = false;
  for (int i = 0; i < nt && r >= 0; ++i) {
    SqlTable* t = tabs[i];
    if (t == nullptr) continue;
    if ((t->flags & kStBinary) != 0) large = true;
    int cnt = 0;
    for (int k = 0; k < n; ++k) cnt += list[k].t == t;
    // Tables after the first are separated by ", " unless the text already ends in a space.
    if (i > 0 || (r = 0) == 0) {
      if (text->len > 0 && text->text[text->len - 1] != ' ' && i > 0) r = varcat(text, ", ");
    }
    if (r < 0) break;
    // A table of which no field is listed is selected whole through its alias list, and its image
    // size is marked unknown.
    if (cnt == 0) {
      r = d->colalias(text, t, kCaJoined, link);
      if (lk != nullptr) lk->imgsize[i] = -1;
      continue;
    }
    int b = -1;
    if (lk != nullptr) {
      // A block is taken once per slot and kept across calls until sql_delsel gives it back.
      if (lk->sub[i] < 0) {
        b = take_block(t);
        if (b < 0) { r = b; break; }
        lk->sub[i] = static_cast<int8_t>(b);
      }
      b = lk->sub[i];
    }
    int32_t size = 0;
    int used = 0;
    for (int k = 0; k < n && r >= 0; ++k) {
      if (list[k].t != t) continue;
      if (used >= kSqlSubCells) { r = seterr(E_NOMEM, "255 sub-cel"); break; }
      char col[kSqlNameRoom];
      r = d->subcol(col, t->handle, list[k].off, list[k].len);
      if (r >= 0 && used > 0) r = varcat(text, ", ");
      if (r >= 0) r = varcat(text, col);
      // Cell position used follows the column order of the select list. The k-th sub-column of t's
      // part of a row maps to t->sub[b][k].
      if (b >= 0) t->sub[b][used] = cell_of(t, list[k].off);
      if (list[k].type == 380 || list[k].type == 381) large = true;
      // The image size is the sum of the listed lengths. For example, fields of 4 and 8 bytes give
      // 12.
      size += list[k].len;
      ++used;
    }
    if (lk != nullptr) lk->imgsize[i] = size;
  }
  delete[] list;
  // The link counts as planned only when the whole list was written.
  if (lk != nullptr && r >= 0) {
    lk->planned = 1;
    lk->large = large;
  }
  return r < 0 ? r : 0;
}

}  // namespace tmr
