// loc_formula.cpp - the formulas attached to a table of an in-process
// driver: the test of the current record and the attach and detach
// operations.
#include "core/mem/error.h"
#include "core/tables/tables.h"
#include "data/local_tables/local_tables.h"
#include "lang/eval/eval.h"

namespace tmr {

int loc_pass(FsrTable* t, int link) {
  for (int i = 1; i <= kFsrFormulas; i++) {
    const FsrFormula& f = t->frm[i];
    if (f.unit == nullptr || f.cond == 0 || f.link != link) continue;
    EvalTemp v;
    int r = fsr_eval(&v.v, f.unit, f.cond);
    if (r < 0) return r;
    if (v.v.type != VT_INT || v.v.integer == 0) return 0;
  }
  return 1;
}

void loc_formula_ops(DrvFn*) {}

}  // namespace tmr
