// typed_value.h - typed values, their type codes and their stored forms.
//
// The language evaluates expressions on `TypedValue`s and keeps them in
// variables, records, request buffers and wire messages in fixed binary
// forms. Each storage type (`ValueType`, 300 to 381) has a stored form whose
// size follows from the type and a one-byte size code k (`valsiz`):
//
//   code letter  meaning             field bytes     stored form
//   300  ","     byte                1               unsigned 0..255
//   301  "-"     short               2               signed, big-endian
//   302  "."     integer             4               signed, big-endian
//   303  "/"     decimal             k, 20 if k = 0  k = 0: raw Decimal form;
//                                                    else a DecKey of k bytes
//   304  "0"     float               4               IEEE single, LITTLE-endian
//   305  "1"     double              8               IEEE double, LITTLE-endian
//   306  "2"     fixed 8-bit text    k               low bytes, zero-filled, no
//                                                    terminator when full
//   307  "3"     date                k, 4 if k = 0   day number big-endian: 3
//                                                    bytes when k = 3, else 4
//   308  "4"     packed decimal      k >> 4          k & 15 decimal places
//   370  "r"     terminated text     k + 1           as 306 over k, then 0
//   378  "z"     fixed UCS-2 text    2k + 2          at most k characters
//                                                    big-endian, then 0 0
//   380  "|"     binary              2^(k+10)        4-byte big-endian length,
//                                                    then the bytes
//   381  "}"     long text           2^(k+10)        4-byte big-endian byte
//                                                    count, then big-endian
//                                                    UCS-2 and 0 0 (or UTF-8
//                                                    and 0 when asked for)
//
// The letter is code - 256 as a byte (wire_value.h). Byte orders are exactly
// these: integers and dates big-endian, floats and doubles little-endian;
// every form is written and read byte by byte, never by copying memory.
//
// A `TypedValue` holds only the evaluation types 0 (empty), 302, 303, 305,
// 307, 380 and 381; `typconv` maps each storage type to its evaluation type.
// It has no constructor: users zero it before first use. Its text is a
// WString owned by the value, made on first need in a memory zone of its own
// (room for 255 characters, or for a loaded text); a loaded binary points
// into the field it was loaded from and is not copied.
//
// Errors: conversion and type errors are 10 (E_TYPE, no name or the
// routine's name as said below), range errors 13, 50 from `exintg`, internal
// type errors 26 with the routine's name. A failed conversion may leave the
// value partly converted.
//
// NOTES: long-type size codes (380, 381) go up to kLongSizeCodeMax (a field of
// 1 GiB); a larger code has no field (valsiz 0) and is refused by the store
// and load routines. A date field of size code 1 or 2 is refused too.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/values/date.h"
#include "core/values/decimal.h"
#include "core/text/text.h"

