// operator_power.cpp - the power operator (`dpow`, node codes 262, 263).
//
// The exponent is split into a whole part N and a fraction f (0 <= f < 1,
// N the floor). A whole part within 32 bits is raised by square and
// multiply: in doubles for a double base, in Decimals for an integer or
// decimal base, so that integer powers stay exact. A larger whole part goes
// through e^(ln|base| x N). A fraction multiplies the result by base^f as a
// double.
//
// NOTES
// - An overflow of a power with a negative exponent means a result too
//   small to keep: the result is the integer 0, and no error stays
//   recorded.
// - The square of the running base is formed (and checked against the
//   limits) only when a later step uses it, so a power whose own result is
//   in range never fails because of a square it does not need: 1e50 ^ 1 is
//   1e50, (1e45) ^ 1.5 is 3.16e67.
// - An integer base of magnitude 1 raised to a whole exponent beyond 32
//   bits gives the integer 1 or -1, as integer powers with a smaller
//   exponent do.
#include <climits>
#include <cmath>
#include <cstdlib>

#include "core/mem/mem.h"
#include "core/sys/host/math_library.h"
#include "core/values/values.h"
#include "lang/eval/eval.h"
#include "lang/eval/operator.h"

namespace tmr {

namespace {

constexpr double kPowLimit = 1e80;
constexpr double kExpMax = 184.89995462;     // ln(1e80)
constexpr double kExpMin = -181.904222346;   // ln(1e-79)
constexpr double kWholeMax = 2147483647.0;

bool numeric(const TypedValue* v) {
  return v->type == VT_INT || v->type == VT_DECIMAL || v->type == VT_DOUBLE;
}

int sign_of(const TypedValue* v) {
  switch (v->type) {
    case VT_INT: return (v->integer > 0) - (v->integer < 0);
    case VT_DECIMAL: return dcbsgn(&v->decimal);
    case VT_DOUBLE: return (v->real > 0.0) - (v->real < 0.0);
    default: return 0;
  }
}

// The exponent split into its floor N and fraction f.
struct Split {
  bool fits;     // N is a whole number within -2147483647..2147483647
  int32_t n;     // N when it fits
  double nd;     // N as a double
  double f;      // the fraction, 0 <= f < 1
};

int split_decimal(const Decimal& e, Split* s) {
  Decimal whole = e;
  int cut = dcbint(&whole);
  int r = 0;
  if (cut != 0 && dcbsgn(&e) < 0) r = dcbadd(&whole, &whole, &dcb_one, 1);
  if (r < 0) return r;
  Decimal rest;
  r = dcbadd(&rest, &e, &whole, 1);
  if (r < 0) return r;
  r = dcbdbl(&s->f, &rest);
  if (r < 0) return r;
  s->fits = dcbisl(&whole, 1) != 0;
  if (s->fits) {
    r = dcblng(&whole, &s->n);
    s->nd = s->n;
  } else {
    r = dcbdbl(&s->nd, &whole);
  }
  return r < 0 ? r : 0;
}

int split_exponent(const TypedValue* e, Split* s) {
  *s = Split{false, 0, 0.0, 0.0};
  switch (e->type) {
    case VT_INT:
      s->fits = e->integer != INT32_MIN;
      s->n = s->fits ? e->integer : 0;
      s->nd = e->integer;
      return 0;
    case VT_DECIMAL:
      return split_decimal(e->decimal, s);
    case VT_DOUBLE:
      s->nd = sys_math().floor(e->real);
      s->f = e->real - s->nd;
      s->fits = s->nd >= -kWholeMax && s->nd <= kWholeMax;
      s->n = s->fits ? static_cast<int32_t>(s->nd) : 0;
      return 0;
    default:
      return seterr(E_INVALID, "dpow");
  }
}

int as_double(const TypedValue* v, double* out) {
  switch (v->type) {
    case VT_INT: *out = v->integer; return 0;
    case VT_DOUBLE: *out = v->real; return 0;
    case VT_DECIMAL: return dcbdbl(out, &v->decimal);
    default: return seterr(E_INVALID, "dpow");
  }
}

// Outcome of the whole part.
enum class Whole { kDouble, kDecimal, kZero };

// |base| ^ |N| in doubles, signed and inverted for the exponent's sign.
// Returns the outcome or a negative error; *p the power.
int whole_double(double base, int32_t n, double* p) {
  uint32_t m = static_cast<uint32_t>(std::abs(n));
  const bool odd = (m & 1u) != 0;
  double b = std::fabs(base);
  double acc = 1.0;
  bool over = false;
  do {
    if ((m & 1u) != 0) {
      acc *= b;
      if (acc > kPowLimit) over = true;
    }
    m >>= 1;
    if (!over && m != 0) {
      b *= b;
      if (b > kPowLimit) over = true;
    }
  } while (!over && m != 0);
  if (over) {
    if (n >= 0) return seterr(E_RANGE, "");
    return static_cast<int>(Whole::kZero);
  }
  if (base < 0 && odd) acc = -acc;
  if (n < 0) {
    if (acc == 0.0) return seterr(E_DIVZERO, "");
    acc = 1.0 / acc;
  }
  *p = acc;
  return static_cast<int>(Whole::kDouble);
}

// Restores the error state after a failure that the power turns into a
// result: the last error number as it was, and no first error when there
// was none.
void forget_error(int16_t last, int32_t first) {
  if (first == 0) raz_err();
  set_err_last(last);
}

// base ^ N in Decimals (base signed). *out the power.
int whole_decimal(const Decimal& base, int32_t n, Decimal* out) {
  const int16_t last = err_last();
  const int32_t first = err_first();
  uint32_t m = static_cast<uint32_t>(std::abs(n));
  Decimal b = base;
  Decimal acc = dcb_one;
  int r = 0;
  do {
    if ((m & 1u) != 0) r = dcbmul(&acc, &acc, &b);
    m >>= 1;
    if (r >= 0 && m != 0) r = dcbmul(&b, &b, &b);
  } while (r >= 0 && m != 0);
  if (r < 0) {
    if (r != -E_RANGE || n >= 0) return r;
    forget_error(last, first);
    return static_cast<int>(Whole::kZero);
  }
  if (n < 0) {
    r = dcbdiv(&acc, &dcb_one, &acc);
    if (r < 0) return r;
  }
  *out = acc;
  return static_cast<int>(Whole::kDecimal);
}

// |base| ^ N through e^(ln|base| x N), for a whole N beyond 32 bits.
int whole_large(double base, double nd, double* p) {
  double y = sys_math().log(std::fabs(base)) * nd;
  if (y > kExpMax) return seterr(E_RANGE, "");
  if (y < kExpMin) return static_cast<int>(Whole::kZero);
  double acc = sys_math().exp(y);
  if (base < 0 && std::fabs(sys_math().fmod(nd, 2.0)) == 1.0) acc = -acc;
  *p = acc;
  return static_cast<int>(Whole::kDouble);
}

// True when d is a whole number within -2147483647..2147483647.
bool whole_int(double d) {
  return d >= -kWholeMax && d <= kWholeMax && sys_math().floor(d) == d;
}

int power(TypedValue* v, const TypedValue* e) {
  Split s;
  int r = split_exponent(e, &s);
  if (r < 0) return r;
  const int base_sign = sign_of(v);
  if (base_sign < 0 && s.f != 0.0) return seterr(E_BOUNDS, "");
  double base_d = 0.0;
  r = as_double(v, &base_d);
  if (r < 0) return r;

  double p = 0.0;
  Decimal dec = dcb_zero;
  int outcome;
  if (!s.fits) {
    outcome = whole_large(base_d, s.nd, &p);
  } else if (v->type == VT_DOUBLE) {
    outcome = whole_double(base_d, s.n, &p);
  } else {
    Decimal b = v->decimal;
    if (v->type == VT_INT) lngdcb(&b, v->integer);
    outcome = whole_decimal(b, s.n, &dec);
  }
  if (outcome < 0) return outcome;
  if (outcome == static_cast<int>(Whole::kZero)) {
    val_setint(v, 0);
    return 0;
  }

  if (s.f > 0.0) {
    if (!(base_d > 0.0)) return seterr(E_BOUNDS, "dpow");
    if (outcome == static_cast<int>(Whole::kDecimal)) {
      r = dcbdbl(&p, &dec);
      if (r < 0) return r;
    }
    v->real = p * sys_math().pow(base_d, s.f);
    v->type = VT_DOUBLE;
    return 0;
  }

  if (outcome == static_cast<int>(Whole::kDecimal)) {
    int32_t i = 0;
    if (v->type == VT_INT && s.n >= 0 && dcbisl(&dec, 1) && dcblng(&dec, &i) == 0) {
      val_setint(v, i);
    } else {
      v->decimal = dec;
      v->type = VT_DECIMAL;
    }
    return 0;
  }
  if (v->type == VT_INT && whole_int(p)) {
    val_setint(v, static_cast<int32_t>(p));
    return 0;
  }
  v->real = p;
  v->type = VT_DOUBLE;
  return 0;
}

}  // namespace

int dpow(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  int r = calcul(v, u, n->first);
  if (r < 0) return r;
  if (!numeric(v)) return seterr(E_TYPE, "");
  EvalTemp exponent;
  r = calcul(&exponent.v, u, n->second);
  if (r < 0) return r;
  if (!numeric(&exponent.v)) return seterr(E_TYPE, "");
  if (val_zero(v) == 1) {
    if (val_zero(&exponent.v) == 1) return seterr(E_BOUNDS, "0^0");
    if (sign_of(&exponent.v) < 0) return seterr(E_DIVZERO, "0^-n");
    val_setint(v, 0);
    return 0;
  }
  return power(v, &exponent.v);
}

}  // namespace tmr
