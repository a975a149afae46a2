// value_muldiv.cpp - multiplication and division of typed values.
//
// NOTES: integer products and quotients are formed in 64 bits; a result
// that leaves the 32-bit range (or a quotient with a remainder) goes down
// the Decimal path, -2147483648 / -1 included, so no integer division can
// trap.
#include <cstdint>

#include "core/mem/mem.h"
#include "core/values/value_arith.h"
#include "core/values/value_arith_internal.h"

namespace tmr {

int val_mul(TypedValue* a, TypedValue* b) {
  int r;
  if (a->type == VT_INT && b->type == VT_INT) {
    int64_t p = int64_t{a->integer} * b->integer;
    if (p >= -INT32_MAX && p <= INT32_MAX) {
      a->integer = static_cast<int32_t>(p);
      return 0;
    }
    if ((r = both_decimal(a, b)) < 0) return r;
    return decimal_result(a, dcbmul(&a->decimal, &a->decimal, &b->decimal));
  }
  if (a->type == VT_DOUBLE || b->type == VT_DOUBLE) {
    if ((r = both_real(a, b)) < 0) return r;
    return real_result(a, a->real * b->real);
  }
  if (a->type == VT_DECIMAL || b->type == VT_DECIMAL) {
    if ((r = both_decimal(a, b)) < 0) return r;
    return decimal_result(a, dcbmul(&a->decimal, &a->decimal, &b->decimal));
  }
  return seterr(E_TYPE, "");
}

int val_div(TypedValue* a, TypedValue* b) {
  int r;
  if (a->type == VT_DOUBLE || b->type == VT_DOUBLE) {
    if ((r = both_real(a, b)) < 0) return r;
    if (b->real == 0.0) return seterr(E_DIVZERO, "");
    return real_result(a, a->real / b->real);
  }
  if (a->type == VT_DECIMAL || b->type == VT_DECIMAL) {
    if ((r = both_decimal(a, b)) < 0) return r;
    return decimal_result(a, dcbdiv(&a->decimal, &a->decimal, &b->decimal));
  }
  if (a->type == VT_INT && b->type == VT_INT) {
    if (b->integer == 0) return seterr(E_DIVZERO, "");
    int64_t q = int64_t{a->integer} / b->integer;
    int64_t rem = int64_t{a->integer} % b->integer;
    if (rem == 0 && q >= INT32_MIN && q <= INT32_MAX) {
      a->integer = static_cast<int32_t>(q);
      return 0;
    }
    if ((r = both_decimal(a, b)) < 0) return r;
    return decimal_result(a, dcbdiv(&a->decimal, &a->decimal, &b->decimal));
  }
  return seterr(E_TYPE, "");
}

}  // namespace tmr
