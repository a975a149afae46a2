// decimal_form.h - the check of a decimal's normal form that decimal tests
// and fuzz targets apply to every result.
#pragma once

#include "core/values/values.h"

namespace tmr::testkit {

// True when d is in normal form: zero is count 0, exponent 0, sign 1;
// otherwise 1 to kDecDigits base-100 digits (each 0..99) without a zero at
// either end, the exponent within its range and the unused digits zero.
bool dec_normal(const Decimal& d);

}  // namespace tmr::testkit
