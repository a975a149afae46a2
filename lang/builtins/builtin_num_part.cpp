// builtin_num_part.cpp - integer parts, sign, magnitude, rounding and
// remainders: fix, int, sgn, abs, ar2, arr (roundf) and mod.
//
// NOTES
// - A double or Decimal part becomes an integer only when it lies within
//   -2147483647..2147483647 (strictly between for doubles, as the
//   language always did); outside it keeps its type.
// - The integer -2147483648 has no positive integer: abs gives the
//   Decimal 2147483648, and its remainder by -1 is 0.
// - A zero divisor leaves the dividend of mod unchanged in every type,
//   the double 0.0 included (the floating remainder gives no number).
#include <cmath>
#include <cstdint>

#include "core/mem/mem.h"
#include "core/sys/host/math_library.h"
#include "core/values/values.h"
#include "lang/builtins/builtin_frame.h"
#include "lang/builtins/builtin_num.h"

namespace tmr {

namespace {

constexpr double kIntLimit = 2147483647.0;
// A quotient of 10^30 or more (base-100 exponent 16) is not rounded.
constexpr int kRoundExpMax = 16;

bool is_number(const TypedValue* v) {
  return v->type == VT_INT || v->type == VT_DECIMAL || v->type == VT_DOUBLE;
}

// A double part: an integer when strictly within the integer range.
int set_part(TypedValue* v, double x) {
  if (x > -kIntLimit && x < kIntLimit) return val_setint(v, static_cast<int32_t>(x));
  return val_setdbl(v, x);
}

// A Decimal part: an integer when within -2147483647..2147483647.
int set_dcbpart(TypedValue* v, const Decimal* d) {
  if (dcbisl(d, 0) != 0) {
    int32_t i = 0;
    int r = dcblng(d, &i);
    if (r < 0) return r;
    return val_setint(v, i);
  }
  v->decimal = *d;
  v->type = VT_DECIMAL;
  return 0;
}

// Sets v to the Decimal d.
int part_set_dcb(TypedValue* v, const Decimal& d) {
  v->decimal = d;
  v->type = VT_DECIMAL;
  return 0;
}

}  // namespace

int fix_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode c = *n;
  int r = bi_eval(v, u, &c, 1);
  if (r < 0) return r;
  switch (v->type) {
    case VT_INT: return 0;
    case VT_DOUBLE: return set_part(v, std::trunc(v->real));
    case VT_DECIMAL: {
      Decimal d = v->decimal;
      dcbint(&d);
      return set_dcbpart(v, &d);
    }
    default: return bi_err(E_TYPE, &c);
  }
}

int int_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode c = *n;
  int r = bi_eval(v, u, &c, 1);
  if (r < 0) return r;
  switch (v->type) {
    case VT_INT: return 0;
    case VT_DOUBLE: return set_part(v, sys_math().floor(v->real));
    case VT_DECIMAL: {
      Decimal d = v->decimal;
      if (dcbint(&d) != 0 && dcbsgn(&v->decimal) < 0) {  // the floor
        r = dcbadd(&d, &d, &dcb_one, 1);
        if (r < 0) return r;
      }
      return set_dcbpart(v, &d);
    }
    default: return bi_err(E_TYPE, &c);
  }
}

int sgn_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode c = *n;
  int r = bi_eval(v, u, &c, 1);
  if (r < 0) return r;
  if (!is_number(v)) return bi_err(E_TYPE, &c);
  return val_setint(v, sgnval(v));
}

int abs_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode c = *n;
  int r = bi_eval(v, u, &c, 1);
  if (r < 0) return r;
  switch (v->type) {
    case VT_INT:
      if (v->integer == INT32_MIN) {
        Decimal d;
        lngdcb(&d, v->integer);
        dcbneg(&d);
        return part_set_dcb(v, d);
      }
      if (v->integer < 0) v->integer = -v->integer;
      return 0;
    case VT_DOUBLE:
      if (!(v->real >= 0)) v->real = -v->real;
      return 0;
    case VT_DECIMAL:
      if (dcbsgn(&v->decimal) < 0) dcbneg(&v->decimal);
      return 0;
    default: return bi_err(E_TYPE, &c);
  }
}

int ar2_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode c = *n;
  int r = bi_eval(v, u, &c, 1);
  if (r < 0) return r;
  switch (v->type) {
    case VT_INT: return 0;
    case VT_DOUBLE: return val_setdbl(v, sys_math().floor(v->real * 100.0 + 0.5) * 0.01);
    case VT_DECIMAL: {
      Decimal d = v->decimal;
      if (d.count == 0) return 0;
      if (d.exponent >= kDecExpMax) return bi_err(E_RANGE, &c);
      int negative = dcbsgn(&d) < 0;
      d.sign = 1;
      d.exponent = static_cast<int16_t>(d.exponent + 1);  // x 100
      r = dcbadd(&d, &d, &dcb_half, 0);
      if (r < 0) return r;
      dcbint(&d);
      if (d.count != 0) {
        d.exponent = static_cast<int16_t>(d.exponent - 1);
        if (negative) dcbneg(&d);
      }
      return part_set_dcb(v, d);
    }
    default: return bi_err(E_TYPE, &c);
  }
}

