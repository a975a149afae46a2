// decimal_text.cpp - Decimals as text: digit strings, plain and exponent form.
//
// dcbdgt turns a value into n rounded digit characters with the decimal
// exponent of their point (value = 0.DIGITS x 10^dexp); dcbstr lays them
// out as "-1234.5" when the whole value fits the width, else dcbexp writes
// the exponent form "-1.2345e-06" with as many digits as the width allows.
//
// NOTES
// - Rounding of digit strings is half away from zero (5 added to the first
//   dropped character).
// - The exponent form measures its text after the rounding and chooses its
//   digit count again when the exponent it got needs more characters than
//   the one the count was chosen from, so the text never exceeds the width.
#include <algorithm>
#include <cstring>

#include "core/values/decimal.h"
#include "core/mem/mem.h"

namespace tmr {

char* dcbchr(const uint8_t* digits, int count, char* out) {
  for (int i = 0; i < count; i++) {
    *out++ = static_cast<char>('0' + digits[i] / 10);
    *out++ = static_cast<char>('0' + digits[i] % 10);
  }
  *out = '\0';
  return out;
}

int dcbdgt(char* out, const Decimal* d, int n, int* dexp, int* negative) {
  if (n > kDecMaxOutDigits) return seterr(E_BOUNDS, "");
  if (n < 0) n = 0;
  char work[2 * kDecDigits + kDecMaxOutDigits + 2];
  int count = std::min<int>(d->count, kDecDigits);
  int e = count > 0 ? 2 * d->exponent : 0;
  int len = static_cast<int>(dcbchr(d->digits, count, work) - work);
  char* s = work;
  if (count > 0 && d->digits[0] < 10) {
    s++;
    len--;
    e--;
  }
  if (len < n) {
    std::memset(s + len, '0', n - len);
  } else if (len > n) {
    int i = n;
    s[i] = static_cast<char>(s[i] + 5);
    while (i > 0 && s[i] > '9') {
      s[i] = '0';
      s[--i]++;
    }
    if (s[0] > '9') {
      s[0] = '1';
      e++;
    }
  }
  std::memcpy(out, s, n);
  out[n] = '\0';
  *dexp = e;
  *negative = d->sign == 0 ? 1 : 0;
  return 0;
}

// Characters of the exponent form besides its digits: '.', 'e', two
// exponent digits, the signs and the hundreds digit.
static int fixed_part(int k, int negative) {
  return 4 + (negative ? 1 : 0) + (k < 0 ? 1 : 0) + (k < -99 || k > 99 ? 1 : 0);
}

// Length of the exponent form with nd digits and exponent k (one digit
// goes without its '.').
static int exp_form_length(int nd, int k, int negative) {
  return fixed_part(k, negative) + (nd > 1 ? nd : 0);
}

int dcbexp(const Decimal* d, char* out, int width, int dexp, int negative) {
  int fixed = fixed_part(dexp - 1, negative);
  if (fixed >= width) return seterr(E_BOUNDS, "");
  char digs[kDecMaxOutDigits + 1];
  int n = width - fixed;
  int k = 0;
  for (;;) {
    int e = 0;
    int neg = 0;
    int rc = dcbdgt(digs, d, n, &e, &neg);
    if (rc < 0) return rc;
    k = e - 1;
    while (n > 1 && digs[n - 1] == '0') n--;
    int len = exp_form_length(n, k, negative);
    if (len <= width) break;
    // The exponent after the rounding needs more characters than the one
    // the digit count was chosen from: choose again with fewer digits.
    n -= len - width;
    if (n < 1) return seterr(E_BOUNDS, "");
  }
  char* q = out;
  if (negative) *q++ = '-';
  *q++ = digs[0];
  if (n > 1) {
    *q++ = '.';
    std::memcpy(q, digs + 1, n - 1);
    q += n - 1;
  }
  *q++ = 'e';
  if (k < 0) *q++ = '-';
  int m = k < 0 ? -k : k;
  if (m >= 100) {
    *q++ = static_cast<char>('0' + m / 100);
    m %= 100;
  }
  *q++ = static_cast<char>('0' + m / 10);
  *q++ = static_cast<char>('0' + m % 10);
  *q = '\0';
  return 0;
}

// Decimal places the value needs to be written exactly.
static int places_needed(const Decimal* d) {
  int count = std::min<int>(d->count, kDecDigits);
  int f = 2 * (count - d->exponent);
  int last = count;
  while (last > 0 && d->digits[last - 1] == 0) {
    f -= 2;
    last--;
  }
  if (last > 0 && d->digits[last - 1] % 10 == 0) f--;
  return f > 0 ? f : 0;
}

int dcbstr(const Decimal* d, char* out, int width) {
  if (width < 0) width = 0;
  if (width <= kDecMaxOutDigits) std::memset(out, 0, width + 1);
  else out[0] = '\0';
  int f = places_needed(d);
  char digs[kDecMaxOutDigits + 1];
  int e = 0;
  int neg = 0;
  int rc = dcbdgt(digs, d, width, &e, &neg);
  if (rc < 0) return rc;
  int needed = (neg ? 2 : 1) + (f > 0 ? f + 1 : 0) + (e > 1 ? e - 1 : 0);
  if (needed > width) {
    if (dcbexp(d, out, width, e, neg) < 0) {
      out[0] = '\0';
      return seterr(E_RANGE, "");
    }
    return 0;
  }
  char* q = out;
  if (neg && (e > 0 || f > 0)) *q++ = '-';
  if (e > 0) {
    std::memcpy(q, digs, e);
    q += e;
  } else {
    *q++ = '0';
  }
  if (f > 0) {
    *q++ = '.';
    int zeros = e < 0 ? std::min(-e, f) : 0;
    std::memset(q, '0', zeros);
    q += zeros;
    std::memcpy(q, digs + std::max(e, 0), f - zeros);
    q += f - zeros;
  }
  *q = '\0';
  return 0;
}

}  // namespace tmr
