// typed_value_compare.cpp - comparing two values (`cmpval`) and the sign of
// a number (`sgnval`).
//
// NOTES: comparison converts an operand in place to the other's type where
// the rules say so (integer to double or decimal, text to date).
#include <cmath>
#include <cstring>

#include "core/mem/mem.h"
#include "core/text/text.h"
#include "core/values/typed_value_internal.h"

namespace tmr {
namespace {

int sign_of(int64_t d) { return d < 0 ? -1 : d > 0 ? 1 : 0; }

// Doubles are equal within 1e-9 of the smaller magnitude (1e-9 when that
// magnitude is 0).
int compare_real(double a, double b) {
  // (The smaller of the two, NaN or not: a NaN fails every test below.)
  double fa = std::fabs(a), fb = std::fabs(b);
  double m = fa < fb ? fa : fb;
  double tol = m == 0.0 ? 1e-9 : 1e-9 * m;
  if (std::fabs(a - b) < tol) return 0;
  return a < b ? -1 : 1;
}

int to_date(TypedValue* v) {
  if (v->type == VT_DATE) return 0;
  if (v->type == VT_LONGTEXT) return old_date(v);
  return seterr(E_TYPE, "");
}

int compare_binary(const TypedValue* a, const TypedValue* b) {
  int32_t la = bin_len(a), lb = bin_len(b);
  if (la != lb) return la < lb ? -1 : 1;
  if (la <= 0) return 0;
  return sign_of(std::memcmp(a->binary + 4, b->binary + 4, static_cast<size_t>(la)));
}

}  // namespace

int cmpval(TypedValue* a, TypedValue* b, int* result) {
  int r = 0;
  if (a->type == VT_INT && b->type == VT_INT) {
    *result = sign_of(int64_t{a->integer} - b->integer);
  } else if (a->type == VT_DOUBLE || b->type == VT_DOUBLE) {
    if ((r = todbl(a)) < 0 || (r = todbl(b)) < 0) return r;
    *result = compare_real(a->real, b->real);
  } else if (a->type == VT_DECIMAL || b->type == VT_DECIMAL) {
    if ((r = todcb(a)) < 0 || (r = todcb(b)) < 0) return r;
    *result = dcbcmp(&a->decimal, &b->decimal);
  } else if (a->type == VT_DATE || b->type == VT_DATE) {
    if ((r = to_date(a)) < 0 || (r = to_date(b)) < 0) return r;
    *result = sign_of(int64_t{a->date} - b->date);
  } else if (a->type == VT_LONGTEXT && b->type == VT_LONGTEXT) {
    *result = sign_of(stucmp(val_textbuf(a), val_textbuf(b)));
  } else if (a->type == VT_BINARY && b->type == VT_BINARY) {
    *result = compare_binary(a, b);
  } else {
    return seterr(E_TYPE, "");
  }
  return 0;
}

int sgnval(const TypedValue* v) {
  switch (v->type) {
    case VT_INT: return sign_of(v->integer);
    case VT_DOUBLE:
      if (std::fabs(v->real) < 1e-10) return 0;
      return v->real < 0 ? -1 : 1;
    case VT_DECIMAL: return dcbsgn(&v->decimal);
    default: return 0;
  }
}

}  // namespace tmr