namespace tmr {

// Type codes. The evaluation types are VT_EMPTY, VT_INT, VT_DECIMAL,
// VT_DOUBLE, VT_DATE, VT_BINARY and VT_LONGTEXT.
enum ValueType : uint16_t {
  VT_EMPTY = 0,
  VT_BYTE = 300,
  VT_SHORT = 301,
  VT_INT = 302,
  VT_DECIMAL = 303,
  VT_FLOAT = 304,
  VT_DOUBLE = 305,
  VT_TEXT8 = 306,
  VT_DATE = 307,
  VT_PACKED = 308,
  VT_TEXTZ = 370,
  VT_TEXT16 = 378,
  VT_BINARY = 380,
  VT_LONGTEXT = 381,
};

// Largest size code of the long types 380 and 381 (a field of 2^30 bytes).
constexpr int kLongSizeCodeMax = 20;
// Characters of a value's text when it is first made.
constexpr int kValTextRoom = 255;
// Size of the output buffer of `valtxt` (the longest text and a terminator).
constexpr int kValTextSize = 40;
// `ld_val`'s field size when the whole stored field is present.
constexpr size_t kWholeField = SIZE_MAX;

// The evaluator's value slot (48 bytes in the 32-bit layout; pointers make
// it larger here, the stored forms are unchanged).
struct TypedValue {
  double real;       // VT_DOUBLE
  int32_t integer;   // VT_INT; for VT_BINARY the capacity of its field
  DateNum date;      // VT_DATE
  uint16_t type;     // ValueType code, 0 empty
  Decimal decimal;   // VT_DECIMAL
  WString* text;     // VT_LONGTEXT: owned by the value, null until needed
  uint8_t* binary;   // VT_BINARY: 4-byte big-endian length, then the bytes
};

// ---- sizes and types (typed_value_size.cpp) ----

// Bytes of the stored field of `type` with size code k (see the table);
// 0 for an unknown type or a long-type size code outside 0..kLongSizeCodeMax.
int valsiz(int type, int k);

// The size code of a field of `bytes` bytes: 303 gives 0 for 20 and the byte
// count otherwise; 306 the byte count; 307 0 for 4, else the byte count; 308
// bytes x 16; 370 bytes - 1; 378 (bytes - 2) / 2; 380 and 381 the smallest k
// whose field 2^(k+10) holds the bytes (1024 and less give 0); others 0.
int sizcod(int type, int bytes);

// The evaluation type of storage type `type`. Returns it, or error 26
// "typconv" for an unknown code (0 included).
int typconv(int type);

// ---- store and load (typed_value_store.cpp, typed_value_load.cpp) ----

// Writes value v into `field` in the stored form of `type` and size code k;
// `utf8` not 0 writes a long text (381) as UTF-8. Converts v in place as
// needed (integer, decimal, double; a date becomes its compact text for the
// text types), so the caller's value may change type. A long text is cut
// (at a character) to fit the field, a binary to capacity - 4 bytes; the
// unused bytes of text and long fields are zeroed.
// Returns 0, or: 13 out of range (300 outside 0..255, 301 outside 16 bits,
// 304 beyond 1e30, a negative binary length); 10 a value that cannot be
// stored as that type (10 "st_val" for 378, 380 and 381); errors of the
// conversions; 26 "st_val" for a size code without field (308 below 16,
// 307 of 1 or 2, long types beyond kLongSizeCodeMax). The field may be
// partly written on failure only by 303 and 308 (never past valsiz bytes).
int st_val(uint8_t* field, int type, int k, TypedValue* v, int utf8);

// A text value v (381) made the text an 8-bit text field (306, 370) holds
// for it, whatever its length: each character the byte st_val stores for
// it, read back as Latin-1, the text ending at the first character stored
// as a zero byte. A value compared with such a field goes through it, so
// that a field is found by the value it was written with. Other values
// are left as they are. Returns 0.
int fit_text8(TypedValue* v);

// Loads the field of `type` and size code k into v, which takes the field's
// evaluation type. Texts go into v's own WString (made when missing, grown
// as needed); a binary (380) is not copied: v.binary points at the field and
// v.integer holds the bytes of the field that are present (its capacity, or
// `avail` when fewer). `utf8` not 0 reads a long text as UTF-8.
// `avail` is the number of bytes present from `field` on (a message may end
// before the fixed field does): the 380/381 count must lie within them.
// Returns 0, or: 10 for an unknown type; 19 "ld_val" when the field (or a
// long type's count) runs past `avail`, or a packed decimal has a bad digit
// or sign; 50 "ld_val" when a long type's count exceeds its field's capacity
// - 4; 50 for bad UTF-8; 13 for a raw decimal or DecKey that is not valid;
// 26 "ld_val" for a size code without field; memory errors of the text.
// v's type is unchanged on failure (its text may have been grown).
int ld_val(TypedValue* v, const uint8_t* field, int type, int k, int utf8,
           size_t avail = kWholeField);

// ld_val of the field after a 2-byte header (type - 256, size code).
int ldhval(TypedValue* v, const uint8_t* field);

// valsiz of a header-prefixed field, plus the 2 header bytes.
int hvalsz(const uint8_t* field);

// ---- conversions (typed_value_convert.cpp) ----

// Converts v in place to evaluation type t (302, 303, 305, 307, 381); equal
// types do nothing. A text becomes a number by parsing, a date its day
// number; 307 from an empty text gives the empty date, from another text
// `old_date`, from an integer that day number. Returns 0, or error 10
// "rsconv" for t = 380, 26 "rsconv" for another t, or the conversion's error.
int rsconv(TypedValue* v, int t);

// In place to 303: 302 exactly, 305 through 10 significant digits (13 when
// beyond 1e80), 303 unchanged. Returns 0, 13, or 10 for other types.
int todcb(TypedValue* v);

// In place to 302 through `exintg` (303, 305), 302 unchanged. Returns 0, 50
// "exintg" when the value does not fit, or 10 for other types.
int toint(TypedValue* v);

// In place to 305: 303 nearest, 302 exactly, 305 unchanged. Returns 0, 13
// from the decimal, or 10 for other types.
int todbl(TypedValue* v);

// The value as a 32-bit integer into *out: the integer, the day number, the
// decimal or the double truncated toward zero (a text is parsed into v's
// decimal first). Returns 0; 50 "exintg" when it does not fit; 26 "exintg"
// (or "islong") for other types; 13 from parsing. *out untouched on failure.
int exintg(TypedValue* v, int32_t* out);

// 1 when the value, truncated toward zero, lies in -2147483648..2147483647,
// else 0: 302 and 307 always; 303 and 305 by value; a text (381) is parsed
// into v's decimal first. Returns error 26 "islong" for other types, 13
// from parsing.
int islong(TypedValue* v);

// A text value becomes 303, then 302 when whole and within 32 bits.
// Returns 0, 13 from parsing, or 10 "strnum" when v is not a text.
int strnum(TypedValue* v);

// A text value (its 8-bit form, yyyymmdd or yymmdd) becomes a date (307).
// Returns 0, 10 for a text of another length, 56 for an invalid date, or 26
// "old_date" when v is not a text.
int old_date(TypedValue* v);

// ---- setters (typed_value_set.cpp; val_setint in line) ----
// Each makes v a value of one type. The text setters keep v's own text
// object (made with room for kValTextRoom characters when missing, grown as
// needed) and return 0 or the memory error (v's type then unchanged); the
// others return 0.

inline int val_setint(TypedValue* v, int32_t i) {
  v->type = VT_INT;
  v->integer = i;
  return 0;
}
int val_setdbl(TypedValue* v, double x);
int val_setdate(TypedValue* v, DateNum d);  // no range check
// The text of `len` UCS-2 characters at s (len < 0: up to its terminator);
// s may lie inside v's own text buffer.
int val_settext(TypedValue* v, const char16_t* s, int len);
// An 8-bit text (each byte the character of that code).
int val_settext8(TypedValue* v, const char* s);

// ---- text forms and copies (typed_value_text.cpp, typed_value_copy.cpp) --

// Writes the value's text form into `out` (kValTextSize bytes): 302 "%d";
// 303 its decimal text, trailing zeros after the point cut (and a point
// left last) unless it has an exponent; 305 "%.*g" with 10 digits; 307 the
// date text dd/mm/yyyy. 381 writes nothing. Returns 0 or, for a 303 text
// with an exponent and every 305, 1 (an "e" not followed by "-") or 2 (an
// "e-"); 0 for no exponent. Errors: 10 (no name) for other types, 13 or 56
// from the formatting.
int valtxt(TypedValue* v, char* out);

// As valtxt, then v becomes a text holding that form (a text keeps its
// text). Returns valtxt's result, or a memory error.
int valstr(TypedValue* v);

// Copies the 8-bit form of a text value into `out` (at most size - 1
// characters, terminated). Returns the length copied, or error 10
// "restostr" when v is not a text.
int restostr(char* out, int size, const TypedValue* v);

// Copies src into dst, which takes src's type: 302, 303, 305, 307 copy
// their member; 381 copies the text into dst's own WString (made when
// missing); any other type copies every member except the text pointer
// (a binary then shares its buffer; dst keeps its own text object).
// Returns 0 or a memory error.
int cpyval(TypedValue* dst, const TypedValue* src);

// cpyval, then dst is converted back to its former type (`rsconv`).
// Returns 0 or the error of either step.
int asgval(TypedValue* dst, const TypedValue* src);

// ---- comparison and limits (typed_value_compare.cpp, _limits.cpp) ----

// Compares a and b into *result (-1, 0, 1): two integers directly; with a
// double the other becomes a double and the two are equal within 1e-9 of
// the smaller magnitude; with a decimal the other becomes a decimal; with a
// date the other must be a date or a text read as a date; two texts by
// UCS-2 character; two binaries by length, then bytes. Operands are
// converted in place. Returns 0, or error 10 (no name) for other pairs, or
// a conversion's error.
int cmpval(TypedValue* a, TypedValue* b, int* result);

// -1, 0 or 1 by the sign of an integer, double (0 below 1e-10 in magnitude)
// or decimal; 0 for other types.
int sgnval(const TypedValue* v);

// Sets v to the largest (maxval) or smallest (minval) value of storage type
// `type`, as its evaluation type: 300 255/0; 301 32767/-32768; 302
// 2147483647/-2147483648; 303 and 305 +/-9.99999999e79; 304 +/-1e30; 307
// 3068037/0; 308 +/- 31 nines; text types 255 characters U+FFFF / the empty
// text. Returns 0, error 10 "maxval"/"minval" for 380, 26 for other types,
// or a memory error.
int maxval(TypedValue* v, int type);
int minval(TypedValue* v, int type);

}  // namespace tmr
