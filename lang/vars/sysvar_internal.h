// sysvar_internal.h - helpers shared by the system-variable sources.
#pragma once

#include <cstdint>

#include "core/values/values.h"
#include "lang/vars/var_desc.h"

namespace tmr {

// Records error `err` named by the variable (sysv_name) and returns it
// negated.
int sv_err(int err, const VarDesc* d);

// The error that adr_var recorded for an element it could not reach.
int sv_pending(const VarDesc* d);

// The element an access of a variable without storage names: 0 for no
// index, else the one index, which must lie within the variable's first
// dimension. Returns it, or error 55 (the name) for more than one index,
// 8 named NAME(INDEX) for an index out of range.
int sv_elem(const VarDesc* d, const int16_t* idx, int n);

// Makes v a text (381) holding the 8-bit text s cut at `len` bytes or at
// its first NUL, reusing v's text object. Returns 0 or the memory error.
int sv_text8(TypedValue* v, const char* s, int len);

// The integer a write stores: 0 when value is null (a write without a
// value), else the value converted with toint into *work. Returns 0 with
// *out set, or the conversion's error.
int sv_toint(const TypedValue* value, TypedValue* work, int32_t* out);

// sv_toint, then the 16-bit range: outside -32768..32767 fails with error
// 13 named NAME=VALUE.
int sv_toi16(const VarDesc* d, const TypedValue* value, TypedValue* work, int16_t* out);

// Overwrites n bytes so that a secret does not stay in memory.
void sv_wipe(void* p, int n);

// The storage of tmrdir (254 bytes and a terminator).
char* sv_tmrdir_buf();

// Empties the zc stack, whose entries are then taken from the zone of the
// class S (the default zone before S exists), and makes zc untyped.
// Returns 0.
int zc_reset();

}  // namespace tmr
