// typed_value_store.cpp - writing a value in the stored form of a storage
// type (`st_val`).
//
// The value is first converted in place to what the type stores (integer,
// decimal, double, text or date), then written byte by byte: integers and
// dates big-endian, floats and doubles little-endian, texts as low bytes or
// big-endian UCS-2, long texts with their 4-byte count.
//
// NOTES: a long text with the UTF-8 flag is cut by its UTF-8 byte length
// (at a character boundary) so that the bytes and the terminator fit the
// field; the unused bytes of text and long fields are zeroed, so a stored
// field never carries stale memory.
#include <cmath>
#include <bit>
#include <cstring>

#include "core/mem/mem.h"
#include "core/values/typed_value_internal.h"

namespace tmr {
namespace {

int as_int(TypedValue* v) { return v->type == VT_INT ? 0 : toint(v); }
int as_dec(TypedValue* v) { return v->type == VT_DECIMAL ? 0 : todcb(v); }
int as_dbl(TypedValue* v) { return v->type == VT_DOUBLE ? 0 : todbl(v); }

// A text, or a date made its compact text; anything else is error 10.
int as_text(TypedValue* v, const char* name) {
  if (v->type == VT_LONGTEXT) return 0;
  if (v->type == VT_DATE) return date_to_text(v);
  return seterr(E_TYPE, name);
}

void put_le(uint8_t* p, uint64_t bits, int n) {
  for (int i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(bits >> (8 * i));
}

int store_integer(uint8_t* field, int type, TypedValue* v) {
  int r = as_int(v);
  if (r < 0) return r;
  int32_t i = v->integer;
  if (type == VT_BYTE) {
    if (i < 0 || i > 255) return seterr(E_RANGE, "");
    field[0] = static_cast<uint8_t>(i);
  } else if (type == VT_SHORT) {
    if (i < -32768 || i > 32767) return seterr(E_RANGE, "");
    wire_put16(field, static_cast<uint32_t>(i));
  } else {
    wire_put32(field, static_cast<uint32_t>(i));
  }
  return 0;
}

int store_decimal(uint8_t* field, int type, int k, TypedValue* v) {
  if (type == VT_PACKED && (k >> 4) == 0) return seterr(E_INVALID, "st_val");
  int r = as_dec(v);
  if (r < 0) return r;
  if (type == VT_PACKED) {
    if (dcbpck(&v->decimal, field, k >> 4, k & 15) < 0) return seterr(E_INVALID, "st_val");
    return 0;
  }
  return k == 0 ? dcbraw(&v->decimal, field) : dcbeky(&v->decimal, field, k);
}

int store_real(uint8_t* field, int type, TypedValue* v) {
  int r = as_dbl(v);
  if (r < 0) return r;
  if (type == VT_FLOAT) {
    if (!(std::fabs(v->real) <= 1e30)) return seterr(E_RANGE, "");
    float f = static_cast<float>(v->real);
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    put_le(field, bits, 4);
  } else {
    uint64_t bits;
    std::memcpy(&bits, &v->real, sizeof bits);
    put_le(field, bits, 8);
  }
  return 0;
}

int store_date(uint8_t* field, int k, TypedValue* v) {
  if (k == 1 || k == 2) return seterr(E_INVALID, "st_val");
  if (v->type == VT_LONGTEXT) {
    int r = old_date(v);
    if (r < 0) return r;
  } else if (v->type != VT_DATE) {
    return seterr(E_TYPE, "");
  }
  uint32_t n = static_cast<uint32_t>(v->date);
  if (k == 3) wire_put24(field, n);
  else wire_put32(field, n);
  return 0;
}

// The byte an 8-bit text field keeps for character c: its low byte.
inline uint8_t text8_byte(char16_t c) { return static_cast<uint8_t>(c & 0xff); }

// 306 and 370: the low byte of each character up to the first zero or k
// characters, zero-filled; 370 ends with one more zero byte.
int store_text8(uint8_t* field, int type, int k, TypedValue* v) {
  int r = as_text(v, "");
  if (r < 0) return r;
  const char16_t* s = val_textbuf(v);
  int len = val_textlen(v);
  std::memset(field, 0, static_cast<size_t>(type == VT_TEXTZ ? k + 1 : k));
  for (int i = 0; i < k && i < len && s[i] != 0; ++i) field[i] = text8_byte(s[i]);
  return 0;
}

// 378: at most k characters big-endian, then zero bytes to the field's end.
int store_text16(uint8_t* field, int k, TypedValue* v) {
  int r = as_text(v, "st_val");
  if (r < 0) return r;
  const char16_t* s = val_textbuf(v);
  int len = val_textlen(v);
  int n = len < k ? len : k;
  int i = stuntob(field, s, n);
  std::memset(field + 2 * i, 0, static_cast<size_t>(2 * (k - i) + 2));
  return 0;
}

int store_longtext(uint8_t* field, int k, TypedValue* v, int utf8) {
  int64_t cap = long_capacity(k);
  if (cap == 0) return seterr(E_INVALID, "st_val");
  int r = as_text(v, "st_val");
  if (r < 0) return r;
  const char16_t* s = val_textbuf(v);
  int len = val_textlen(v);
  int64_t used;
  if (utf8) {
    int bytes = utf8_write(field + 4, static_cast<int>(cap - 5), s, len);
    wire_put32(field, static_cast<uint32_t>(bytes));
    field[4 + bytes] = 0;
    used = 4 + bytes + 1;
  } else {
    int n = len < (cap - 4) / 2 - 1 ? len : static_cast<int>((cap - 4) / 2 - 1);
    wire_put32(field, static_cast<uint32_t>(2 * n));
    for (int i = 0; i < n; ++i) wire_put16(field + 4 + 2 * i, s[i]);
    wire_put16(field + 4 + 2 * n, 0);
    used = 4 + 2 * int64_t{n} + 2;
  }
  std::memset(field + used, 0, static_cast<size_t>(cap - used));
  return 0;
}

int store_binary(uint8_t* field, int k, TypedValue* v) {
  int64_t cap = long_capacity(k);
  if (cap == 0) return seterr(E_INVALID, "st_val");
  if (v->type != VT_BINARY) return seterr(E_TYPE, "st_val");
  int32_t len = bin_len(v);
  if (len < 0) return seterr(E_RANGE, "");
  if (len > cap - 4) len = static_cast<int32_t>(cap - 4);
  // A loaded binary may point at this very field: move, do not copy.
  if (len > 0) std::memmove(field + 4, v->binary + 4, static_cast<size_t>(len));
  wire_put32(field, static_cast<uint32_t>(len));
  std::memset(field + 4 + len, 0, static_cast<size_t>(cap - 4 - len));
  return 0;
}

}  // namespace

int st_val(uint8_t* field, int type, int k, TypedValue* v, int utf8) {
  switch (type) {
    case VT_BYTE: case VT_SHORT: case VT_INT: return store_integer(field, type, v);
    case VT_DECIMAL: case VT_PACKED: return store_decimal(field, type, k, v);
    case VT_FLOAT: case VT_DOUBLE: return store_real(field, type, v);
    case VT_TEXT8: case VT_TEXTZ: return store_text8(field, type, k, v);
    case VT_DATE: return store_date(field, k, v);
    case VT_TEXT16: return store_text16(field, k, v);
    case VT_LONGTEXT: return store_longtext(field, k, v, utf8);
    case VT_BINARY: return store_binary(field, k, v);
    default: return seterr(E_TYPE, "");
  }
}

int fit_text8(TypedValue* v) {
  if (v->type != VT_LONGTEXT || v->text == nullptr) return 0;
  WString* w = v->text;
  int i = 0;
  for (; i < w->len && text8_byte(w->text[i]) != 0; ++i) w->text[i] = text8_byte(w->text[i]);
  w->len = i;
  w->text[i] = 0;
  return 0;
}

}  // namespace tmr
