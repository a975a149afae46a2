// decimal_form.cpp - the normal-form check of decimals in tests.
#include "tests/support/decimal_form.h"

namespace tmr::testkit {

bool dec_normal(const Decimal& d) {
  if (d.count == 0) return d.exponent == 0 && d.sign == 1;
  if (d.count > kDecDigits || d.digits[0] == 0 || d.digits[d.count - 1] == 0) return false;
  if (d.exponent < kDecExpMin || d.exponent > kDecExpMax) return false;
  for (int i = 0; i < kDecDigits; i++) {
    if (i < d.count ? d.digits[i] > 99 : d.digits[i] != 0) return false;
  }
  return true;
}

}  // namespace tmr::testkit
