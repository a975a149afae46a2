// typed_value_text.cpp - the text form of a value (`valtxt`, `valstr`) and
// the 8-bit copy of a text value (`restostr`).
#include <cstdio>
#include <cstring>

#include "core/mem/mem.h"
#include "core/text/text.h"
#include "core/values/typed_value_internal.h"

namespace tmr {
namespace {

// Longest decimal text.
constexpr int kDecimalText = 37;
// Significant digits of a double's text.
constexpr int kDoubleDigits = 10;

// Cuts trailing zeros after the point, and a point left last.
void trim_fraction(char* text) {
  if (std::strchr(text, '.') == nullptr) return;
  size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == '0') text[--n] = '\0';
  if (n > 0 && text[n - 1] == '.') text[--n] = '\0';
}

}  // namespace

int valtxt(TypedValue* v, char* out) {
  switch (v->type) {
    case VT_INT:
      std::snprintf(out, kValTextSize, "%d", v->integer);
      return 0;
    case VT_DECIMAL: {
      int r = dcbstr(&v->decimal, out, kDecimalText);
      if (r < 0) return r;
      int e = expsgn(out);
      if (e == 0) trim_fraction(out);
      return e;
    }
    case VT_DOUBLE:
      std::snprintf(out, kValTextSize, "%.*g", kDoubleDigits, v->real);
      return expsgn(out);
    case VT_DATE:
      return date_fmt(v->date, out);
    case VT_LONGTEXT:
      return 0;
    default:
      return seterr(E_TYPE, "");
  }
}

int valstr(TypedValue* v) {
  char text[kValTextSize];
  int r = valtxt(v, text);
  if (r < 0 || v->type == VT_LONGTEXT) return r;
  int w = val_settext8(v, text);
  return w < 0 ? w : r;
}

int restostr(char* out, int size, const TypedValue* v) {
  if (v->type != VT_LONGTEXT) return seterr(E_TYPE, "restostr");
  return stutoa(out, val_textbuf(v), size);
}

}  // namespace tmr
