// formula_slots.cpp - the four formula slots of a server table: attach,
// detach and the test of the current record against the formulas of a
// link.
//
// NOTES
// - A formula without condition (root 0) takes no slot and answers 0.
// - A slot's unit lives in the table's zone until detach or the table's
//   close.
#include <cstring>

#include "core/mem/mem.h"
#include "core/tables/tables.h"
#include "core/units/units.h"
#include "data/server_formula/server_formula.h"
#include "lang/eval/eval.h"

namespace tmr {

int woptan(const CodeUnit* u, int root, int) {
  if (u == nullptr || root < 1 || root > u->exp.count)
    return seterr(E_INVALID, "woptan");
  return root;
}

int fsratt(FsrTable* t, CodeUnit* u, int root, int link) {
  if (root == 0) {
    fre_unit(u);
    return 0;
  }
  if (link < 0 || link > kFsrLinked) {
    fre_unit(u);
    return seterr(E_INVALID, "fsratt");
  }
  int slot = 0;
  for (int s = 1; s <= kFsrFormulas && slot == 0; ++s)
    if (t->frm[s].unit == nullptr) slot = s;
  if (slot == 0) {
    fre_unit(u);
    return seterr(E_NOMEM, "fsratt");
  }
  int r = fsr_unit_chk(u);
  if (r >= 0) r = woptan(u, root, link);
  if (r < 0) {
    fre_unit(u);
    return r;
  }
  t->frm[slot] = FsrFormula{u, static_cast<uint16_t>(r),
                            static_cast<uint8_t>(link)};
  return slot;
}

int fsrdet(FsrTable* t, int n) {
  if (n < 1 || n > kFsrFormulas) return seterr(E_INVALID, "fsrdet");
  CodeUnit* u = t->frm[n].unit;
  t->frm[n] = FsrFormula{};
  return fre_unit(u);
}

int fsrtst(FsrTable* t, int link) {
  for (int s = 1; s <= kFsrFormulas; ++s) {
    const FsrFormula& f = t->frm[s];
    if (f.unit == nullptr || f.link != link || f.cond == 0) continue;
    EvalTemp v;
    int r = evafsr(&v.v, f.unit, f.cond);
    if (r < 0) return r;
    if (sgnval(&v.v) == 0) return 0;
  }
  return 1;
}

}  // namespace tmr
