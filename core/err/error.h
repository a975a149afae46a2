// error.h - the process-wide error routine.
//
// Every routine reports a failure by recording an error number here and
// returning it negated. The state keeps the last error number (the status of
// the last operation), the system code last mapped, and the first error since
// the last reset with the name of the routine or object that raised it, so
// that one meaningful line can be shown after a chain of failures.
//
// Pattern: at the point of failure `return seterr(E_..., "routine");`; a
// caller that only passes a failure on returns the negative number it got.
#pragma once

#include <cstdint>

#include "core/err/error_numbers.h"

namespace tmr {

// Records error `number` (only its low 16 bits count) and returns it negated.
// The name (truncated to 255 characters) is kept only with the first error
// since the last reset; an empty or null name records the number alone, and
// a later error still does not replace it. Number 0 records nothing, returns 0.
int seterr(int number, const char* name);

// As seterr, with a UCS-2 name.
int seterrw(int number, const char16_t* name);

// Maps a run-time library errno value to an error number, records it as the
// last error (not as the first), keeps `code` as the saved system code and
// returns the number negated.
int errsys(int code);

// The error number errsys would give for `code`, without recording it.
int errno_to_error(int code);

// Clears the last and first error numbers and both names; the saved system
// code stays. Returns 0.
int raz_err();

// Writes the error line (at most 255 characters and a terminator) into `out`:
// "name : text( code )". Looks the text up in chapter 13 of message slot 0.
void errtxt(char out[256]);

// Writes the first error's name: the 8-bit name, else the UCS-2 name in
// UTF-8, else an empty text.
void errnam(char out[256]);

// Read access to the state.
int16_t err_last();        // last error number
int32_t err_first();       // first error number since the last reset, 0 when none
int32_t err_syscode();     // system code saved by errsys
const char* err_name();    // first error's 8-bit name ("" when none)
const char16_t* err_namew();  // first error's UCS-2 name (empty when none)

// Sets the last error number directly (the runtime stores statuses there).
void set_err_last(int16_t number);

}  // namespace tmr
