// com_table.h - what the common areas, the symbol locks and the language
// messages share: the texts of their system variables, their tables found
// or opened by abbreviation, and field access by name on a table's record.
#pragma once

#include <cstdint>

#include "core/tables/tables.h"
#include "core/values/values.h"

namespace tmr {

// The text of system variable `number` (tmrtct 50, tmrtlk 53, messname
// 113...) into out (at most 254 characters, trailing blanks kept); empty
// when the variable is not registered.
void com_svtext(int number, char out[256]);

// The slot of the open table of abbreviation `abbr`, else `name` opened
// under it. Returns the slot or the open's error.
int com_table(const char* name, const char* abbr);

// Field `field` of the slot's record: stores v (converted to the field's
// storage form), or loads it into v. Error 21 named by the field when the
// table has no such field; the conversions' errors.
int com_put(int slot, const char* field, TypedValue* v);
int com_get(int slot, const char* field, TypedValue* v);
int com_puti(int slot, const char* field, int32_t x);
int com_puts(int slot, const char* field, const char* text);
int com_geti(int slot, const char* field, int32_t* out);
// The field's text (8-bit, at most size - 1 characters).
int com_gets(int slot, const char* field, char* out, int size);

// Reads key `key` of the slot with the values vals[0..n-1] in mode `mode`
// (5 equal, 7 greater or equal). Returns the status or an error.
int com_read(int slot, int key, TypedValue* vals, int n, int mode);

}  // namespace tmr
