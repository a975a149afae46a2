// value_arith_internal.h - result rules shared by the arithmetic sources.
#pragma once

#include "core/values/typed_value_internal.h"

namespace tmr {

// a becomes the double x: error 13 for a magnitude of 1e80 or more (or not
// a number), a magnitude below 1e-79 becomes 0.0. Returns 0 or -13.
int real_result(TypedValue* a, double x);

// Both operands converted in place to double / to Decimal. Returns 0 or the
// conversion's error.
int both_real(TypedValue* a, TypedValue* b);
int both_decimal(TypedValue* a, TypedValue* b);

// a is marked a Decimal when r (a Decimal operation's result) is not an
// error. Returns r.
int decimal_result(TypedValue* a, int r);

}  // namespace tmr
