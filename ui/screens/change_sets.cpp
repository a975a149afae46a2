// change_sets.cpp - the four change bitmaps of a screen page.
//
// A PageVar owns dim / 8 + 1 bytes at the same offset in each set; bit i
// (byte i / 8, bit i % 8, least significant first) is occurrence i.
//
// NOTES
// - Row shifts move the bits of all four sets with the values they stand
//   for: a row that moves keeps its "assigned" (set 1) and "the client
//   shows it" (set 3) marks, the rows freed at the end read as empty and
//   not shown. (Moving only sets 0 and 2 left a moved value marked empty
//   or already shown.)
#include <cstring>

#include "ui/screens/screens.h"
#include "ui/screens/screens_internal.h"

namespace tmr {
namespace {

uint8_t* bits_of(const PageVar* pv, int set) {
  ScreenPage* p = pg_at(pv->page);
  if (p == nullptr || p->sets == nullptr || set < 0 || set > 3) return nullptr;
  return p->sets + static_cast<size_t>(set) * p->set_size + pv->bit_off;
}

bool get_bit(const uint8_t* b, int i) { return (b[i / 8] >> (i % 8) & 1) != 0; }
void put_bit(uint8_t* b, int i, bool on) {
  if (on) {
    b[i / 8] = static_cast<uint8_t>(b[i / 8] | 1 << (i % 8));
  } else {
    b[i / 8] = static_cast<uint8_t>(b[i / 8] & ~(1 << (i % 8)));
  }
}

}  // namespace

int chav(int set, const PageVar* pv, int occ, bool on) {
  if (pv == nullptr) return seterr(E_INVALID, "chav");
  uint8_t* b = bits_of(pv, set);
  if (b == nullptr) return 0;
  if (occ < 0) {
    std::memset(b, on ? 0xff : 0, static_cast<size_t>((pv->dim > 0 ? pv->dim - 1 : 0) / 8 + 1));
  } else if (occ < pv->dim) {
    put_bit(b, occ, on);
  }
  return 0;
}

int chk_bit(const PageVar* pv, int set, int occ) {
  const uint8_t* b = pv != nullptr ? bits_of(pv, set) : nullptr;
  return b != nullptr && occ >= 0 && occ < pv->dim && get_bit(b, occ) ? 1 : 0;
}

int chk_set(int page, const char* name, int occ, int set) {
  PageVar* pv = var_entry(page, var_num(page, name));
  if (pv == nullptr) return seterr(E_NOVAR, name);
  if (occ < 0 || occ >= pv->dim) return seterr(E_INDEX, name);
  return chk_bit(pv, set < 0 || set > 3 ? 2 : set, occ);
}

int set_byvar(int set, int page, int var, int occ, bool on) {
  return chav(set, var_entry(page, var), occ, on);
}

void set_fill(int set, int page, bool on) {
  ScreenPage* p = pg_at(page);
  if (p == nullptr || p->sets == nullptr || set < 0 || set > 3) return;
  std::memset(p->sets + static_cast<size_t>(set) * p->set_size, on ? 0xff : 0, p->set_size);
}

int set_bylines(int set, int page, int first, int last, bool on) {
  ScreenPage* p = pg_at(page);
  if (p == nullptr) return 0;
  for (int f = 0; f < p->nfields; ++f) {
    const PageField& fd = p->fields[f];
    if (fd.line < first || fd.line > last) continue;
    const PageBlock* b = fld_block(p, &fd);
    int r;
    if (b != nullptr) {
      r = chav(set, fd.pv, -1, on);
      for (int c = 0; r >= 0 && c < b->ncols; ++c) r = chav(set, b->cols[c].pv, -1, on);
    } else {
      r = chav(set, fd.pv, fd.occ, on);
    }
    if (r < 0) return r;
  }
  return 0;
}

bool blk_anyset(int set, const PageBlock* b) {
  ScreenPage* p = pg_at(b->page);
  if (p == nullptr || b->field < 1 || b->field > p->nfields) return false;
  if (chk_bit(p->fields[b->field - 1].pv, set, 0)) return true;
  for (int c = 0; c < b->ncols; ++c) {
    const PageVar* pv = b->cols[c].pv;
    const uint8_t* bits = bits_of(pv, set);
    if (bits == nullptr) continue;
    for (int i = 0; i <= (pv->dim - 1) / 8; ++i)
      if (bits[i] != 0) return true;
  }
  return false;
}

void blk_markrow(int set, const PageBlock* b, int row, bool on) {
  ScreenPage* p = pg_at(b->page);
  if (p == nullptr || b->field < 1 || b->field > p->nfields) return;
  chav(set, p->fields[b->field - 1].pv, -1, on);
  for (int c = 0; c < b->ncols; ++c) chav(set, b->cols[c].pv, row, on);
}

void bit_shift(const PageColumn* col, int r0, int n, bool insert) {
  const PageVar* pv = col->pv;
  const int last = pv->dim - 1;
  if (n <= 0 || r0 < 0 || r0 >= last) return;
  if (n > last + 1 - r0) n = last + 1 - r0;
  for (int set = 0; set < 4; ++set) {
    uint8_t* b = bits_of(pv, set);
    if (b == nullptr) return;
    // A new or freed row: active and enterable unless the column's mode
    // says otherwise, empty, not shown.
    bool fresh = set == 1 || (set == 0 && (col->mode & 1) == 0) || (set == 2 && (col->mode & 4) == 0);
    if (insert) {
      for (int i = last; i >= r0 + n; --i) put_bit(b, i, get_bit(b, i - n));
      for (int i = r0; i < r0 + n; ++i) put_bit(b, i, fresh);
    } else {
      for (int i = r0; i <= last - n; ++i) put_bit(b, i, get_bit(b, i + n));
      for (int i = last - n + 1; i <= last; ++i) put_bit(b, i, set != 3);
    }
  }
}

int raz_range(int page, int first, int last, int occ) {
  ScreenPage* p = pg_at(page);
  if (p == nullptr) return 0;
  if (first < 1) first = 1;
  if (last < 1 || last > p->nvars) last = p->nvars;
  for (int v = first; v <= last; ++v) {
    VarDesc* d = p->vars[v - 1].var;
    if (d == nullptr) continue;
    int16_t i = static_cast<int16_t>(occ);
    int r = raz_var(d, occ < 0 ? nullptr : &i, occ < 0 ? 0 : 1);
    if (r < 0) return r;
  }
  return 0;
}

int raz_lines(int page, int first, int last) {
  ScreenPage* p = pg_at(page);
  if (p == nullptr) return 0;
  for (int f = 0; f < p->nfields; ++f) {
    const PageField& fd = p->fields[f];
    if (fd.line < first || fd.line > last || fd.pv->var == nullptr) continue;
    const PageBlock* b = fld_block(p, &fd);
    int r;
    if (b != nullptr) {
      r = raz_var(fd.pv->var, nullptr, 0);
      for (int c = 0; r >= 0 && c < b->ncols; ++c)
        if (b->cols[c].pv->var != nullptr) r = raz_var(b->cols[c].pv->var, nullptr, 0);
    } else {
      int16_t i = static_cast<int16_t>(fd.occ);
      r = raz_var(fd.pv->var, &i, 1);
    }
    if (r < 0) return r;
  }
  return 0;
}

int zon_chg(VarDesc* d, int occ) {
  if (d == nullptr || d->acc != scr_acc) return 0;
  int page = pg_bykey(d->cls);
  if (page == 0) return seterr(E_INVALID, d->name);
  PageVar* pv = var_entry(page, var_num(page, d->name));
  if (pv == nullptr) return 0;
  int r = chav(1, pv, occ, false);
  if (r >= 0) r = chav(3, pv, occ, false);
  return r;
}

}  // namespace tmr
