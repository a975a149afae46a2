// decimal_const.cpp - the decimal constants and their start-up check.
//
// NOTES
// - The constants are constant-initialised, so they hold their values
//   before any start-up code runs; dcbini only proves that the normaliser
//   makes the same Decimals of their texts.
#include <cstring>

#include "core/values/decimal.h"
#include "core/mem/mem.h"

namespace tmr {

const Decimal dcb_zero = {0, 1, 0, {}};
const Decimal dcb_one = {1, 1, 1, {1}};
const Decimal dcb_half = {0, 1, 1, {50}};
const Decimal dcb_max = {40, 1, 5, {99, 99, 99, 99, 90}};
const Decimal dcb_min = {40, 0, 5, {99, 99, 99, 99, 90}};
const Decimal dcb_lmax = {5, 1, 5, {21, 47, 48, 36, 47}};

int dcbini() {
  struct Entry {
    const Decimal* constant;
    const char* text;
  };
  static const Entry kEntries[] = {
      {&dcb_zero, "0"},           {&dcb_one, "1"},
      {&dcb_half, "0.5"},         {&dcb_max, "9.99999999e79"},
      {&dcb_min, "-9.99999999e79"}, {&dcb_lmax, "2147483647"},
  };
  for (const Entry& e : kEntries) {
    Decimal d;
    int rc = dcbasc(&d, e.text);
    if (rc < 0) return rc;
    if (std::memcmp(&d, e.constant, sizeof d) != 0) return seterr(E_INVALID, "dcbini");
  }
  return 0;
}

}  // namespace tmr
