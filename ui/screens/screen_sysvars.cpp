// screen_sysvars.cpp - the screen system variables, ini_msk and ini_calc.
//
// The variables live in one process-wide record (ScreenVars): the 16-bit
// ones in machine order behind the language's 16-bit accessors, the texts
// as plain storage (zero-filled fields of 12 or 255 bytes with one more
// byte that stays 0). They are registered in every session, background
// ones included, so that a process may read and write them without a
// client (Sorta's keys read indice, for one).
#include <cstring>

#include "lang/debug/debug.h"
#include "lang/exec/exec.h"
#include "ui/screens/screens.h"
#include "ui/screens/screens_internal.h"

namespace tmr {
namespace {

ScreenVars g_sv;
TextBuf g_binbuf;   // copy of the last binary value entered (key loop)
TextBuf g_longbuf;  // staging of long field values sent to the client

struct Decl {
  int number;
  void* addr;
  int type;
  int sizecode;
  VarAccessor acc;
};

int declare(const Decl* d, int n) {
  for (int i = 0; i < n; ++i) {
    int r = dcl_varsys(d[i].number, d[i].addr, d[i].type, d[i].sizecode, 1, d[i].acc);
    if (r < 0) return r;
  }
  return 0;
}

void set_text(char* field, int size, const char* text) {
  std::memset(field, 0, size);
  std::strncpy(field, text, size - 1);
}

// The array statements' block walk: a column of a block brings in every
// column of its block (1); any other variable is taken alone (0).
int blk_columns(VarDesc* d, int (*add)(VarDesc* d)) {
  if (d == nullptr || d->acc != scr_acc) return 0;
  const int page = pg_bykey(d->cls);
  ScreenPage* p = pg_at(page);
  if (p == nullptr || pg_get(page) == 0) return 0;
  for (int b = 0; b < p->nblocks; ++b) {
    const PageBlock& blk = p->blocks[b];
    if (col_num(&blk, d->name) == 0) continue;
    for (int c = 0; c < blk.ncols; ++c) {
      int r = add(blk.cols[c].pv->var);
      if (r < 0) return r;
    }
    return 1;
  }
  return 0;
}

// The two buffers are made at their first use (a session that never
// enters a binary value or sends a long field keeps no block for them), and
// again when their zone has gone; a buffer that could not be made has no
// text, with the memory error recorded, and is tried again at the next use.
TextBuf* made(TextBuf* b) {
  if (b->text == nullptr || tmg_index(b->zone) == 0) varinit(0, b, 4096);
  return b;
}

}  // namespace

ScreenVars& scr_sv() { return g_sv; }

TextBuf* scr_binbuf() { return made(&g_binbuf); }
TextBuf* scr_longbuf() { return made(&g_longbuf); }

int ini_msk() {
  static const Decl kVars[] = {
      {15, &g_sv.tmrlig, VT_SHORT, 0, acc_i16},     {66, &g_sv.tmrmxl, VT_SHORT, 0, acc_i16},
      {83, &g_sv.tmrgtb, VT_SHORT, 0, acc_ro16},    {38, &g_sv.indice, VT_SHORT, 0, acc_i16},
      {64, &g_sv.mkstat, VT_SHORT, 0, acc_i16},     {57, &g_sv.nolign, VT_SHORT, 0, acc_i16},
      {80, &g_sv.nolign1, VT_SHORT, 0, acc_i16},    {63, g_sv.zoncou, VT_TEXT8, 12, nullptr},
      {67, g_sv.zonsor, VT_TEXT8, 12, nullptr},     {65, g_sv.zonsui, VT_TEXT8, 255, nullptr},
      {84, g_sv.currbox, VT_TEXT8, 12, nullptr},
  };
  int r = declare(kVars, sizeof kVars / sizeof kVars[0]);
  if (r < 0) return r;
  // The declarations cleared the storage: the initial values come after.
  g_sv.tmrlig = 32;
  g_sv.tmrmxl = 9999;
  g_sv.tmrgtb = g_sv.indice = g_sv.mkstat = g_sv.nolign = g_sv.nolign1 = 0;
  std::memset(g_sv.zoncou, 0, sizeof g_sv.zoncou);
  std::memset(g_sv.zonsor, 0, sizeof g_sv.zonsor);
  std::memset(g_sv.zonsui, 0, sizeof g_sv.zonsui);
  std::memset(g_sv.currbox, 0, sizeof g_sv.currbox);
  key_reset();
  set_fld_acc(scr_acc);
  set_arr_block(blk_columns);
  set_arr_change([](VarDesc* d, int index) {
    if (zon_chg(d, index) < 0) raz_err();
  });
  win_set_state_hook([](int w, int mode) { box_setstate(w, mode); });
  return 0;
}

int ini_calc() {
  static const Decl kVars[] = {
      {22, g_sv.tmrkpg, VT_TEXT8, 255, nullptr},
      {23, g_sv.tmrksp, VT_TEXT8, 255, nullptr},
  };
  int r = declare(kVars, 2);
  if (r < 0) return r;
  set_text(g_sv.tmrkpg, sizeof g_sv.tmrkpg, "!calculette");
  set_text(g_sv.tmrksp, sizeof g_sv.tmrksp, "CALCULETTE");
  return 0;
}

void scr_sv_set(char* field, int size, const char* text) { set_text(field, size, text); }

}  // namespace tmr
