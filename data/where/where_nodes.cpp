// where_nodes.cpp - the runtime's evaluators of the key comparison (335)
// and of the field reference (336), for conditions and key expressions
// evaluated by the program itself.
#include <cstring>

#include "core/mem/mem.h"
#include "data/table_slots/table_slots.h"
#include "data/where/where.h"
#include "data/where/where_internal.h"
#include "lang/eval/eval.h"
#include "lang/vars/vars.h"

namespace tmr {

// Takes the first open slot whose table handle equals the node's low operand byte and that is not
// a Link slot. It then loads a value of type vtype and size `second` from that slot's record
// buffer at offset `first`. The bound is checked in 64 bits so that offset plus size cannot wrap.
int fld_nd(TypedValue* v, CodeUnit*, const ExprNode* n) {
  const ExprNode self = *n;
  int h = self.oper & 0xff;
  for (int s = 1; s <= kSlots; ++s) {
    if (fil_zon(s) == 0) continue;
    FilDesc* d = gt_fil(s);
    if (d == nullptr || d->lnkno != 0 || (gt_filnum(s) & 0xff) != h) continue;
    int size = valsiz(self.vtype, self.second);
    if (d->recbuf == nullptr || size <= 0 || int64_t{self.first} + size > d->reclen)
      return seterr(E_INVALID, "fld_nd");
    int r = ld_val(v, d->recbuf + self.first, self.vtype, self.second, 0,
                   static_cast<size_t>(d->reclen - self.first));
    return r < 0 ? r : 0;
  }
  return seterr(E_INVALID, "fld_nd");
}

// Works on the default slot of kind F. It builds a key value from the node's expressions, or from
// the current record when there are none, and compares it with the current key. The integer result
// is 1 when the operator holds and 0 otherwise.
int kcmp_nd(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode self = *n;
  int slot = cur_dft(kKindF);
  if (slot < 0) return slot;
  FilDesc* d = gt_fil(slot);
  if (d == nullptr) return -err_last();
  int key = d->currind;
  int32_t parts = 0;
  const ExprNode* kp = whr_node(u, self.second);
  if (kp != nullptr && kp->oper != 0) {
    const char* name = whr_ide(u, kp->oper);
    key = whr_keyof(d, name);
    if (key == 0) return seterr(E_NOKEY, name);
  }
  if (kp != nullptr && kp->second != 0) {
    int r = calint(u, kp->second, &parts);
    if (r < 0) return r;
  }
  if (key < 1) return seterr(E_NOKEY, d->abbr);
  uint8_t kv[kKeyValSize] = {};
  int r = self.first != 0 ? ev_keyval(slot, key, parts, kv, u, self.first)
                          : gt_keyval(slot, key, parts, kv);
  if (r < 0) return r;
  int c = cmp_curkey(slot, key, parts, kv);
  // Values below -1 are errors, and -1, 0 and 1 order the two keys.
  if (c < -1) return c;
  int yes = 0;
  switch (self.oper) {
    case ND_GT: yes = c > 0; break;
    case ND_GE: yes = c >= 0; break;
    case ND_LT: yes = c < 0; break;
    case ND_LE: yes = c <= 0; break;
    case ND_EQ: yes = c == 0; break;
    // Any other operator gives 0 rather than an error.
    default: yes = 0; break;
  }
  val_setint(v, yes);
  return 0;
}

int whr_nodes_reg() {
  // Stops at the first failure, so the field evaluator is not registered if the key comparison
  // cannot be.
  int r = node_set(node_active(), ND_KEYCMP, kcmp_nd);
  return r < 0 ? r : node_set(node_active(), ND_FIELD, fld_nd);
}

}  // namespace tmr
