// stmt_pages.cpp - Mask, the field statements (Affzo, Effzo, Dspzo,
// Saizo) and Close.
#include <cstring>
#include <vector>

#include "core/screens/screens.h"
#include "data/table_slots/table_slots.h"
#include "lang/calls/calls.h"
#include "lang/eval/eval.h"
#include "lang/exec/exec.h"
#include "lang/parse/parse.h"
#include "lang/vars/vars.h"
#include "ui/input/input.h"
#include "ui/screen_stmts/screen_stmts.h"
#include "ui/screen_stmts/stmt_internal.h"

namespace tmr {
namespace {

// Instruction variant that makes Mask keep the pages already loaded and makes stmt_key use the
// call level plus one instead of the plain key.
constexpr int kLocal = 76;

// The abbreviation of class reference `clref` (its name, 4 characters).
int clref_abbr4(CodeUnit* u, int clref, char abbr[kAbbrLen + 1]) {
  // The abbreviation starts empty, so it stays empty when clref is 0 or when inf_clref fails, and
  // callers can test abbr[0].
  abbr[0] = '\0';
  if (clref == 0) return 0;
  const char* name = "";
  int kind = inf_clref(u, clref, &name);
  if (kind < 0) return kind;
  pg_abbr(abbr, name);
  return 0;
}

// One Mask entry into a staging record.
int stage_entry(CodeUnit* u, int n, PageStage* st) {
  const ExprNode* e = gtep(u, n);
  // Zeroing the record leaves name and abbr empty, which the check that at least one of them is
  // set relies on.
  std::memset(st, 0, sizeof *st);
  if (e->code != ND_ITEM && e->code != ND_CLASS) return seterr(E_SYNTAX, "Mask");
  int r = clref_abbr4(u, e->first, st->abbr);
  if (r < 0) return r;
  // Only an item node with an operand gives a name; a class node gives just the abbreviation of
  // its class reference.
  if (e->code == ND_ITEM && e->oper != 0) {
    r = calstr(st->name, sizeof st->name, u, e->oper);
    // A type error from evaluating the name is reported as Mask's own error; any other error
    // passes through unchanged.
    if (r < 0) return r == -E_TYPE ? seterr(E_TYPE, "Mask") : r;
  }
  if (st->name[0] == '\0' && st->abbr[0] == '\0') return seterr(E_SYNTAX, "Mask");
  return 0;
}

// Sets the bits of every field on lines lo..hi (a block field with its
// block variable and every column).
void lines_bits(int page, int lo, int hi, std::vector<uint8_t>* bits) {
  ScreenPage* p = pg_at(page);
  for (int k = 0; k < p->nfields; ++k) {
    const PageField& f = p->fields[k];
    if (f.line < lo || f.line > hi) continue;
    PageBlock* b = fld_block(p, &f);
    // A field inside a block selects every occurrence of its variable (-1) and then every column
    // variable in full; a plain field selects only its own occurrence.
    sel_set(bits, f.pv, b != nullptr ? -1 : f.occ);
    for (int c = 0; b != nullptr && c < b->ncols; ++c) sel_set(bits, b->cols[c].pv, -1);
  }
}

// The bits of variable number v (1-based), occurrence occ or (-1) all;
// a block variable brings its columns.
void var_bits(int page, int v, int occ, std::vector<uint8_t>* bits) {
  PageVar* pv = var_entry(page, v);
  if (pv == nullptr) return;
  // A nonzero fld_num on the variable's name means the variable is a block variable; bn is the
  // 1-based block index.
  const int bn = fld_num(page, pv->name);
  if (bn != 0) {
    PageBlock* b = &pg_at(page)->blocks[bn - 1];
    // The block variable itself is always selected in full; only its columns are limited to occ.
    sel_set(bits, pv, -1);
    for (int c = 0; c < b->ncols; ++c) sel_set(bits, b->cols[c].pv, occ);
    return;
  }
  sel_set(bits, pv, occ);
}

// One item of a field list: its bits, and for Effzo the reset.
int list_item(CodeUnit* u, int n, int page, std::vector<uint8_t>* bits, bool reset) {
  const ExprNode* e = gtep(u, n);
  // A line entry: with first and second set, they give lo and hi; otherwise oper gives a single
  // line, used as both ends.
  if (e->code == ND_INT) {
    const int lo = e->first != 0 ? gtint(u, e->first) : gtint(u, e->oper);
    const int hi = e->second != 0 ? gtint(u, e->second) : lo;
    lines_bits(page, lo, hi, bits);
    return reset ? raz_lines(page, lo, hi) : 0;
  }
  if (e->code == ND_IDENT) {
    // Two names select the variable numbers va..vb inclusive, in the page's variable order; Effzo
    // resets that same range.
    if (e->first != 0 && e->second != 0) {
      const char* a = scr_name(u, e->first);
      const char* b = scr_name(u, e->second);
      const int va = var_num(page, a), vb = var_num(page, b);
      if (va == 0) return seterr(E_NOVAR, a);
      if (vb == 0) return seterr(E_NOVAR, b);
      for (int v = va; v <= vb; ++v) var_bits(page, v, -1, bits);
      return reset ? raz_range(page, va, vb, -1) : 0;
    }
    const char* name = scr_name(u, e->oper);
    const int v = var_num(page, name);
    if (v == 0) return seterr(E_NOVAR, name);
    int occ = -1;
    // The index is made zero-based by subtracting the variable's lower bound: lower 1 and index 3
    // give occurrence 2, which must lie within 0..dim-1.
    if (e->vtype != 0) {
      int32_t ix = 0;
      int r = calint(u, e->vtype, &ix);
      if (r < 0) return r;
      PageVar* pv = var_entry(page, v);
      occ = ix - (pv->var != nullptr ? pv->var->lower : 0);
      if (occ < 0 || occ >= pv->dim) return seterr(E_INDEX, name);
    }
    var_bits(page, v, occ, bits);
    return reset ? raz_range(page, v, v, occ) : 0;
  }
  // A text read as a field reference.
  ScrFieldRef ref;
  // Any other node is evaluated as a text and parsed as a field reference.
  int r = item_fldref(u, n, &ref);
  if (r < 0) return r;
  // A reference with no name stands for one whole line.
  if (ref.name[0] == '\0') {
    lines_bits(page, ref.line, ref.line, bits);
    return reset ? raz_lines(page, ref.line, ref.line) : 0;
  }
  // An abbreviation that names a different page makes the variable unknown on this page.
  if (ref.abbr[0] != '\0' && std::strcmp(ref.abbr, pg_at(page)->abbr) != 0)
    return seterr(E_NOVAR, ref.name);
  const int v = var_num(page, ref.name);
  if (v == 0) return seterr(E_NOVAR, ref.name);
  var_bits(page, v, ref.index, bits);
  return reset ? raz_range(page, v, v, ref.index) : 0;
}

}  // namespace

// Evaluates node n, or the operand of a subexpression node, as text into a 256-byte buffer and
// parses that text with scr_fldref into ref.
int item_fldref(CodeUnit* u, int n, ScrFieldRef* ref) {
  const ExprNode* e = gtep(u, n);
  char text[256];
  int r = calstr(text, sizeof text, u, e->code == ND_SUBEXP ? e->oper : n);
  return r < 0 ? r : scr_fldref(text, ref);
}

// Returns the page of a class reference, or the first default page of kind M when clref is 0;
// errors are reported under `who`.
int stmt_page(CodeUnit* u, int clref, const char* who) {
  if (clref == 0) {
    int p = dft_first(kKindM);
    return p > 0 && pg_get(p) != 0 ? p : seterr(E_INVALID, who);
  }
  const char* name = "";
  int kind = inf_clref(u, clref, &name);
  if (kind < 0) return kind;
  int p = 0;
  if (kind == kKindM) {
    // Only a reference of kind M is looked up as an instance; a negative result is an error and
    // ends the lookup.
    p = fnd_inst(kKindM, name, kKindM);
    if (p < 0) return p;
  }
  // When the instance lookup finds nothing usable, or for any other kind, the page is looked up by
  // the name's abbreviation.
  if (p <= 0 || pg_get(p) == 0) {
    char abbr[kAbbrLen + 1];
    pg_abbr(abbr, name);
    p = pg_byabbr(abbr);
  }
  return p > 0 ? p : seterr(E_INVALID, who);
}

// Mask passes 1 and Close passes 0 as the plain key; the Local variant replaces it with the call
// level plus one.
int stmt_key(const InstrRec& ins, int plain) { return ins.variant == kLocal ? call_lvl() + 1 : plain; }

int mask_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  int count = 0;
  // The first pass only counts the entries, so a list longer than kPages fails before anything is
  // staged or released.
  for (int n = ins.op1; n != 0; n = gtep(u, n)->next)
    if (++count > kPages) return seterr(E_NOPAGE, "Mask");
  std::vector<PageStage> list(static_cast<size_t>(count));
  int k = 0;
  for (int n = ins.op1; n != 0; n = gtep(u, n)->next) {
    int r = stage_entry(u, n, &list[static_cast<size_t>(k++)]);
    if (r < 0) return r;
  }
  // Without the Local variant every loaded page is released first; with it, the new pages are
  // added to those already loaded.
  if (ins.variant != kLocal) {
    int r = pg_rel(0, 0, 0);
    if (r < 0) return r;
  }
  // pg_load fills each staging record's page number, which the locking loop then reads.
  int r = pg_load(list.data(), count);
  if (r < 0) return r;
  const int key = stmt_key(ins, 1);
  // The list gets one extra slot left at 0, the same form Close passes as its empty default list.
  std::vector<uint16_t> pages(static_cast<size_t>(count) + 1, 0);
  for (k = 0; k < count; ++k) {
    r = pg_lck(list[static_cast<size_t>(k)].page, key);
    if (r < 0) return r;
    pages[static_cast<size_t>(k)] = static_cast<uint16_t>(list[static_cast<size_t>(k)].page);
  }
  st_dftl(kKindM, pages.data());
  symgen_inc();
  return ins.next;
}

