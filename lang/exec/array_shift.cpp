// array_shift.cpp - Insa and Dela: opening or closing a gap of elements in
// several arrays at once.
//
// Insa moves the elements from a to c - k up by k and clears the k
// elements from a; Dela moves those from a + k to c down by k and clears
// the last k up to c. Elements beyond c are not touched.
//
// NOTES
// A count larger than the elements from a to c clears them all: the gap
// never reaches before a or past c.
#include <algorithm>

#include "core/mem/mem.h"
#include "lang/exec/array_stmt.h"
#include "lang/exec/array_stmt_internal.h"
#include "lang/eval/eval.h"
#include "lang/parse/parse.h"
#include "lang/vars/vars.h"

namespace tmr {
namespace {

int next_of(const CodeUnit* u, int node) {
  return node >= 1 && node <= u->exp.count ? gtep(u, node)->next : 0;
}

int shift_run(CodeUnit* u, const InstrRec& in) {
  const char* name = in.opcode == ST_INSA ? "Insa" : "Dela";
  int32_t a, k = 1, c = 0;
  int r = calint(u, in.op1, &a);
  if (r < 0) return r;
  int kn = next_of(u, in.op1);
  if (kn != 0) {
    r = calint(u, kn, &k);
    if (r < 0) return r;
    if (k <= 0) return seterr(E_BOUNDS, name);
  }
  int cn = kn != 0 ? next_of(u, kn) : 0;
  if (cn != 0 && (r = calint(u, cn, &c)) < 0) return r;
  // The arrays are found after the operands: a func of theirs may declare,
  // which moves the descriptors.
  r = arr_list(u, in.op2);
  if (r < 0) return r;
  if (arr_items().empty()) return 0;
  if (cn == 0) c = arr_items()[0]->lower + arr_items()[0]->dim - 1;
  for (VarDesc* d : arr_items()) {
    if (a < d->lower) return arr_index_err(E_INDEX, d, a);
    if (int64_t{c} >= int64_t{d->lower} + d->dim) return arr_index_err(E_INDEX, d, c);
  }
  if (a > c) return 0;
  int span = static_cast<int>(std::min<int64_t>(k, int64_t{c} - a + 1));
  for (VarDesc* d : arr_items()) {
    r = shvtab(d, a, in.opcode == ST_INSA ? span : -span, c);
    if (r < 0) return r;
  }
  return 0;
}

}  // namespace

int insdel_i(CodeUnit* u, int i) {
  const InstrRec in = *gtins(u, i);
  ArrGuard guard;
  if (guard.refused) return seterr(E_INVALID, in.opcode == ST_INSA ? "Insa" : "Dela");
  int r = shift_run(u, in);
  return r < 0 ? r : in.next;
}

}  // namespace tmr
