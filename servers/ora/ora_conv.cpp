// ora_conv.cpp - the record forms of decimals and dates <-> the database's
// VARNUM and DATE buffers.
//
// Both ways go through a Decimal, so the record's DecKey and the VARNUM
// form each keep their one owner (core/values, servers/oci).
#include <cstring>

#include "core/err/error.h"
#include "core/values/values.h"
#include "servers/oci/oci.h"
#include "servers/ora/ora.h"

namespace tmr {

namespace {

// A VARNUM holds at most 20 base-100 digit bytes, so keys of 1 to kVnDigits + 1 bytes are
// accepted.
constexpr int kVnDigits = 20;

bool all_zero(const uint8_t* p, int n) {
  for (int i = 0; i < n; ++i)
    if (p[i] != 0) return false;
  return true;
}

}  // namespace

int ora_dec2vn(const uint8_t* key, int n, uint8_t vn[kVarnumSize]) {
  if (n < 1 || n > kVnDigits + 1) return seterr(E_RANGE, "VARNUM");
  Decimal d{0, 1, 0, {}};
  // An all-zero key is the empty record field: it is written as the decimal zero without being
  // decoded (the test expects "01 80").
  if (!all_zero(key, n)) {
    int r = dcbdky(key, n, &d);
    if (r < 0) return r;
  }
  return oci_vn_from_dec(&d, vn);
}

int ora_vn2dec(const uint8_t* vn, uint8_t* key, int n) {
  if (n < 1) return seterr(E_RANGE, "VARNUM");
  // The key is cleared first, so every byte a short decode leaves untouched reads as zero.
  std::memset(key, 0, static_cast<size_t>(n));
  Decimal d{};
  int r = oci_vn_to_dec(vn, &d);
  if (r < 0) return r;
  // A count of 0 becomes the DecKey zero: 0x80 followed by zero bytes.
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
  // Day number 0 is the empty date, 31 December 1599.
  int y = 1599, m = 12, d = 31;
  if (n != 0) {
    int r = date_ymd(n, &y, &m, &d);
    if (r < 0) return seterr(E_DATE, "gt_cel");
  }
  // Century and year each carry +100: 2024 gives 20 + 100 = 120 (0x78) and 24 + 100 = 124 (0x7C).
  out[0] = static_cast<uint8_t>(y / 100 + 100);
  out[1] = static_cast<uint8_t>(y % 100 + 100);
  out[2] = static_cast<uint8_t>(m);
  out[3] = static_cast<uint8_t>(d);
  // Hour, minute and second are stored +1, so three bytes of 1 mean midnight.
  out[4] = out[5] = out[6] = 1;
  return 0;
}

int ora_db2date(const uint8_t in[kOraDateSize], int null, uint8_t* rec, int len) {
  if (len != 3 && len != 4) return seterr(E_TYPE, "gt_cel");
  DateNum n = 0;
  if (!null) {
    // Example: 120, 124 gives 12000 + 124 - 10100 = 2024. The time bytes are not read.
    int year = 100 * in[0] + in[1] - 10100;
    if (year < 100) return seterr(E_DATE, "gt_cel");
    int r = ymd_date(&n, year, in[2], in[3], 0);
    if (r < 0) return r;
  }
  // Writes the day number big-endian into the len bytes, from the last byte back to the first.
  for (int i = len - 1; i >= 0; --i, n >>= 8) rec[i] = static_cast<uint8_t>(n & 0xff);
  return 0;
}

}  // namespace tmr
