// loc_formula.cpp - the formulas attached to a table of an in-process
// driver: the test of the current record and the attach and detach
// operations, over the server-side formula slots.
#include "core/mem/mem.h"
#include "core/tables/tables.h"
#include "data/local_tables/local_tables.h"
#include "data/server_formula/server_formula.h"

namespace tmr {

namespace {

int loc_att(int h, CodeUnit* u, int root, int link) {
  FsrTable* t = tbl_ptr(h);
  if (t == nullptr) return seterr(E_NOTFOUND, "tbl_ok");
  return fsratt(t, u, root, link);
}

int loc_det(int h, int n) {
  FsrTable* t = tbl_ptr(h);
  if (t == nullptr) return seterr(E_NOTFOUND, "tbl_ok");
  return fsrdet(t, n);
}

}  // namespace

int loc_pass(FsrTable* t, int link) { return fsrtst(t, link); }

void loc_formula_ops(DrvFn* ops) {
  drv_put<DRV_FRMATT>(ops, loc_att);
  drv_put<DRV_FRMDET>(ops, loc_det);
}

}  // namespace tmr
