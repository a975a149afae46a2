// builtin_num_comb.cpp - the constant pi, factorials, permutations and
// combinations.
//
// NOTES
// Products are kept in 32-bit integers while they fit and move to a
// Decimal accumulator only when the next factor could overflow, so small
// results stay integers and large ones are formed with as few Decimal
// operations (and roundings) as possible. The order of the operations is
// the language's own: results past 32 significant digits round the same
// way on every platform.
#include <cmath>
#include <cstdint>

#include "core/mem/mem.h"
#include "core/sys/host/math_library.h"
#include "lang/builtins/builtin_frame.h"
#include "lang/builtins/builtin_num.h"

namespace tmr {

namespace {

constexpr int kFacIntMax = 12;   // 12! is the largest factorial below 2^31
constexpr int kFacMax = 58;      // 58! is the largest below 1e80
constexpr int32_t kIntMax = 2147483647;

int set_dcb(TypedValue* v, const Decimal& d) {
  v->decimal = d;
  v->type = VT_DECIMAL;
  return 0;
}

// acc = acc x i.
int dcb_times(Decimal* acc, int64_t i) {
  Decimal d;
  lngdcb(&d, static_cast<int32_t>(i));
  return dcbmul(acc, acc, &d);
}

// The argument of fac as an integer: a whole Decimal within the integer
// range, a double without fraction, or an integer.
int fac_arg(TypedValue* v, const ExprNode* c, int32_t* out) {
  switch (v->type) {
    case VT_INT: *out = v->integer; return 0;
    case VT_DECIMAL:
      if (dcbisl(&v->decimal, 1) == 0) return bi_err(E_BOUNDS, c);
      return dcblng(&v->decimal, out);
    case VT_DOUBLE:
      if (sys_math().floor(v->real) != v->real) return bi_err(E_BOUNDS, c);
      return exintg(v, out);
    default: return bi_err(E_TYPE, c);
  }
}

// The integers n and k of anp and cnp, checked: 0 <= k <= n.
int nk_args(TypedValue* v, CodeUnit* u, const ExprNode* c, int32_t* nn, int32_t* kk) {
  int32_t k = 0;
  int r = arg2int(v, u, c, &k);
  if (r < 0) return r;
  int32_t n = v->integer;
  if (n < 0 || k < 0 || k > n) return bi_err(E_BOUNDS, c);
  *nn = n;
  *kk = k;
  return 0;
}

// The largest partial product that a factor up to n cannot overflow.
int64_t part_limit(int32_t n) { return n == 0 ? kIntMax : kIntMax / n; }

}  // namespace

int pi_f(TypedValue* v, CodeUnit*, const ExprNode*) {
  Decimal d;
  int r = dcbasc(&d, "3.1415926535897932384626433832795");
  if (r < 0) return r;
  return set_dcb(v, d);
}

int fac_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode c = *n;
  int r = bi_eval(v, u, &c, 1);
  if (r < 0) return r;
  int32_t x = 0;
  r = fac_arg(v, &c, &x);
  if (r < 0) return r;
  if (x < 0) return bi_err(E_BOUNDS, &c);
  if (x > kFacMax) return bi_err(E_RANGE, &c);
  if (x <= kFacIntMax) {
    int32_t f = 1;
    for (int32_t i = 2; i <= x; ++i) f *= i;
    return val_setint(v, f);
  }
  // The factors above the highest multiple of 4, then four at a time.
  int32_t m = x - x % 4;
  int64_t head = 1;
  for (int32_t i = x; i > m; --i) head *= i;
  Decimal acc;
  lngdcb(&acc, static_cast<int32_t>(head));
  for (int32_t k = m; k >= 4; k -= 4) {
    r = dcb_times(&acc, static_cast<int64_t>(k) * (k - 1) * (k - 2) * (k - 3));
    if (r < 0) return r;
  }
  return set_dcb(v, acc);
}

int anp_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode c = *n;
  int32_t nn = 0, k = 0;
  int r = nk_args(v, u, &c, &nn, &k);
  if (r < 0) return r;
  const int64_t limit = part_limit(nn);
  int64_t p = 1;
  bool big = false;
  Decimal acc = dcb_one;
  for (int32_t i = 1; i <= k; ++i) {
    if (p > limit) {
      r = dcb_times(&acc, p);
      if (r < 0) return r;
      big = true;
      p = 1;
    }
    p *= nn - i + 1;
  }
  if (!big) return val_setint(v, static_cast<int32_t>(p));
  r = dcb_times(&acc, p);
  if (r < 0) return r;
  return set_dcb(v, acc);
}

int cnp_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode c = *n;
  int32_t nn = 0, k = 0;
  int r = nk_args(v, u, &c, &nn, &k);
  if (r < 0) return r;
  if (k > nn / 2) k = nn - k;
  const int64_t limit = part_limit(nn);
  int64_t num = 1, den = 1;
  bool big = false;
  Decimal acc = dcb_one;
  for (int32_t i = 1; i <= k; ++i) {
    if (num > limit || den > limit) {
      r = dcb_times(&acc, num);
      if (r < 0) return r;
      if (den > 1) {
        Decimal d;
        lngdcb(&d, static_cast<int32_t>(den));
        r = dcbdiv(&acc, &acc, &d);
        if (r < 0) return r;
      }
      big = true;
      num = 1;
      den = 1;
    }
    num *= nn - i + 1;
    if (!big) {
      num /= i;
    } else {
      den *= i;
    }
  }
  if (!big) return val_setint(v, static_cast<int32_t>(num));
  r = dcb_times(&acc, num);
  if (r < 0) return r;
  if (den > 1) {
    Decimal d;
    lngdcb(&d, static_cast<int32_t>(den));
    r = dcbdiv(&acc, &acc, &d);
    if (r < 0) return r;
  }
  return set_dcb(v, acc);
}

}  // namespace tmr
