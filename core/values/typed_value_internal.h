// typed_value_internal.h - helpers shared by the typed-value sources.
//
// Big-endian and little-endian byte access, the value's own text object,
// and the writer of long fields that both the stored form and the counted
// wire form use. Not for use outside the typed-value, wire-value and
// value-arithmetic sources.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/values/typed_value.h"
#include "core/mem/mem.h"

namespace tmr {


// Capacity in bytes of a long field (380, 381) of size code k, 0 when k is
// outside 0..kLongSizeCodeMax.
inline int64_t long_capacity(int k) {
  return (k < 0 || k > kLongSizeCodeMax) ? 0 : int64_t{1} << (k + 10);
}

// Length of a binary value (its 4-byte big-endian head; 0 without buffer),
// as a signed number.
inline int32_t bin_len(const TypedValue* v) {
  return v->binary ? static_cast<int32_t>(wire_get32u(v->binary)) : 0;
}

// The value's text, its length and its 8-bit form.
inline int val_textlen(const TypedValue* v) { return wst_len(v->text); }
inline const char16_t* val_textbuf(const TypedValue* v) {
  static const char16_t kEmpty[1] = {0};
  return (v->text && v->text->text) ? v->text->text : kEmpty;
}

// Makes sure v has a text object with room for n characters and the
// terminator (made in a zone of its own with room for at least
// kValTextRoom characters). Returns 0 or the memory error.
int val_textroom(TypedValue* v, int n);

// Makes a date value its compact text yyyymmdd (000000 for the empty date)
// and marks it 381. Returns 0, 56 for an invalid day number, or the memory
// error.
int date_to_text(TypedValue* v);

// Bytes of the UTF-8 form of the first n characters of text.
int64_t utf8_length(const char16_t* text, int n);

// Writes the characters of text (n of them) as UTF-8 into at most room
// bytes, stopping before a character that does not fit. Writes no
// terminator. Returns the bytes written.
int utf8_write(uint8_t* out, int room, const char16_t* text, int n);

}  // namespace tmr
