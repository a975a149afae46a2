// value_sort_key.h - a typed value as a key of a total order, for sorting.
//
// Sorting arrays and ordering the records of virtual tables both evaluate
// each key once into a ValueSortKey and compare those. Keys of different
// kinds sort by kind (none, numbers, dates, texts, binaries); numbers
// compare as decimals (a double through its significant digits), so the
// order is total and a sort's comparison stays consistent.
#pragma once

#include <string>

#include "core/values/decimal.h"
#include "core/values/typed_value.h"

namespace tmr {

struct ValueSortKey {
  int kind = 0;  // 0 none, 1 number, 2 date, 3 text, 4 binary
  Decimal number{};
  bool whole = false;  // a number from an Integer: `integer` holds it too
  int32_t integer = 0;
  int32_t date = 0;
  std::u16string text;
  std::string bytes;
};

// The key of `v`. A number that cannot be made a decimal, and every type
// without an order, give the kind 0 (the error state is cleared). A binary
// whose stored length does not fit its buffer counts as empty.
ValueSortKey sort_key_of(const TypedValue* v);

// -1, 0 or 1 in the order described above.
int sort_key_cmp(const ValueSortKey& a, const ValueSortKey& b);

}  // namespace tmr
