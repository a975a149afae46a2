// typed_value_limits.cpp - the largest and smallest value of each storage
// type (`maxval`, `minval`), the start values of minimum and maximum
// searches.
#include <cstdint>

#include "core/mem/mem.h"
#include "core/values/typed_value_internal.h"

namespace tmr {
namespace {

// The largest double and decimal magnitude of the language.
constexpr double kRealMax = 9.99999999e79;
constexpr double kFloatMax = 1e30;
// Bytes of the packed decimal of 31 nines.
constexpr int kPackedMaxLen = 16;
// The largest character, filling the largest text.
constexpr char16_t kTextMaxChar = 0xFFFF;

int set_text(TypedValue* v, int n, char16_t c) {
  int r = val_textroom(v, n);
  if (r < 0) return r;
  for (int i = 0; i < n; ++i) v->text->text[i] = c;
  v->text->text[n] = 0;
  v->text->len = n;
  v->type = VT_LONGTEXT;
  return 0;
}

// Plus or minus 31 nines: 15 bytes 0x99 and the sign byte 0x9C or 0x9D.
int set_packed(TypedValue* v, bool negative) {
  uint8_t packed[kPackedMaxLen];
  for (int i = 0; i < kPackedMaxLen - 1; ++i) packed[i] = 0x99;
  packed[kPackedMaxLen - 1] = negative ? 0x9D : 0x9C;
  int r = pckdcb(packed, kPackedMaxLen, &v->decimal, 0);
  if (r < 0) return r;
  v->type = VT_DECIMAL;
  return 0;
}

int set_limit(TypedValue* v, int type, bool largest, const char* name) {
  switch (type) {
    case VT_BYTE: return val_setint(v, largest ? 255 : 0);
    case VT_SHORT: return val_setint(v, largest ? 32767 : -32768);
    case VT_INT: return val_setint(v, largest ? INT32_MAX : INT32_MIN);
    case VT_DECIMAL:
      v->decimal = largest ? dcb_max : dcb_min;
      v->type = VT_DECIMAL;
      return 0;
    case VT_FLOAT: return val_setdbl(v, largest ? kFloatMax : -kFloatMax);
    case VT_DOUBLE: return val_setdbl(v, largest ? kRealMax : -kRealMax);
    case VT_TEXT8: case VT_TEXTZ: case VT_TEXT16: case VT_LONGTEXT:
      return set_text(v, largest ? kValTextRoom : 0, kTextMaxChar);
    case VT_DATE:
      v->date = largest ? kDateMax : kDateEmpty;
      v->type = VT_DATE;
      return 0;
    case VT_PACKED: return set_packed(v, !largest);
    case VT_BINARY: return seterr(E_TYPE, name);
    default: return seterr(E_INVALID, name);
  }
}

}  // namespace

int maxval(TypedValue* v, int type) { return set_limit(v, type, true, "maxval"); }
int minval(TypedValue* v, int type) { return set_limit(v, type, false, "minval"); }

}  // namespace tmr