int zone_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  const int page = stmt_page(u, ins.op1, "fnsap_i");
  if (page < 0) return page;
  ScreenPage* p = pg_at(page);
  // A page with no fields or no box makes the statement do nothing.
  if (p->nfields == 0 || p->box == 0) return ins.next;
  int mode = 0;
  // Saizo and any other opcode run the box with mode 0.
  switch (ins.opcode) {
    case ST_AFFZO: mode = kPassDisplay; break;
    case ST_EFFZO: mode = kPassClear; break;
    case ST_DSPZO: mode = kPassNoEvents; break;
    default: mode = 0; break;
  }
  const int box = p->box;
  int restrict_page = 0;
  // For Saizo, op3 names a page that box_run is restricted to.
  if (ins.opcode == ST_SAIZO && ins.op3 != 0) {
    restrict_page = stmt_page(u, ins.op3, "fnsap_i");
    if (restrict_page < 0) return restrict_page;
  }
  BoxBits bits;
  // The box's first page has index 0; any other page takes its index within the box.
  const int index = page == box_page(box, 0) ? 0 : box_pageidx(box, page);
  // Bits are filled for every page of the box, but only this page's vector is changed below.
  box_bits(box, &bits, index, false);
  std::vector<uint8_t>& mine = bits.bits[index];
  const bool reset = ins.opcode == ST_EFFZO;
  if (ins.op2 != 0) {
    for (int n = ins.op2; n != 0; n = gtep(u, n)->next) {
      int r = list_item(u, n, page, &mine, reset);
      if (r < 0) return r;
    }
  } else {
    // Without a list, every bit of the page is set; display statements mark the page complete,
    // while Effzo clears that mark and resets all its variables.
    mine.assign(mine.size(), 0xff);
    if (ins.opcode == ST_AFFZO || ins.opcode == ST_DSPZO) p->complete = 1;
    if (reset) {
      p->complete = 0;
      int r = raz_range(page, 1, p->nvars, -1);
      if (r < 0) return r;
    }
  }
  ScreenVars& sv = scr_sv();
  // The line and index screen variables are saved so the run cannot change them, except for Saizo
  // restricted to a page, which keeps the values the run leaves.
  const int16_t nolign = sv.nolign, indice = sv.indice;
  int r = box_run(box, mode, &bits, restrict_page);
  if (!(ins.opcode == ST_SAIZO && restrict_page != 0)) {
    sv.nolign = nolign;
    sv.indice = indice;
  }
  return r < 0 ? r : ins.next;
}

