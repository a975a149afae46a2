// vtb_order.h - the record orders of a virtual table's declared keys.
//
// An order is 2 x (last record + 1) record numbers: the records sorted by
// the key, then the same numbers in reverse. The key values of every
// record are computed once (one value per part and record, through the
// caller's loader) into sort keys of a total order; the record numbers are
// then sorted by them, equal keys by record number, so the comparison
// stays consistent whatever the values (doubles within 1e-9 of each other,
// values that cannot be computed).
#pragma once

#include <cstdint>

#include "core/values/values.h"

namespace tmr {

// Loads the value of part `part` (0-based) of record `rec` into v (zeroed
// by the caller). Returns 0 or a negative error.
using VtbPartFn = int (*)(void* ctx, int rec, int part, TypedValue* v);

// Fills order[0 .. 2n) for records 0..n-1 over `nparts` parts (at most
// 16), desc[p] = 1 for a descending part. A value that cannot be loaded
// sorts before every other value of its part (the error is cleared);
// values of different kinds sort by kind (numbers, dates, texts,
// binaries). Returns 0; error 55 named "vtb_order" for more than 16 parts.
int vtb_order(int32_t* order, int32_t n, int nparts, const uint8_t* desc, VtbPartFn load,
              void* ctx);

}  // namespace tmr
