// builtin_num_elem.cpp - the elementary functions on doubles: rnd, sqr,
// the trigonometric functions in the angle unit of `tmrmda`, the
// hyperbolic functions and their inverses, logarithms and exp.
//
// NOTES
// - Every argument goes through argdbl: integers and Decimals become
//   doubles, other types fail with error 10 without a name.
// - The thresholds keep results inside the language's doubles (below
//   1e80 in magnitude): sh and ch are refused from 184.89995462 on, where
//   the result reaches 1e80, and exp above ln(1e80), its own limit.
#include <cmath>

#include "core/mem/mem.h"
#include "core/sys/host/math_library.h"
#include "lang/builtins/builtin_frame.h"
#include "lang/builtins/builtin_num.h"
#include "lang/parse/parse.h"

namespace tmr {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDoubleLimit = 1e80;
constexpr double kTrigArgMax = 1e9;
constexpr double kHypArgMax = 184.89995462;   // ln(2e80): sinh and cosh reach 1e80
constexpr double kExpArgMax = 184.20680743952367;  // ln(1e80)
constexpr double kExpArgMin = -181.904222346;  // ln(1e-79): smaller gives 0.0
constexpr double kInvHypArgMax = 1e40;

// A double result of 1e80 or more in magnitude is out of range.
int set_checked(TypedValue* v, double x, const ExprNode* n) {
  if (!(std::fabs(x) < kDoubleLimit)) return bi_err(E_RANGE, n);
  return val_setdbl(v, x);
}

}  // namespace

uint8_t sv_tmrmda;

double angle_factor() {
  switch (sv_tmrmda) {
    case 1: return 1.0;
    case 2: return kPi / 200.0;
    default: return kPi / 180.0;
  }
}

int rnd_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode c = *n;
  int r = argdbl(v, u, &c);
  if (r < 0) return r;
  double x = v->real;
  return val_setdbl(v, rnd_draw() * x / kRndMax);
}

int sqr_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode c = *n;
  int r = argdbl(v, u, &c);
  if (r < 0) return r;
  if (v->real < 0) return seterr(E_SQRTNEG, "");
  return val_setdbl(v, sys_math().sqrt(v->real));
}

int sin_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode c = *n;
  if (c.code != FN_SIN && c.code != FN_COS && c.code != FN_TAN) {
    return seterr(E_INVALID, "sin_f");
  }
  int r = argdbl(v, u, &c);
  if (r < 0) return r;
  if (!(std::fabs(v->real) <= kTrigArgMax)) return bi_err(E_BOUNDS, &c);
  double x = v->real * angle_factor();
  double y = c.code == FN_SIN ? sys_math().sin(x) : c.code == FN_COS ? sys_math().cos(x) : sys_math().tan(x);
  return set_checked(v, y, &c);
}

int asin_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode c = *n;
  if (c.code != FN_ASIN && c.code != FN_ACOS) return seterr(E_INVALID, "asin_f");
  int r = argdbl(v, u, &c);
  if (r < 0) return r;
  if (!(std::fabs(v->real) <= 1.0)) return bi_err(E_ARCDOMAIN, &c);
  double y = c.code == FN_ASIN ? sys_math().asin(v->real) : sys_math().acos(v->real);
  return val_setdbl(v, y / angle_factor());
}

int atan_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode c = *n;
  int r = argdbl(v, u, &c);
  if (r < 0) return r;
  return val_setdbl(v, sys_math().atan2(v->real, 1.0) / angle_factor());
}

int atan2_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode c = *n;
  int r = argdbl(v, u, &c);
  if (r < 0) return r;
  double y = v->real;
  EvalTemp t;
  r = bi_eval(&t.v, u, &c, 2);
  if (r < 0) return r;
  if (t.v.type != VT_INT && t.v.type != VT_DECIMAL && t.v.type != VT_DOUBLE) {
    return seterr(E_TYPE, "");
  }
  r = todbl(&t.v);
  if (r < 0) return r;
  double x = t.v.real;
  if (y == 0.0 && x == 0.0) return bi_err(E_BOUNDS, &c);
  return val_setdbl(v, sys_math().atan2(y, x) / angle_factor());
}

int sh_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode c = *n;
  if (c.code != FN_SH && c.code != FN_CH && c.code != FN_TH) return seterr(E_INVALID, "sh_f");
  int r = argdbl(v, u, &c);
  if (r < 0) return r;
  double x = v->real;
  if (!(std::fabs(x) <= kHypArgMax)) return bi_err(E_RANGE, &c);
  double y = c.code == FN_SH ? sys_math().sinh(x) : c.code == FN_CH ? sys_math().cosh(x) : sys_math().tanh(x);
  return set_checked(v, y, &c);
}

int ash_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode c = *n;
  if (c.code != FN_ASH && c.code != FN_ACH) return seterr(E_INVALID, "ash_f");
  int r = argdbl(v, u, &c);
  if (r < 0) return r;
  double x = v->real;
  double m = std::fabs(x);
  if (!(m <= kInvHypArgMax)) return bi_err(E_RANGE, &c);
  if (c.code == FN_ASH) {
    double y = sys_math().log(m + sys_math().sqrt(x * x + 1.0));
    return val_setdbl(v, x < 0 ? -y : y);
  }
  if (m < 1.0) return bi_err(E_HYPDOMAIN, &c);
  return val_setdbl(v, sys_math().log(m + sys_math().sqrt(x * x - 1.0)));
}

int ath_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode c = *n;
  int r = argdbl(v, u, &c);
  if (r < 0) return r;
  double x = v->real;
  if (!(std::fabs(x) < 1.0)) return bi_err(E_HYPDOMAIN, &c);
  return val_setdbl(v, 0.5 * sys_math().log((1.0 + x) / (1.0 - x)));
}

int log_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode c = *n;
  if (c.code != FN_LOG && c.code != FN_LN) return seterr(E_INVALID, "log_f");
  int r = argdbl(v, u, &c);
  if (r < 0) return r;
  double x = v->real;
  if (x < 0) return bi_err(E_LOGNEG, &c);
  if (x == 0) return bi_err(E_LOGZERO, &c);
  return val_setdbl(v, c.code == FN_LOG ? sys_math().log10(x) : sys_math().log(x));
}

int exp_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode c = *n;
  int r = argdbl(v, u, &c);
  if (r < 0) return r;
  double x = v->real;
  if (!(x <= kExpArgMax)) return bi_err(E_RANGE, &c);
  if (x < kExpArgMin) return val_setdbl(v, 0.0);
  return set_checked(v, sys_math().exp(x), &c);
}

}  // namespace tmr