int close_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  const int key = stmt_key(ins, 0);
  const int what = ins.op1;
  if (what == ST_FILE) {
    // Without a list, every file is released and the default file list is emptied.
    if (ins.op2 == 0) {
      int r = lib_fils(0, 1, key, -1);
      if (r < 0) return r;
      const uint16_t none[1] = {0};
      st_dftl(kKindF, none);
      symgen_inc();
      return ins.next;
    }
    for (int n = ins.op2; n != 0; n = gtep(u, n)->next) {
      const char* name = "";
      int kind = inf_clref(u, gtep(u, n)->code, &name);
      if (kind < 0) return kind;
      // Kind 0 is accepted as well as the file kind.
      if (kind != 0 && kind != kKindF) return seterr(E_NOTFOUND, name);
      char abbr[kAbbrLen + 1];
      // The file's abbreviation is the first four characters of its name, whereas pages use
      // pg_abbr.
      std::snprintf(abbr, sizeof abbr, "%.4s", name);
      const int slot = fnd_abr(abbr);
      if (slot <= 0) return seterr(E_NOTFOUND, name);
      int r = lib_fils(slot, 1, key, -1);
      if (r < 0) return r;
      rmv_dftl(kKindF, slot);
    }
    symgen_inc();
    return ins.next;
  }
  if (what == ST_MASK) {
    if (ins.op2 == 0) {
      int r = pg_rel(0, 1, key);
      if (r < 0) return r;
      const uint16_t none[1] = {0};
      st_dftl(kKindM, none);
      symgen_inc();
      return ins.next;
    }
    for (int n = ins.op2; n != 0; n = gtep(u, n)->next) {
      const char* name = "";
      int kind = inf_clref(u, gtep(u, n)->code, &name);
      if (kind < 0) return kind;
      // Kind 0 is accepted as well as the page kind.
      if (kind != 0 && kind != kKindM) return seterr(E_FREEPAGE, name);
      char abbr[kAbbrLen + 1];
      pg_abbr(abbr, name);
      const int page = pg_byabbr(abbr);
      if (page <= 0) return seterr(E_FREEPAGE, name);
      int r = pg_rel(page, 1, key);
      if (r < 0) return r;
      rmv_dftl(kKindM, page);
    }
    symgen_inc();
    return ins.next;
  }
  // Every other target must be a box or button kind; anything else is invalid.
  switch (what) {
    case ST_DLGBOX: case ST_INPBOX: case ST_DBGBOX: case ST_MESBOX: case ST_ERRBOX:
    case ST_WRNBOX: case ST_QSTBOX: case ST_SELBOX: case ST_INFBOX: case ST_ENDBOX:
    case ST_BUTTON:
      break;
    default:
      return seterr(E_INVALID, "close_i");
  }
  if (ins.op2 == 0) {
    // Every box the statements opened (of that level key with Local); the
    // session's own first box (level 0) stays.
    for (int s = 1; s <= kBoxes; ++s) {
      const BoxSlot* b = box_at(s);
      // Empty slots and level-0 boxes are skipped; with a nonzero key, only boxes of that level
      // are closed.
      if (b->code == 0 || b->level == 0 || (key != 0 && b->level != key)) continue;
      int r = box_close(what, b->code, 0);
      if (r < 0) return r;
    }
    return ins.next;
  }
  for (int n = ins.op2; n != 0; n = gtep(u, n)->next) {
    const char* name = "";
    int kind = inf_clref(u, gtep(u, n)->code, &name);
    if (kind < 0) return kind;
    // Boxes are named by a plain name; a class reference is rejected.
    if (kind != 0) return seterr(E_NOCLASS, name);
    const int code = box_find(name);
    if (code < 0) return code;
    // A named box is closed with the key, while closing all passes 0 because the level was already
    // filtered above.
    int r = box_close(what, code, key);
    if (r < 0) return r;
  }
  return ins.next;
}

}  // namespace tmr
