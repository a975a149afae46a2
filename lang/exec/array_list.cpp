// array_list.cpp - the list of arrays an array statement works on, the
// guard that keeps array statements from nesting, and the screens room's
// hooks.
//
// NOTES
// The list is process-wide and used by one statement at a time; a
// statement started while another runs (from a Sorta key that calls a
// label) is refused with error 26, so the list is never emptied under a
// running statement.
#include <algorithm>
#include <vector>

#include "core/mem/mem.h"
#include "lang/exec/array_stmt.h"
#include "lang/exec/array_stmt_internal.h"
#include "lang/eval/eval.h"
#include "lang/vars/vars.h"

namespace tmr {
namespace {

std::vector<VarDesc*> arr_descs;
ArrBlockFn block_fn = nullptr;
ArrChangeFn change_fn = nullptr;
bool busy = false;

}  // namespace

void set_arr_block(ArrBlockFn fn) { block_fn = fn; }
void set_arr_change(ArrChangeFn fn) { change_fn = fn; }

void arr_changed(VarDesc* d, int index) {
  if (change_fn != nullptr) change_fn(d, index);
}

int arr_add(VarDesc* d) {
  if (std::find(arr_descs.begin(), arr_descs.end(), d) == arr_descs.end()) arr_descs.push_back(d);
  return 0;
}

const std::vector<VarDesc*>& arr_items() { return arr_descs; }

int arr_list(CodeUnit* u, int first) {
  arr_descs.clear();
  for (int node = first, steps = 0; node != 0; ++steps) {
    if (steps > u->exp.count || !is_ref(u, node)) return seterr(E_INVALID, "arr_list");
    const int next = gtep(u, node)->next;  // (read before the indexes are evaluated)
    int16_t idx[kVarMaxDims];
    VarDesc* d;
    int r = ev_vdesc(u, node, 0, &d, idx);
    if (r < 0) return r;
    if (d->ndims > 1) return seterr(E_NINDEX, sysv_name(d));
    r = block_fn != nullptr ? block_fn(d, arr_add) : 0;
    if (r < 0) return r;
    if (r == 0) arr_add(d);
    node = next;
  }
  return 0;
}

ArrGuard::ArrGuard() : refused(busy) { busy = true; }
ArrGuard::~ArrGuard() {
  if (!refused) {
    busy = false;
    arr_descs.clear();
    arr_descs.shrink_to_fit();
  }
}

}  // namespace tmr
