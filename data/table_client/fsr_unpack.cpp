// fsr_unpack.cpp - the packed selection image of a read answer: with a
// column selection active, the server sends, in place of a record image,
// the stored forms of the selected fields of one table one after the
// other, in the order of the selection list.
//
//   image:  | field 1 (its stored size) | field 2 | ... |
//             each a selection node 336 of this table's server handle:
//             oper = handle, first = offset in the record, second = size
//             code, vtype = storage type
//
// NOTES
// - The image length of a table is counted from the selection list itself
//   (the stored size of each of its nodes), so that the bytes read off the
//   stream are exactly what the server packed.
#include <cstdint>
#include <cstring>

#include "core/mem/mem.h"
#include "core/values/values.h"
#include "data/table_client/table_client.h"
#include "data/table_slots/table_slots.h"
#include "lang/eval/eval.h"

namespace tmr {

namespace {

// The node of the selection unit, or null when outside it.
const ExprNode* sel_node(const CodeUnit* u, int node) {
  if (u == nullptr || node < 1 || node > u->exp.count || u->exp.buf == nullptr) return nullptr;
  return gtep(u, node);
}

// Walks the selection list from head; calls f(node) for each field node of
// server handle h. Returns 0, the first negative result of f, or error 26
// "sb2cb" for a chain that leaves the unit or loops.
template <typename F>
int each_field(const CodeUnit* u, int head, int h, F f) {
  int steps = 0;
  for (int node = head; node != 0;) {
    const ExprNode* n = sel_node(u, node);
    if (n == nullptr || ++steps > u->exp.count) return seterr(E_INVALID, "sb2cb");
    if (n->code == ND_FIELD && (n->oper & 0xff) == h) {
      int r = f(*n);
      if (r < 0) return r;
    }
    node = n->next;
  }
  return 0;
}

}  // namespace

int sel_imglen(int slot, const CodeUnit* u, int head) {
  int h = gt_filnum(slot) & 0xff;
  int64_t total = 0;
  int r = each_field(u, head, h, [&](const ExprNode& n) {
    int size = valsiz(n.vtype, n.second);
    total += size;
    if (size <= 0 || total > INT32_MAX) return seterr(E_INVALID, "sb2cb");
    return 0;
  });
  return r < 0 ? r : static_cast<int>(total);
}

int sb2cb(int slot, const CodeUnit* u, int head, const uint8_t* img, int32_t len) {
  FilDesc* d = gt_fil(slot);
  if (d == nullptr || d->recbuf == nullptr) return seterr(E_INVALID, "sb2cb");
  int h = gt_filnum(slot) & 0xff;
  int32_t pos = 0;
  TypedValue v{};
  int r = each_field(u, head, h, [&](const ExprNode& n) {
    int size = valsiz(n.vtype, n.second);
    if (size <= 0 || size > len - pos || n.first + static_cast<int64_t>(size) > d->reclen)
      return seterr(E_BADANSWER, "sb2cb");
    int e = ld_val(&v, img + pos, n.vtype, n.second, 0, static_cast<size_t>(size));
    if (e >= 0) e = st_val(d->recbuf + n.first, n.vtype, n.second, &v, 0);
    pos += size;
    return e;
  });
  tmp_free(&v);
  return r;
}

}  // namespace tmr
