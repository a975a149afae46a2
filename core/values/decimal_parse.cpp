// decimal_parse.cpp - reading Decimals from 8-bit text.
//
// The text is read as 0.DIGITS x 10^dexp: blanks, a sign, digits with at
// most one point, then an optional exponent. The digit characters are
// paired into base-100 digits so that the pairs line up with the decimal
// point, and the normaliser does the rest.
//
// NOTES
// - At most 32 significant digit characters are kept; later ones still
//   move the point (before it) but never influence the rounding.
// - The decimal exponent is kept within +-kParseExpLimit while it is read, so a
//   text like "1e99999999999" gives error 13 and "1e-99999999999" zero,
//   never a wrapped exponent.
#include <cstdint>

#include "core/values/decimal.h"
#include "core/text/text.h"

namespace tmr {

namespace {

constexpr int kKeptChars = 32;
// Far beyond any exponent a Decimal can hold (|dexp| <= 140 or so), far
// below the int range.
constexpr int64_t kParseExpLimit = 1000000;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int64_t clamp_exp(int64_t e) {
  if (e > kParseExpLimit) return kParseExpLimit;
  if (e < -kParseExpLimit) return -kParseExpLimit;
  return e;
}

// Reads the signed integer after 'e': white space, a sign, digits. Nothing
// readable gives 0. Saturates at +-kParseExpLimit.
int64_t read_exponent(const char* p) {
  while (is_space(*p)) p++;
  bool neg = false;
  if (*p == '-' || *p == '+') neg = *p++ == '-';
  int64_t v = 0;
  for (; is_digit(*p); p++) v = clamp_exp(v * 10 + (*p - '0'));
  return neg ? -v : v;
}

}  // namespace

int dcbdig(const char* chars, uint8_t* out, int parity) {
  int n = 0;
  bool pending = parity != 0;  // a tens digit waits for its units
  bool any = false;
  int tens = 0;
  for (const char* p = chars; is_digit(*p); p++) {
    any = true;
    if (pending) {
      out[n++] = static_cast<uint8_t>(tens * 10 + (*p - '0'));
      pending = false;
    } else {
      tens = *p - '0';
      pending = true;
    }
  }
  if (pending && any) out[n++] = static_cast<uint8_t>(tens * 10);
  return n;
}

int dcbasc(Decimal* out, const char* text) {
  const char* p = skipbl(text);
  const char* start = p;
  int sign = 1;
  if (*p == '-' || *p == '+') sign = *p++ == '-' ? 0 : 1;

  char kept[kKeptChars + 1];
  int nkept = 0;
  int64_t dexp = 0;
  bool point = false;
  for (;; p++) {
    if (*p == '.' && !point) {
      point = true;
      continue;
    }
    if (!is_digit(*p)) break;
    if (nkept == 0 && *p == '0') {
      if (point) dexp = clamp_exp(dexp - 1);
      continue;
    }
    if (!point) dexp = clamp_exp(dexp + 1);
    if (nkept < kKeptChars) kept[nkept++] = *p;
  }
  kept[nkept] = '\0';
  if (p == start) {
    *out = dcb_zero;
    return 0;
  }
  if (*p == 'e' || *p == 'E') dexp = clamp_exp(dexp + read_exponent(p + 1));

  uint8_t digits[kKeptChars / 2 + 1];
  bool odd = (dexp % 2) != 0;
  int n = dcbdig(kept, digits, odd ? 1 : 0);
  // (dexp + 1) / 2 rounded down.
  int64_t e = dexp + 1;
  int exponent = static_cast<int>(e >= 0 ? e / 2 : -((-e + 1) / 2));
  return dcbmak(out, sign, exponent, digits, n);
}

}  // namespace tmr
