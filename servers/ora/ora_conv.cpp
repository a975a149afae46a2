// ora_conv.cpp - the record forms of decimals and dates <-> the database's
// VARNUM and DATE buffers.
//
// VARNUM (count byte first): exponent byte 0xC0 + e for a positive value
// 0.d1 d2 ... x 100^e, 0x3F - e for a negative one; then the base-100
// digits, each + 1 (positive) or 101 - d (negative); a negative value ends
// with 102 unless it has 20 digits. Zero is the exponent byte 0x80 alone.
// Both ways go through a Decimal, so the record's DecKey is encoded and
// decoded by its one owner (core/values).
#include <cstring>

#include "core/err/error.h"
#include "core/values/values.h"
#include "servers/ora/ora.h"

namespace tmr {

namespace {

constexpr int kVnDigits = 20;

bool all_zero(const uint8_t* p, int n) {
  for (int i = 0; i < n; ++i)
    if (p[i] != 0) return false;
  return true;
}

}  // namespace

int ora_dec2vn(const uint8_t* key, int n, uint8_t vn[kVarnumSize]) {
  if (n < 1 || n > kVnDigits + 1) return seterr(E_RANGE, "VARNUM");
  std::memset(vn, 0, kVarnumSize);
  Decimal d{};
  if (!all_zero(key, n)) {
    int r = dcbdky(key, n, &d);
    if (r < 0) return r;
  }
  if (d.count == 0) {
    vn[0] = 1;
    vn[1] = 0x80;
    return 0;
  }
  int m = 1;
  if (d.sign != 0) {
    vn[m++] = static_cast<uint8_t>(0xC0 + d.exponent);
    for (int i = 0; i < d.count; ++i) vn[m++] = static_cast<uint8_t>(d.digits[i] + 1);
  } else {
    vn[m++] = static_cast<uint8_t>(0x3F - d.exponent);
    for (int i = 0; i < d.count; ++i) vn[m++] = static_cast<uint8_t>(101 - d.digits[i]);
    if (d.count < kVnDigits) vn[m++] = 102;
  }
  vn[0] = static_cast<uint8_t>(m - 1);
  return 0;
}

int ora_vn2dec(const uint8_t* vn, uint8_t* key, int n) {
  if (n < 1) return seterr(E_RANGE, "VARNUM");
  std::memset(key, 0, static_cast<size_t>(n));
  int c = vn[0];
  if (c > kVnDigits + 1) return seterr(E_RANGE, "VARNUM");
  Decimal d{};
  int e = c >= 1 ? vn[1] : 0x80;
  if (c >= 1 && e != 0x80) {
    uint8_t digits[kVnDigits];
    int nd = 0;
    bool positive = e > 0x80;
    int last = c;
    if (!positive && c >= 2 && vn[c] == 102) --last;
    for (int i = 2; i <= last; ++i) {
      int v = positive ? vn[i] - 1 : 101 - vn[i];
      if (v < 0 || v > 99) {
        std::memset(key, 0, static_cast<size_t>(n));
        return seterr(E_RANGE, "VARNUM");
      }
      digits[nd++] = static_cast<uint8_t>(v);
    }
    int exponent = positive ? e - 0xC0 : 0x3F - e;
    if (nd > 0) {
      int r = dcbmak(&d, positive ? 1 : 0, exponent, digits, nd);
      if (r < 0) return r;
    }
  }
  if (d.count == 0) {
    key[0] = 0x80;
    return 0;
  }
  return dcbeky(&d, key, n);
}

int ora_date2db(const uint8_t* rec, int len, uint8_t out[kOraDateSize]) {
  if (len != 3 && len != 4) return seterr(E_TYPE, "gt_cel");
  int32_t n = 0;
  for (int i = 0; i < len; ++i) n = (n << 8) | rec[i];
  int y = 1599, m = 12, d = 31;
  if (n != 0) {
    int r = date_ymd(n, &y, &m, &d);
    if (r < 0) return seterr(E_DATE, "gt_cel");
  }
  out[0] = static_cast<uint8_t>(y / 100 + 100);
  out[1] = static_cast<uint8_t>(y % 100 + 100);
  out[2] = static_cast<uint8_t>(m);
  out[3] = static_cast<uint8_t>(d);
  out[4] = out[5] = out[6] = 1;
  return 0;
}

int ora_db2date(const uint8_t in[kOraDateSize], int null, uint8_t* rec, int len) {
  if (len != 3 && len != 4) return seterr(E_TYPE, "gt_cel");
  DateNum n = 0;
  if (!null) {
    int year = 100 * in[0] + in[1] - 10100;
    if (year < 100) return seterr(E_DATE, "gt_cel");
    int r = ymd_date(&n, year, in[2], in[3], 0);
    if (r < 0) return r;
  }
  for (int i = len - 1; i >= 0; --i, n >>= 8) rec[i] = static_cast<uint8_t>(n & 0xff);
  return 0;
}

}  // namespace tmr
