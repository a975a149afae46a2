// lock_exec.cpp - the statements Lock and Unlock over symbols and tables,
// and the registration of this folder's services.
//
// Lock passes over its items in order; a refusal ends the pass. While the
// wait count lasts the pass is repeated a second later; when it is used
// up, what this statement took is released again and fstat receives the
// refusal.
//
// NOTES
// - A refused Lock releases only the symbols and tables that the statement
//   itself took: a symbol this session held before the statement stays
//   held.
#include <cstring>

#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "data/common_areas/common_areas.h"
#include "data/common_areas/sym_locks_internal.h"
#include "data/table_client/table_client.h"
#include "data/table_slots/table_slots.h"
#include "lang/builtins/builtins.h"
#include "lang/eval/eval.h"
#include "lang/exec/exec.h"
#include "lang/parse/parse.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

constexpr int kItemsMax = 255;
constexpr int kWaitMs = 1000;

// A symbol item: its text and folder.
struct Symbol {
  char text[256];
  char folder[256];
};

bool is_symbol(const ExprNode* n) {
  return n->code == ND_STR || n->code == ND_SUBEXP || n->code == ND_IDENT;
}

int eval_symbol(CodeUnit* u, int node, Symbol* s) {
  const ExprNode* n = gtep(u, node);
  s->folder[0] = '\0';
  int r = calstr(s->text, sizeof s->text, u, node);
  if (r >= 0 && n->second != 0) r = calstr(s->folder, sizeof s->folder, u, n->second);
  return r;
}

int unlock_symbol(CodeUnit* u, int node) {
  Symbol s;
  int r = eval_symbol(u, node, &s);
  return r < 0 ? r : ad_unlk(s.text, 0, in_trans(), s.folder);
}

int unlock_table(int slot) {
  bool began = in_trans() == 0;
  if (began) {
    int r = fsrtrb();
    if (r < 0) return r;
  }
  int r = ulk_fil(slot);
  if (began) {
    int e = fsrcom();
    if (r >= 0 && e < 0) raz_err();
  }
  return r;
}

// One pass: 0 all taken, > 0 refused, or an error. taken[k] becomes 1 for
// the items this statement took itself.
int lock_pass(CodeUnit* u, int first, uint8_t* taken) {
  int k = 0;
  for (int node = first; node != 0; node = gtep(u, node)->next, ++k) {
    const ExprNode* n = gtep(u, node);
    int r;
    if (is_symbol(n)) {
      Symbol s;
      r = eval_symbol(u, node, &s);
      int fresh = 0;
      if (r >= 0) r = lck_take(s.text, 0, in_trans(), s.folder, &fresh);
      if (fresh != 0 && k < kItemsMax) taken[k] = 1;
    } else if (n->code == ND_CLASS) {
      int slot = ref_slot(u, n->first);
      r = slot < 0 ? slot : lck_fil(slot);
      if (r == 0 && k < kItemsMax) taken[k] = 1;
    } else {
      return seterr(E_SYNTAX, "lock_i");
    }
    if (r != 0) return r;
  }
  return 0;
}

// Releases what the statement took.
int release_taken(CodeUnit* u, int first, const uint8_t* taken) {
  int k = 0;
  for (int node = first; node != 0; node = gtep(u, node)->next, ++k) {
    if (k >= kItemsMax || taken[k] == 0) continue;
    const ExprNode* n = gtep(u, node);
    int r;
    if (is_symbol(n)) {
      r = unlock_symbol(u, node);
    } else {
      int slot = ref_slot(u, n->first);
      r = slot < 0 ? slot : unlock_table(slot);
    }
    if (r < 0) return r;
  }
  return 0;
}

int lan_source(int chapter, int number, char16_t* out, int room) {
  return lan_mesn(chapter, number, out, room);
}

}  // namespace

int lock_i(CodeUnit* u, int i) {
  const InstrRec* in = gtins(u, i);
  int32_t wait = 0;
  if (in->op2 != 0) {
    int r = calint(u, in->op2, &wait);
    if (r < 0) return r;
  }
  uint8_t taken[kItemsMax] = {};
  for (;;) {
    int r = lock_pass(u, in->op1, taken);
    if (r < 0) return r;
    if (r == 0) {
      sv_fstat = 0;
      return in->next;
    }
    if (wait == 0) {
      int e = release_taken(u, in->op1, taken);
      if (e < 0) return e;
      sv_fstat = static_cast<uint8_t>(r);
      return in->next;
    }
    --wait;
    sys_sleep_ms(kWaitMs);
  }
}

int unlock_i(CodeUnit* u, int i) {
  const InstrRec* in = gtins(u, i);
  for (int node = in->op1; node != 0; node = gtep(u, node)->next) {
    const ExprNode* n = gtep(u, node);
    int r;
    if (is_symbol(n)) {
      r = unlock_symbol(u, node);
    } else if (n->code == ND_CLASS) {
      int slot = ref_slot(u, n->first);
      r = slot < 0 ? slot : unlock_table(slot);
    } else {
      return seterr(E_INVALID, "unlock_i");
    }
    if (r < 0) return r;
  }
  return in->next;
}

int com_rooms() {
  int r = exec_reg(ST_LOCK, lock_i);
  if (r >= 0) r = exec_reg(ST_UNLOCK, unlock_i);
  if (r < 0) return r;
  set_lan_mes(lan_source);
  fsr_set_unlock(lck_rel);
  return 0;
}

}  // namespace tmr
