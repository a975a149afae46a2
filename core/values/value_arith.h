// value_arith.h - the four operations and the truth test on typed values.
//
// The one place that decides the type rules of the language's arithmetic:
// which operand is converted to which type, when an integer result becomes a
// Decimal, how dates and texts take part, and which results are out of
// range. Every operation works in place: the first operand receives the
// result; the second is read and, where said, converted in place too.
//
// Limits: integers are signed 32-bit (a sum that leaves the range fails with
// error 13; a difference, product or uneven quotient that leaves it becomes
// a Decimal); a double result of magnitude 1e80 or more fails with error 13,
// one below 1e-79 becomes 0.0; a date result lies in 0..3068037 (error 56).
//
// Errors carry an empty name unless said. On failure the first operand may
// already be changed (converted, or holding an out-of-range double or date):
// callers discard it.
#pragma once

#include "core/values/typed_value.h"

namespace tmr {

// 1 when v is zero (integer 0, decimal without digits, double exactly 0.0),
// 0 when not, or error 10 for any other type.
int val_zero(const TypedValue* v);

// a = a + b. Two integers: the sum, error 13 out of range (a unchanged). A
// text first appends b's text (a date b becomes its compact yyyymmdd text
// first); a date a with a text b becomes its compact text followed by b's.
// A date plus an integer (either order) moves the date. Otherwise double if
// either is, else Decimal. Returns 0 or 10, 13, 50, 56, a memory error.
int val_add(TypedValue* a, TypedValue* b);

// a = a - b. Two integers: the difference, a Decimal when it leaves 32 bits.
// With a text: the texts are joined with `stujoin` (a date operand becomes
// its compact text). Date minus date: the integer number of days; date
// minus a number: the date moved back. Otherwise as val_add. Returns 0 or
// 10, 13, 50, 56, a memory error.
int val_sub(TypedValue* a, TypedValue* b);

// a = a * b. Two integers: the product, a Decimal when it leaves
// -2147483647..2147483647. Otherwise double if either is, else Decimal.
// Returns 0 or 10, 13.
int val_mul(TypedValue* a, TypedValue* b);

// a = a / b. Double if either is, else Decimal if either is; two integers
// give an integer when the division is even and fits, else a Decimal.
// Returns 0 or 10, 13, 53 (zero divisor).
int val_div(TypedValue* a, TypedValue* b);

// Adds the day count of integer value n to date value d. Returns 0, error 26
// "add_date" unless d is a date and n an integer, or 56 when the result
// leaves 0..3068037 (d then holds it when it fits 32 bits).
int add_date(TypedValue* d, const TypedValue* n);

// Joins two UCS-2 texts for text minus text: the trailing blanks of `first`
// are cut, one blank is written, then `second` without its leading blanks,
// all within `max` characters (first has room for max + 1). When first
// without its trailing blanks already reaches max, first is left unchanged.
// Returns the length of the text in `first`.
int stujoin(char16_t* first, const char16_t* second, int max);

}  // namespace tmr
