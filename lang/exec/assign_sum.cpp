// assign_sum.cpp - the short way of the commonest assignment: a whole
// Integer or Decimal variable given its own value plus or minus an Integer
// or Decimal variable or constant (NAME = NAME + e, NAME = NAME - e,
// NAME += e, NAME -= e), the way totals and counters are kept.
//
// The sum is made from the variable's field and written back to it: no
// temporaries, no pass through the evaluator's dispatch and the variable
// loads and stores. It gives what the general way gives: the same
// arithmetic routines on the same operands, the range check that computed
// values pass, the same stored bytes.
//
// NOTES
// - Whatever could make the two ways differ leaves the field untouched and
//   lets the general way decide (it records the error itself): an indexed
//   or unresolved reference, a variable served by an accessor, a node table
//   other than the runtime's own for the nodes involved, an operand of
//   another type, a stored decimal the general load would reject, an
//   arithmetic error, a result the range check would change or refuse, an
//   Integer target given a Decimal or a sum beyond 32 bits.
// - The operands have no side effects (variables and constants), so that
//   reading the target before or after the operand makes no difference.
#include <cstring>

#include "core/mem/mem.h"
#include "core/values/values.h"
#include "lang/eval/eval.h"
#include "lang/exec/assign.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

// An operand: an integer, or a decimal when `dec`.
struct Operand {
  bool dec;
  int32_t n;
  Decimal d;
};

const ExprNode* node_in(const CodeUnit* u, int i) {
  return i >= 1 && i <= u->exp.count ? gtep(u, i) : nullptr;
}

// A node of a whole variable (no index).
bool whole_node(const ExprNode* n) { return n != nullptr && n->code == ND_VAR && n->first == 0; }

// The value of an Integer or raw Decimal field (what ld_var gives).
bool load_field(const VarDesc* d, const uint8_t* p, Operand* o) {
  if (d->type == VT_INT) {
    o->dec = false;
    o->n = static_cast<int32_t>(wire_get32u(p));
    return true;
  }
  if (d->type == VT_DECIMAL && d->sizecode == 0) {
    o->dec = true;
    return rawdcb(p, &o->d) >= 0;
  }
  return false;
}

// The operand node's value when it is a variable or a constant of the
// two number types.
bool load_operand(const CodeUnit* u, const ExprNode* n, Operand* o) {
  const NodeTable& t = *g_node_active;
  if (n->code == ND_INT) {
    if (t.fn[ND_INT] != loadint || u->ints.buf == nullptr || n->oper < 1 ||
        n->oper > u->ints.count) {
      return false;
    }
    o->dec = false;
    o->n = gtint(u, n->oper);
    return true;
  }
  if (n->code == ND_DCB) {
    if (t.fn[ND_DCB] != loaddcb || u->dcb.buf == nullptr || n->oper < 1 ||
        n->oper > u->dcb.count) {
      return false;
    }
    o->dec = true;
    o->d = *static_cast<const Decimal*>(gc_item(&u->dcb, n->oper));
    return true;
  }
  if (!whole_node(n) || t.fn[ND_VAR] != ld_vref) return false;
  const VarDesc* d = vref_hit(u, n->oper);
  if (d == nullptr) return false;
  const uint8_t* p = var_field(d);
  return p != nullptr && load_field(d, p, o);
}

// cur + e (sub: cur - e) into cur as val_add / val_sub make it, for a
// decimal cur; false on an error.
bool add_decimal(Operand* cur, const Operand& e, bool sub) {
  int mode = sub ? 1 : 0;
  int r = e.dec ? dcbadd(&cur->d, &cur->d, &e.d, mode) : dcbaddl(&cur->d, &cur->d, e.n, mode);
  return r >= 0;
}

// The range check of a computed value would leave the decimal unchanged.
bool checked_as_is(const Decimal& d) {
  return d.count == 0 || (d.exponent <= kCheckExpMax && d.exponent >= kCheckExpMin);
}

}  // namespace

int assign_sum(CodeUnit* u, const InstrRec& ins) {
  // The shape first, from the node codes alone.
  if (u->exp.buf == nullptr) return 0;
  const ExprNode* target = node_in(u, ins.op1);
  if (!whole_node(target)) return 0;
  const ExprNode* left = nullptr;
  const ExprNode* operand;
  bool sub;
  if (ins.variant == 0) {
    // NAME = NAME + e: the sum's left operand is the target itself.
    const ExprNode* sum = node_in(u, ins.op2);
    if (sum == nullptr || (sum->code != ND_ADD && sum->code != ND_SUB)) return 0;
    sub = sum->code == ND_SUB;
    left = node_in(u, sum->first);
    operand = node_in(u, sum->second);
    if (!whole_node(left) || operand == nullptr) return 0;
    if (g_node_active->fn[sum->code] != (sub ? sub_op : add_op)) return 0;
  } else if (ins.variant == '+' || ins.variant == '-') {
    sub = ins.variant == '-';
    operand = node_in(u, ins.op2);
    if (operand == nullptr) return 0;
  } else {
    return 0;
  }
  int code = operand->code;
  if (code != ND_INT && code != ND_DCB && !whole_node(operand)) return 0;
  if (g_node_active->fn[ND_VAR] != ld_vref || g_eval_depth >= kEvalDepthMax - 2) return 0;
  VarDesc* d = vref_hit(u, target->oper);
  if (d == nullptr || (left != nullptr && vref_hit(u, left->oper) != d)) return 0;
  uint8_t* p = var_field(d);
  if (p == nullptr) return 0;
  Operand e;
  if (!load_operand(u, operand, &e)) return 0;
  // NAME += e passes e alone through the range check, NAME = NAME + e the
  // sum.
  if (ins.variant != 0 && e.dec && !checked_as_is(e.d)) return 0;
  bool checked = ins.variant == 0;
  if (!e.dec && d->type == VT_DECIMAL && d->sizecode == 0 &&
      dcbrawaddl(p, e.n, sub ? 1 : 0, checked ? kCheckExpMin : kDecExpMin,
                 checked ? kCheckExpMax : kDecExpMax) != 0) {
    return 1;  // a total grown by an integer, digit by digit on its field
  }
  Operand cur;
  if (!load_field(d, p, &cur)) return 0;
  if (!cur.dec) {
    if (e.dec) return 0;
    int64_t s = sub ? int64_t{cur.n} - e.n : int64_t{cur.n} + e.n;
    if (s < INT32_MIN || s > INT32_MAX) return 0;
    wire_put32(p, static_cast<uint32_t>(static_cast<int32_t>(s)));
    return 1;
  }
  if (!add_decimal(&cur, e, sub)) return 0;
  if (checked && !checked_as_is(cur.d)) return 0;
  dcbraw(&cur.d, p);
  return 1;
}

}  // namespace tmr
