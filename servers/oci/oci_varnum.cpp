// oci_varnum.cpp - the VARNUM form of a number and a Decimal, both ways.
//
// VARNUM (count byte first): exponent byte 0xC0 + e for a positive value
// 0.d1 d2 ... x 100^e, 0x3F - e for a negative one; then the base-100
// digits, each + 1 (positive) or 101 - d (negative); a negative value ends
// with 102 unless it has 20 digits. Zero is the exponent byte 0x80 alone.
#include <cstring>

#include "core/err/error.h"
#include "servers/oci/oci.h"

namespace tmr {

namespace {
constexpr int kVnDigits = 20;
}

int oci_vn_from_dec(const Decimal* d, uint8_t vn[22]) {
  std::memset(vn, 0, 22);
  if (d->count == 0) {
    vn[0] = 1;
    vn[1] = 0x80;
    return 0;
  }
  int m = 1;
  if (d->sign != 0) {
    vn[m++] = static_cast<uint8_t>(0xC0 + d->exponent);
    for (int i = 0; i < d->count; ++i) vn[m++] = static_cast<uint8_t>(d->digits[i] + 1);
  } else {
    vn[m++] = static_cast<uint8_t>(0x3F - d->exponent);
    for (int i = 0; i < d->count; ++i) vn[m++] = static_cast<uint8_t>(101 - d->digits[i]);
    if (d->count < kVnDigits) vn[m++] = 102;
  }
  vn[0] = static_cast<uint8_t>(m - 1);
  return 0;
}

int oci_vn_to_dec(const uint8_t* vn, Decimal* out) {
  *out = Decimal{0, 1, 0, {}};
  int c = vn[0];
  if (c > kVnDigits + 1) return seterr(E_RANGE, "VARNUM");
  int e = c >= 1 ? vn[1] : 0x80;
  if (c < 1 || e == 0x80) return 0;
  uint8_t digits[kVnDigits + 1];
  int nd = 0;
  bool positive = e > 0x80;
  int last = c;
  if (!positive && c >= 2 && vn[c] == 102) --last;
  for (int i = 2; i <= last; ++i) {
    int v = positive ? vn[i] - 1 : 101 - vn[i];
    if (v < 0 || v > 99) return seterr(E_RANGE, "VARNUM");
    digits[nd++] = static_cast<uint8_t>(v);
  }
  if (nd == 0) return 0;
  return dcbmak(out, positive ? 1 : 0, positive ? e - 0xC0 : 0x3F - e, digits, nd);
}

}  // namespace tmr
