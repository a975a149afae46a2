// text_number.cpp - decimal text of an integer in a fixed width, 8-bit and
// UCS-2 (`itoaw`, `itostu`).
//
// NOTES: the sign takes one position of the width; a number too wide for
// its width shows as asterisks after the sign, so that a column never
// silently shows a wrong value.
#include <cstdint>

#include "core/text/text.h"

namespace tmr {

namespace {

template <class C>
C* to_width(C* dest, int32_t number, int width) {
  int64_t v = number;
  C* p = dest;
  if (v < 0) {
    *p++ = C('-');
    v = -v;
    if (width > 0) --width;
  }
  C* after_sign = p;
  char digits[12];
  int nd = 0;
  do {
    digits[nd++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  if (width <= 0) {
    while (nd > 0) *p++ = C(digits[--nd]);
  } else if (nd > width) {
    for (int i = 0; i < width; ++i) *p++ = C('*');
  } else {
    for (int i = nd; i < width; ++i) *p++ = C('0');
    while (nd > 0) *p++ = C(digits[--nd]);
  }
  *p = C(0);
  return after_sign;
}

}  // namespace

char* itoaw(char* dest, int32_t number, int width) {
  return to_width(dest, number, width);
}

char16_t* itostu(char16_t* dest, int32_t number, int width) {
  return to_width(dest, number, width);
}

}  // namespace tmr
