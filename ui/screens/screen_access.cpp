// screen_access.cpp - the accessors of screen variables: scr_acc for the
// fields and columns, blk_acc for the block variables (their value is the
// block's count of filled rows).
//
// Every assignment and reset through them keeps the change sets up to
// date: an assigned occurrence is no longer empty (set 1 cleared) and must
// be sent again (set 3 cleared); a reset one is empty again.
//
// zon_copy: what one page holds assigned to the variables of the same
// names of another page (Transmask).
#include <cstring>

#include "ui/screens/screens.h"
#include "ui/screens/screens_internal.h"

namespace tmr {

int scr_acc(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work) {
  if (n > 1) return seterr(E_INDEX, d->name);
  int16_t zero = static_cast<int16_t>(d->lower);
  const int16_t* at = n == 0 ? &zero : idx;
  uint8_t* p = adr_var(d, at, 1);
  if (p == nullptr) return seterr(E_INDEX, d->name);
  const int occ = at[0] - d->lower;
  const int page = pg_bykey(d->cls);
  PageVar* pv = page != 0 ? var_entry(page, var_num(page, d->name)) : nullptr;
  if (page == 0) return seterr(E_INVALID, d->name);
  if (work == nullptr && value != nullptr) return ld_val(value, p, d->type, d->sizecode, 0);
  if (work != nullptr) {
    int r;
    if (value != nullptr) {
      r = cpyval(work, value);
    } else {
      work->type = VT_INT;
      work->integer = 0;
      r = 0;
    }
    if (r >= 0) r = st_val(p, d->type, d->sizecode, work, 0);
    if (r >= 0 && pv != nullptr) {
      chav(1, pv, occ, false);
      chav(3, pv, occ, false);
    }
    return r;
  }
  if (n == 1) {
    std::memset(p, 0, static_cast<size_t>(valsiz(d->type, d->sizecode)));
    if (pv != nullptr) {
      chav(1, pv, occ, true);
      chav(3, pv, occ, false);
    }
    return 0;
  }
  uint8_t* all = adr_var(d, nullptr, 0);
  if (all != nullptr) std::memset(all, 0, static_cast<size_t>(siz_var(d)));
  if (pv != nullptr) {
    chav(1, pv, -1, true);
    chav(3, pv, -1, false);
  }
  return 0;
}

int blk_acc(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work) {
  const int page = pg_bykey(d->cls);
  ScreenPage* p = pg_at(page);
  if (p == nullptr) return seterr(E_FREEPAGE, d->name);
  int bn = fld_num(page, d->name);
  if (bn == 0) return seterr(E_NOBLOCK, d->name);
  if (n > 1 || (n == 1 && idx[0] != d->lower)) return seterr(E_INDEX, d->name);
  PageBlock* b = &p->blocks[bn - 1];
  PageVar* pv = var_entry(page, var_num(page, d->name));
  if (work == nullptr && value != nullptr) return val_setint(value, b->filled);
  if (work != nullptr) {
    int32_t rows = 0;
    if (value != nullptr) {
      int r = cpyval(work, value);
      if (r >= 0) r = rsconv(work, VT_INT);
      if (r < 0) return r;
      rows = work->integer;
    }
    if (rows < 0 || rows > b->capacity) return seterr(E_BOUNDS, d->name);
    b->filled = static_cast<int16_t>(rows);
    if (pv != nullptr) chav(1, pv, -1, false);
    return 0;
  }
  b->filled = 0;
  b->flags = 0;
  if (pv != nullptr) chav(1, pv, -1, true);
  return 0;
}

namespace {

// Occurrence occ of variable `from` assigned to the same occurrence of
// `to` (converted to its type), through its accessor.
int copy_occ(VarDesc* from, VarDesc* to, int occ) {
  EvalTemp v;
  int16_t i = static_cast<int16_t>(occ + from->lower);
  int r = ld_var(from, &i, 1, &v.v);
  if (r >= 0 && v.v.type != VT_EMPTY) r = rsconv(&v.v, typconv(to->type));
  if (r < 0) return r;
  int16_t j = static_cast<int16_t>(occ + to->lower);
  return st_var(to, &j, 1, &v.v);
}

VarDesc* same_name(int page, const char* name) {
  PageVar* pv = var_entry(page, var_num(page, name));
  return pv != nullptr ? pv->var : nullptr;
}

}  // namespace

int zon_copy(int target, int source) {
  ScreenPage* s = pg_at(source);
  if (s == nullptr || pg_get(source) == 0 || pg_get(target) == 0) return 0;
  for (int k = 0; k < s->nfields; ++k) {
    const PageField& f = s->fields[k];
    if (f.pv == nullptr || f.pv->var == nullptr) continue;
    VarDesc* to = same_name(target, f.pv->name);
    const PageBlock* b = fld_block(s, &f);
    int r = 0;
    if (b == nullptr) {
      if (to != nullptr && chk_bit(f.pv, 1, f.occ) == 0) r = copy_occ(f.pv->var, to, f.occ);
      if (r < 0) return r;
      continue;
    }
    if (to != nullptr) r = copy_occ(f.pv->var, to, 0);
    if (r < 0) return r;
    for (int c = 0; c < b->ncols; ++c) {
      const PageVar* cv = b->cols[c].pv;
      VarDesc* col = cv != nullptr && cv->var != nullptr ? same_name(target, cv->name) : nullptr;
      for (int row = 0; col != nullptr && row < b->filled; ++row) {
        if (chk_bit(cv, 1, row) == 0) r = copy_occ(cv->var, col, row);
        if (r < 0) return r;
      }
    }
  }
  return 0;
}

}  // namespace tmr
