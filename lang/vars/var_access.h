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

#include "core/text/text.h"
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

// Sizes and lower bounds of the dimensions of d (kVarMaxDims entries at
// most). Returns the dimension count, or -1 for a broken chain or an
// invalid class of a variable of several dimensions.
int var_dims(const VarDesc* d, int32_t* sizes, int32_t* lowers);

// The elements one index reaches in a variable of one dimension served by
// its storage in its live class's data area: the first one's address, the
// index's lower bound and count, the zone of the class holding them. For
// a writable by-reference alias of one index whose range runs along the
// one dimension of such a variable (or of such an alias) of the alias's
// own type and size code: the range's first element there, the alias's own
// lower bound and the range's count (an index past the range is outside).
// False, with nothing recorded, for anything else (the general way
// decides). What it gives holds as var_field's does.
struct VarElems {
  uint8_t* p;
  int32_t lower;
  int32_t count;
  ZoneHandle zone;
};
bool var_elems(const VarDesc* d, VarElems* out);

// For a writable by-reference alias of one element (a scalar parameter
// given an element of an array, or of an alias of one dimension, of its
// own type and size code): where its alias entry keeps that element's
// index, as an Integer field holds it, with *out the array's elements
// (var_elems) and *zone the zone holding the entry; null for anything
// else. The index moves with each binding to another element of the same
// array (set_vref: no new generation); what *out gives holds as var_elems'
// does.
uint8_t* alias_elem(const VarDesc* d, VarElems* out, ZoneHandle* zone);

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
// failing conversion may leave partly written. A failure that is the
// session's first error and carries no name (a text into an integer: 10,
// a value out of range: 13) is named after the variable.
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

// ---- texts in working form (var_access_text.cpp) ----
// A UCS-2 text field (378) of a whole variable that the assignments' text
// way (lang/exec) appends to or cuts is kept decoded in one of a few
// slots, found by the field's address: its characters in native order
// and its length, the field's bytes left as they were until written back.
// A slot is clean when taken to be read (the bytes are its value) and
// dirty once given a value. While a slot is in use (g_text_held not 0),
// ld_var and the length of a stored text read a held field from its slot,
// and st_var and raz_var write every slot back first; whatever else reads
// the bytes runs only after text_flush (lang/exec's flush points).

constexpr int kTextWorkSlots = 4;
constexpr int kTextWorkRoom = 256;  // characters: the longest field's 255

struct TextWork {
  uint8_t* p;       // the field; null: free
  ZoneHandle zone;  // its class's zone
  int32_t k;        // the field's characters at most (1..255)
  int32_t len;      // characters held, none of them zero
  bool dirty;       // c is not yet in the field's bytes
  char16_t c[kTextWorkRoom];
};

extern TextWork g_text_work[kTextWorkSlots];
extern int g_text_held;  // one bit per slot in use

inline TextWork& text_slot_of(const uint8_t* p) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(p);
  return g_text_work[((a >> 4) ^ (a >> 9)) % kTextWorkSlots];
}

// The slot holding field p, or null.
inline TextWork* text_held(const uint8_t* p) {
  TextWork& w = text_slot_of(p);
  return w.p == p ? &w : nullptr;
}

// The length of the UCS-2 text field p of k characters as a load gives
// it: its slot's when held, else its characters up to the first zero.
inline int32_t text_len(const uint8_t* p, int k) {
  const TextWork* w = g_text_held != 0 ? text_held(p) : nullptr;
  return w != nullptr ? w->len : stbnlen(p, k);
}

// The slot of field p (of k characters, 1..255, class zone z) decoded
// from its bytes, clean; the slot's other field, if any, written back.
TextWork* text_take(uint8_t* p, ZoneHandle z, int k);

// The slot of field p claimed for a new value (len 0, dirty), without
// reading the bytes.
TextWork* text_claim(uint8_t* p, ZoneHandle z, int k);

// Writes the dirty slots back (the bytes st_val would store) and frees
// every slot.
void text_flush();

}  // namespace tmr
