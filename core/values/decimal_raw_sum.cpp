// decimal_raw_sum.cpp - an integer added to a raw decimal field in place,
// digit by digit: the way running totals grow.
//
// The field's digits are laid in a window with room on the left for the
// integer's (at most 5 base-100 digits: 2^31 < 100^5) and a carry; the
// integer's digits are added (or subtracted, with borrow) at the units
// digit; the window's first and last non-zero digits then give the new
// count and exponent. Only the digits the carry reaches change, where the
// binary way converts every digit both ways.
//
// NOTES
// - The exact result of at most 16 digits has one normal form, which the
//   general way (rawdcb, dcbaddl, dcbraw) writes as well: both give the
//   same bytes. Whatever needs rounding, a change of sign, an exponent
//   out of the caller's bounds or a field not in normal form is declined.
#include <cstdint>
#include <cstring>

#include "core/values/decimal.h"
#include "core/values/decimal_words.h"

namespace tmr {

namespace {

constexpr int kRoom = 6;                       // digits left of the field's first
constexpr int kWin = kRoom + kDecDigits + 1;   // + the units digit just after them
constexpr int kPad = kDecDigits;               // so that 16 bytes read from any index

}  // namespace

int dcbrawaddl(uint8_t raw[kDecRawSize], int32_t n, int mode, int exp_min, int exp_max) {
  int count = raw[3];
  int sign = raw[2];
  if (count < 1 || count > kDecDigits || sign > 1 || n == 0) return 0;
  const uint8_t* dg = raw + 4;
  if (dg[0] == 0 || dg[count - 1] == 0) return 0;
  // The 16 digit bytes as two words: none above 99, none beyond the count.
  uint64_t lo, hi;
  std::memcpy(&lo, dg, 8);
  std::memcpy(&hi, dg + 8, 8);
  if ((digit_over(lo) | digit_over(hi)) != 0 || low_bytes(lo, count) != lo ||
      low_bytes(hi, count - 8) != hi)
    return 0;
  int exponent = static_cast<int16_t>(static_cast<uint16_t>(raw[0] | raw[1] << 8));
  if (exponent < kDecExpMin || exponent > kDecExpMax) return 0;
  bool negative = n < 0;
  uint32_t m = negative ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
  // The integer's effective sign against the field's: same adds magnitudes.
  bool add = (sign == 1) == (negative == (mode == 1));
  int k = exponent - 1;  // the field's units digit
  if (add && k >= 0 && k < count - 1 && exponent >= exp_min && exponent <= exp_max) {
    // The commonest case, in place: the units digit lies before the last
    // digit, so that the count and the exponent stay unless a carry leaves
    // the first digit (then the digits are put back).
    uint8_t* d = raw + 4;
    unsigned carry = 0;
    for (int i = k; (m != 0 || carry != 0) && i >= 0; --i) {
      unsigned t = d[i] + m % 100 + carry;
      m /= 100;
      carry = t >= 100 ? 1 : 0;
      d[i] = static_cast<uint8_t>(carry != 0 ? t - 100 : t);
    }
    if (m == 0 && carry == 0) return 1;
    std::memcpy(d, &lo, 8);
    std::memcpy(d + 8, &hi, 8);
    m = negative ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
  }
  // Window index i weighs 100^(units - i); the field's digit k sits at
  // kRoom + k, so that its units digit is kRoom + exponent - 1.
  int units = kRoom + exponent - 1;
  if (units < kRoom - 1 || units >= kWin) return 0;
  uint8_t w[kWin + kPad] = {};
  std::memcpy(w + kRoom, &lo, 8);
  std::memcpy(w + kRoom + 8, &hi, 8);
  int i = units;
  if (add) {
    unsigned carry = 0;
    while (m != 0 || carry != 0) {
      unsigned t = w[i] + m % 100 + carry;
      m /= 100;
      carry = t >= 100 ? 1 : 0;
      w[i--] = static_cast<uint8_t>(carry != 0 ? t - 100 : t);
    }
  } else {
    int borrow = 0;
    while (m != 0 || borrow != 0) {
      if (i < kRoom) return 0;  // the integer is the larger: the sign changes
      int t = w[i] - static_cast<int>(m % 100) - borrow;
      m /= 100;
      borrow = t < 0 ? 1 : 0;
      w[i--] = static_cast<uint8_t>(borrow != 0 ? t + 100 : t);
    }
  }
  // Digits changed from index i + 1 on; the rest keep theirs.
  int first = i + 1 < kRoom ? i + 1 : kRoom;
  int last = units > kRoom + count - 1 ? units : kRoom + count - 1;
  while (first <= last && w[first] == 0) ++first;
  if (first > last) {
    // Zero: no digits, exponent 0, the positive sign.
    std::memset(raw, 0, kDecRawSize);
    raw[2] = 1;
    return 1;
  }
  while (w[last] == 0) --last;
  int digits = last - first + 1;
  int ex = exponent + kRoom - first;
  if (digits > kDecDigits || ex < exp_min || ex > exp_max || ex < kDecExpMin || ex > kDecExpMax) {
    return 0;
  }
  uint16_t e = static_cast<uint16_t>(ex);
  raw[0] = static_cast<uint8_t>(e & 0xFF);
  raw[1] = static_cast<uint8_t>(e >> 8);
  raw[3] = static_cast<uint8_t>(digits);
  std::memcpy(&lo, w + first, 8);
  std::memcpy(&hi, w + first + 8, 8);
  lo = low_bytes(lo, digits);
  hi = low_bytes(hi, digits - 8);
  std::memcpy(raw + 4, &lo, 8);
  std::memcpy(raw + 12, &hi, 8);
  return 1;
}

}  // namespace tmr