namespace {

constexpr int kNoPow10 = 1000;

// p when the value is the positive integer or Decimal 10^p, else kNoPow10.
int pow10_step(const TypedValue* s) {
  if (s->type == VT_DECIMAL) {
    const Decimal& d = s->decimal;
    if (d.count != 1 || d.sign == 0) return kNoPow10;
    if (d.digits[0] == 1) return 2 * (d.exponent - 1);
    if (d.digits[0] == 10) return 2 * d.exponent - 1;
    return kNoPow10;
  }
  if (s->type == VT_INT && s->integer > 0) {
    int p = 0;
    for (int32_t x = s->integer; x % 10 == 0; x /= 10) ++p;
    int32_t f = 1;
    for (int i = 0; i < p; ++i) f *= 10;
    return f == s->integer ? p : kNoPow10;
  }
  return kNoPow10;
}

}  // namespace

int roundf(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode c = *n;
  int r = bi_eval(v, u, &c, 1);
  if (r < 0) return r;
  EvalTemp s;
  r = bi_eval(&s.v, u, &c, 2);
  if (r < 0) return r;
  r = val_zero(&s.v);
  if (r < 0) return r;
  if (r == 1) return 0;
  // A Decimal to a positive power of ten: rounded on its digits.
  int p = pow10_step(&s.v);
  if (v->type == VT_DECIMAL && p != kNoPow10 && dcbrnd10(&v->decimal, p) == 1) return 0;
  EvalTemp q;
  r = cpyval(&q.v, v);
  if (r < 0) return r;
  r = val_div(&q.v, &s.v);
  if (r < 0) return r;
  if (q.v.type == VT_DECIMAL && q.v.decimal.count != 0 && q.v.decimal.exponent >= kRoundExpMax) {
    return 0;
  }
  int negative = sgnval(&q.v) < 0 || (q.v.type == VT_DOUBLE && q.v.real < 0);
  if (negative) {
    r = neg_val(&q.v);
    if (r < 0) return r;
  }
  TypedValue half{};
  half.type = VT_DECIMAL;
  half.decimal = dcb_half;
  r = val_add(&q.v, &half);
  if (r < 0) return r;
  switch (q.v.type) {
    case VT_INT: break;
    case VT_DECIMAL: dcbint(&q.v.decimal); break;
    case VT_DOUBLE: q.v.real = sys_math().floor(q.v.real); break;
    default: return seterr(E_INVALID, "roundf");
  }
  r = val_mul(&q.v, &s.v);
  if (r < 0) return r;
  if (negative) {
    r = neg_val(&q.v);
    if (r < 0) return r;
  }
  return cpyval(v, &q.v);
}

int mod_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode c = *n;
  int first = bi_arg(u, &c, 1);
  if (first == 0) return bi_err(E_SYNTAX, &c);
  int r = calcul(v, u, first);
  if (r < 0) return r;
  // The second argument follows the first (read again by number: the
  // evaluation may have moved the pool).
  int second = gtep(u, first)->next;
  if (second < 1 || second > u->exp.count) return bi_err(E_SYNTAX, &c);
  EvalTemp b;
  const ExprNode* sn = gtep(u, second);
  if (sn->code == ND_INT && g_node_active->fn[ND_INT] == &loadint && u->ints.buf != nullptr &&
      sn->oper >= 1 && sn->oper <= u->ints.count) {
    // An Integer constant (the commonest divisor), as loadint gives it.
    b.v.integer = gtint(u, sn->oper);
    b.v.type = VT_INT;
  } else {
    r = calcul(&b.v, u, second);
    if (r < 0) return r;
  }
  if (!is_number(v) || !is_number(&b.v)) return bi_err(E_TYPE, &c);
  if (v->type == VT_INT && b.v.type == VT_INT) {
    v->integer = mod_int(v->integer, b.v.integer);
    return 0;
  }
  if (val_zero(&b.v) == 1) return 0;
  if (v->type == VT_DOUBLE || b.v.type == VT_DOUBLE) {
    r = todbl(v);
    if (r < 0) return r;
    r = todbl(&b.v);
    if (r < 0) return r;
    return val_setdbl(v, sys_math().fmod(v->real, b.v.real));
  }
  r = todcb(v);
  if (r < 0) return r;
  r = todcb(&b.v);
  if (r < 0) return r;
  Decimal q;
  r = dcbdiv(&q, &v->decimal, &b.v.decimal);
  if (r < 0) return r;
  dcbint(&q);
  r = dcbmul(&q, &q, &b.v.decimal);
  if (r < 0) return r;
  return dcbadd(&v->decimal, &v->decimal, &q, 1);
}

}  // namespace tmr
