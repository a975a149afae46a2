// value_join.cpp - joining two texts with one blank (`stujoin`), the text
// minus text of the language.
//
// NOTES: a first text that, without its trailing blanks, already fills the
// maximum is left as it is (its length is returned), never emptied.
#include "core/text/text.h"
#include "core/values/value_arith.h"

namespace tmr {

int stujoin(char16_t* first, const char16_t* second, int max) {
  int len = stulen(first);
  int n = len;
  while (n > 0 && is_classw(first[n - 1], CC_BLANK)) --n;
  if (n >= max) return len;
  first[n++] = u' ';
  while (*second != 0 && is_classw(*second, CC_BLANK)) ++second;
  while (*second != 0 && n < max) first[n++] = *second++;
  first[n] = 0;
  return n;
}

}  // namespace tmr
