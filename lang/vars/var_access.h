// var_access.h - element access: addresses, loads, stores, clears, sizes,
// dimension queries and shifts of a variable's elements.
//
// Indexes are signed 16-bit, `n` of them; n = 0 means the whole variable
// (its first element for an address, a load or a store). A variable with an
// accessor is served by the accessor alone (var_desc.h); otherwise the
// element's address is computed from the dimensions and the value is
// converted to and from the storage form (core/values/typed_value.h `ld_val`,
// `st_val`).
//
// Errors: 7 (no name) the variable's class is not valid; 55 (the name) an
// index count other than the dimension count; 8 an index out of range,
// named by the name followed by the index in parentheses, as "A(11)", or
// (the name) an element without storage; the conversions' errors (10
// type, 13 range). A failure on one element leaves the others untouched.
#pragma once

#include <cstdint>

#include "core/values/values.h"
#include "lang/vars/var_desc.h"

namespace tmr {

// Address of the element (n = 0: of the variable's first element), or null
// with the error recorded.
uint8_t* adr_var(const VarDesc* d, const int16_t* idx, int n);

// The first byte of a whole variable served by its storage in a live class
// (what adr_var gives for n = 0; for a whole by-reference alias of a
// variable of one element of its own type and size code, served by its
// storage, the target's), or null, with nothing recorded, for another
// variable with an accessor, of a class that is gone or without data area:
// the caller then takes the general way, which records why.
uint8_t* var_field(const VarDesc* d);

// The zone of the variable's class when the class is live, else 0 (for a
// whole by-reference alias that var_field serves, of the class holding its
// target's field). A field address taken from adr_var or var_field stays
// good while the symbol generation it was taken in holds and this zone is
// still live (a class whose zone the allocator reclaimed is invalid
// without a new generation): what the memos of statements that run again
// and again check.
ZoneHandle var_zone(const VarDesc* d);

// Loads the element into v (which takes its evaluation type). Returns 0 or
// an error; v's type is unchanged on failure.
int ld_var(VarDesc* d, const int16_t* idx, int n, TypedValue* v);

// Stores v into the element, converted to the storage form; v itself is
// not changed. Through an accessor the call gets a zeroed work value whose
// text zone is freed afterwards. Returns 0 or an error; the stored element
// is unchanged on failure, except for decimal and packed fields, which a
// failing conversion may leave partly written.
int st_var(VarDesc* d, const int16_t* idx, int n, TypedValue* v);

// Clears one element (n > 0) or every element (n = 0) to zero bytes, or
// through the accessor's clear call. Returns 0 or an error.
int raz_var(VarDesc* d, const int16_t* idx, int n);

// Bytes of all elements (element size times the element count); 0 for a
// broken dimension chain.
int32_t siz_var(const VarDesc* d);

// Sizes and lower bounds of the dimensions into sizes[0..n-1] and
// lowers[0..n-1], padded after the variable's dimensions with size 1 and
// lower bound 0 (n at most 4). Returns the dimension count, or error 26
// "give_vrange" for an invalid class or a broken dimension chain.
int give_vrange(const VarDesc* d, int32_t* sizes, int32_t* lowers, int n);

// d = 0: the dimension count; d > 0: the size of dimension d; d < 0: the
// lower bound of dimension -d; into *out. Returns 0, or error 26 "givedim"
// for a dimension count of 0, a dimension beyond the count or a broken
// chain (*out is then unchanged).
int givedim(const VarDesc* d, int dim, int32_t* out);

// One-index access by class and name: element `index` of the variable.
// Error 6 (the name) when the class has no such variable.
int ld_varnm(TypedValue* v, int cls, const char* name, int index);
int st_varnm(int cls, const char* name, int index, TypedValue* v);

// Shifts the elements of a one-dimension variable between indexes a and c
// by n places (n < 0 towards a), clearing the freed elements; each move is
// a load and a store through a temporary value. Returns 0; 55 (the name)
// for a variable of more dimensions; 8 named "NAME(c)" when c is at or
// beyond lower + size; the first failing element's error (the moves before
// it stay done).
int shvtab(VarDesc* d, int a, int n, int c);

// The element size of the variable's storage type and size code.
int var_esize(const VarDesc* d);

}  // namespace tmr
