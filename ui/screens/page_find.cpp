// page_find.cpp - lookups in a live page: variables, fields, blocks and
// columns by name, lines, the block walk and the page's attributes.
#include <cstring>

#include "ui/screens/screens.h"
#include "ui/screens/screens_internal.h"

namespace tmr {
namespace {

// Looks up a page's variables, fields, blocks and columns by name or by 1-based number, and
// answers questions about the page's layout. Every lookup goes through live_page, so a page that
// is free or dormant (pg_get is 0) gives 0 or null, just like an unknown name or an out-of-range
// number. Numbers handed back are array indexes plus one, so 0 always means not found. pg_geom
// reads the screen box's position and size from the page's code unit, and pg_info answers
// attribute queries by code.
ScreenPage* live_page(int page) { return pg_get(page) != 0 ? pg_at(page) : nullptr; }

}  // namespace

int var_num(int page, const char* name) {
  ScreenPage* p = live_page(page);
  if (p == nullptr || name == nullptr) return 0;
  for (int v = 0; v < p->nvars; ++v)
    if (vname_is(p->vars[v].name, name)) return v + 1;
  return 0;
}

PageVar* var_entry(int page, int var) {
  ScreenPage* p = live_page(page);
  return p != nullptr && var >= 1 && var <= p->nvars ? &p->vars[var - 1] : nullptr;
}

int zon_byvar(int page, int var, int occ) {
  ScreenPage* p = live_page(page);
  if (p == nullptr || var < 1 || var > p->nvars) return 0;
  const PageVar* pv = &p->vars[var - 1];
  for (int f = 0; f < p->nfields; ++f) {
    const PageField& fd = p->fields[f];
    // A field bound to a block stands for every row, so it matches whatever occ is asked. A plain
    // field must match the occurrence exactly: variable 3, occ 2 finds the first field with pv ==
    // &vars[2] and occ 2.
    if (fd.pv == pv && (fd.block != 0 || fd.occ == occ)) return f + 1;
  }
  return 0;
}

// An unknown name gives variable 0, which zon_byvar rejects, so the result is 0.
int zon_num(int page, const char* name, int occ) { return zon_byvar(page, var_num(page, name), occ); }

int fld_num(int page, const char* name) {
  ScreenPage* p = live_page(page);
  if (p == nullptr || name == nullptr) return 0;
  for (int b = 0; b < p->nblocks; ++b)
    if (vname_is(p->blocks[b].name, name)) return b + 1;
  return 0;
}

// b must not be null. The column found is 1-based within the block.
int col_num(const PageBlock* b, const char* name) {
  for (int c = 0; c < b->ncols; ++c)
    if (vname_is(b->cols[c].pv->name, name)) return c + 1;
  return 0;
}

int zon_line(int page, int field) {
  ScreenPage* p = live_page(page);
  return p != nullptr && field >= 1 && field <= p->nfields ? p->fields[field - 1].line : 0;
}

PageBlock* fld_block(const ScreenPage* p, const PageField* f) {
  return f->block >= 1 && f->block <= p->nblocks ? &p->blocks[f->block - 1] : nullptr;
}

int blk_walk(int page, int block, int (*fn)(VarDesc* d)) {
  ScreenPage* p = live_page(page);
  if (p == nullptr) return 0;
  // A page that is not live returns 0 with no error, but a bad block number on a live page records
  // E_NOBLOCK.
  if (block < 1 || block > p->nblocks) return seterr(E_NOBLOCK, nullptr);
  const PageBlock& b = p->blocks[block - 1];
  for (int c = 0; c < b.ncols; ++c) {
    int r = fn(b.cols[c].pv->var);
    // The walk stops at the first negative result from fn and passes it back.
    if (r < 0) return r;
  }
  return 0;
}

void pg_geom(int page, int32_t out[4]) {
  out[0] = out[1] = out[2] = out[3] = 0;
  ScreenPage* p = live_page(page);
  if (p == nullptr) return;
  // The screen's own box: the first of the box chain of ScreenLists (the
  // root's next record); its position and size pairs.
  CodeUnit* u = &p->unit;
  const ExprNode* root = gtep(u, u->entry);
  const ExprNode* lists = root != nullptr && root->next != 0 ? gtep(u, root->next) : nullptr;
  const ExprNode* box = lists != nullptr && lists->oper != 0 ? gtep(u, lists->oper) : nullptr;
  if (box == nullptr) return;
  // Each pair fills two slots of out: the first from the pair's own node, the second from that
  // node's next. A value that fails to evaluate becomes 0 and its error is cleared.
  const int pairs[2] = {box->first, box->second};
  for (int k = 0; k < 2; ++k) {
    const ExprNode* a = pairs[k] != 0 ? gtep(u, pairs[k]) : nullptr;
    if (a == nullptr) continue;
    for (int i = 0; i < 2; ++i) {
      const int n = i == 0 ? pairs[k] : a->next;
      int32_t v = 0;
      if (n != 0 && calint(u, n, &v) < 0) {
        raz_err();
        v = 0;
      }
      out[2 * k + i] = v;
    }
  }
}

int32_t pg_info(int page, int what) {
  ScreenPage* p = live_page(page);
  if (p == nullptr) return 0;
  switch (what) {
    // Cases 1 and 2 read the last and the first field's line, and case 3 reads the first byte of
    // the first designation.
    case 1: return p->nfields > 0 ? p->fields[p->nfields - 1].line : 0;
    case 2: return p->nfields > 0 ? p->fields[0].line : 0;
    case 3: return p->ndesigs > 0 ? static_cast<uint8_t>(p->desigs[0].text[0]) : 0;
    case 5: return p->lock_key;
    case 6: return p->nfields;
    case 7: return p->class_key;
    case 12: return p->box;
    case 13: return p->set_size;
    default: return 0;
  }
}

}  // namespace tmr
