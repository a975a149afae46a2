// typed_value_load.cpp - reading a stored field into a value (`ld_val`).
//
// The field's bytes may come from outside the process (records of files,
// messages), so every count is checked: a long field's 4-byte count against
// the field's capacity and against the bytes actually present, a raw
// decimal, a DecKey and a packed decimal digit by digit, UTF-8 sequence by
// sequence. Nothing past the field (or past `avail` bytes) is read.
//
// NOTES: a loaded binary is not copied: the value points at the field.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <bit>
#include <cstring>

#include "core/mem/mem.h"
#include "core/values/typed_value_internal.h"
#include "core/text/text.h"

namespace tmr {
namespace {

uint64_t get_le(const uint8_t* p, int n) {
  uint64_t bits = 0;
  for (int i = n - 1; i >= 0; --i) bits = bits << 8 | p[i];
  return bits;
}

// A single widens through its 6-significant-digit text, so that a float
// stored from 0.1 loads as the double 0.1.
double widen_float(const uint8_t* field) {
  uint32_t bits = static_cast<uint32_t>(get_le(field, 4));
  float f;
  std::memcpy(&f, &bits, sizeof f);
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", static_cast<double>(f));
  return std::strtod(text, nullptr);
}

// Starts a text of at most n characters in v's text object.
int text_start(TypedValue* v, int n, char16_t** out) {
  int r = val_textroom(v, n);
  if (r < 0) return r;
  *out = v->text->text;
  return 0;
}

void text_end(TypedValue* v, int n) {
  v->text->text[n] = 0;
  v->text->len = n;
}

// 306 and 370: at most k bytes, stopping at a zero byte.
int load_text8(TypedValue* v, const uint8_t* field, int k) {
  int n = 0;
  while (n < k && field[n] != 0) ++n;
  char16_t* t;
  int r = text_start(v, n, &t);
  if (r < 0) return r;
  for (int i = 0; i < n; ++i) t[i] = field[i];
  text_end(v, n);
  return 0;
}

// Big-endian UCS-2 of at most max characters, stopping at a zero character.
int load_text16(TypedValue* v, const uint8_t* src, int max) {
  // A text object that holds max characters (one made now, with room for
  // 255, or one with room already) takes them in one pass up to the zero
  // character.
  if (v->text == nullptr && max <= kValTextRoom) {
    int r = val_textroom(v, max);
    if (r < 0) return r;
  }
  if (v->text != nullptr && v->text->text != nullptr && v->text->cap > max) {
    int n = stbntou(v->text->text, src, max);
    text_end(v, n);
    return 0;
  }
  int n = stbnlen(src, max);
  char16_t* t;
  int r = text_start(v, n, &t);
  if (r < 0) return r;
  stbntou(t, src, n);
  text_end(v, n);
  return 0;
}

int load_utf8(TypedValue* v, const uint8_t* src, int bytes) {
  char16_t* t;
  int r = text_start(v, bytes, &t);
  if (r < 0) return r;
  int n = bytes == 0 ? 0 : u8ntow(t, reinterpret_cast<const char*>(src), bytes, bytes + 1);
  if (n < 0) {
    text_end(v, 0);
    return n;
  }
  text_end(v, n);
  return 0;
}

// 380 and 381: the 4-byte count must lie within the field's capacity and
// within the bytes present. Sets *count.
int long_count(const uint8_t* field, int64_t cap, size_t avail, int64_t* count) {
  if (avail < 4) return seterr(E_FORMAT, "ld_val");
  int64_t n = wire_get32u(field);
  if (n > cap - 4) return seterr(E_BOUNDS, "ld_val");
  if (static_cast<uint64_t>(n) + 4 > avail) return seterr(E_FORMAT, "ld_val");
  *count = n;
  return 0;
}

int load_long(TypedValue* v, const uint8_t* field, int type, int k, int utf8, size_t avail) {
  int64_t cap = long_capacity(k);
  int64_t count = 0;
  int r = long_count(field, cap, avail, &count);
  if (r < 0) return r;
  if (type == VT_BINARY) {
    // The value points into the field; the caller keeps it alive.
    v->binary = const_cast<uint8_t*>(field);
    v->integer = static_cast<int32_t>(std::min<uint64_t>(static_cast<uint64_t>(cap), avail));
    return 0;
  }
  if (utf8) return load_utf8(v, field + 4, static_cast<int>(count));
  return load_text16(v, field + 4, static_cast<int>(count / 2));
}

int load_decimal(TypedValue* v, const uint8_t* field, int type, int k) {
  Decimal d;
  if (type == VT_PACKED) {
    int r = pckdcb(field, k >> 4, &d, k & 15);
    if (r == -1) return seterr(E_FORMAT, "ld_val");
    if (r < 0) return r;
  } else {
    int r = k == 0 ? rawdcb(field, &d) : dcbdky(field, k, &d);
    if (r < 0) return r;
  }
  v->decimal = d;
  return 0;
}

// Checks the type and size code; sets *size to the fixed field's bytes.
int check_field(int type, int k, int* size) {
  *size = valsiz(type, k);
  switch (type) {
    case VT_BYTE: case VT_SHORT: case VT_INT: case VT_DECIMAL: case VT_FLOAT:
    case VT_DOUBLE: case VT_TEXT8: case VT_TEXTZ: case VT_TEXT16:
      return 0;
    case VT_DATE:
      return (k == 1 || k == 2) ? seterr(E_INVALID, "ld_val") : 0;
    case VT_PACKED: case VT_BINARY: case VT_LONGTEXT:
      return *size == 0 ? seterr(E_INVALID, "ld_val") : 0;
    default:
      return seterr(E_TYPE, "");
  }
}

}  // namespace

int ld_val(TypedValue* v, const uint8_t* field, int type, int k, int utf8, size_t avail) {
  // The commonest fields first: an integer, a raw decimal and a text.
  if (type == VT_INT && avail >= 4) {
    v->integer = static_cast<int32_t>(wire_get32u(field));
    v->type = VT_INT;
    return 0;
  }
  if (type == VT_DECIMAL && k == 0 && avail >= static_cast<size_t>(kDecRawSize)) {
    int r = rawdcb(field, &v->decimal);  // unchanged on failure
    if (r < 0) return r;
    v->type = VT_DECIMAL;
    return 0;
  }
  // A UCS-2 text field (a Char variable or element): no size dispatch.
  if (type == VT_TEXT16 && avail >= static_cast<size_t>(2 * k + 2)) {
    int r = load_text16(v, field, k);
    if (r < 0) return r;
    v->type = VT_LONGTEXT;
    return 0;
  }
  int size;
  int r = check_field(type, k, &size);
  if (r < 0) return r;
  bool is_long = type == VT_BINARY || type == VT_LONGTEXT;
  if (!is_long && static_cast<size_t>(size) > avail) return seterr(E_FORMAT, "ld_val");
  switch (type) {
    case VT_BYTE: v->integer = field[0]; break;
    case VT_SHORT: v->integer = static_cast<int16_t>(wire_get16u(field)); break;
    case VT_INT: v->integer = static_cast<int32_t>(wire_get32u(field)); break;
    case VT_FLOAT: v->real = widen_float(field); break;
    case VT_DOUBLE: {
      uint64_t bits = get_le(field, 8);
      std::memcpy(&v->real, &bits, sizeof bits);
      break;
    }
    case VT_DATE:
      v->date = k == 3 ? static_cast<DateNum>(wire_get24u(field))
                       : static_cast<DateNum>(wire_get32u(field));
      break;
    case VT_DECIMAL: case VT_PACKED: r = load_decimal(v, field, type, k); break;
    case VT_TEXT8: case VT_TEXTZ: r = load_text8(v, field, k); break;
    case VT_TEXT16: r = load_text16(v, field, k); break;
    default: r = load_long(v, field, type, k, utf8, avail); break;
  }
  if (r < 0) return r;
  v->type = static_cast<uint16_t>(typconv(type));
  return 0;
}

int ldhval(TypedValue* v, const uint8_t* field) {
  return ld_val(v, field + 2, field[0] + 256, field[1], 0);
}

}  // namespace tmr
