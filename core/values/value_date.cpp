// value_date.cpp - moving a date value by a number of days (`add_date`).
#include <cstdint>

#include "core/mem/error.h"
#include "core/values/value_arith.h"

namespace tmr {

int add_date(TypedValue* d, const TypedValue* n) {
  if (d->type != VT_DATE || n->type != VT_INT) return seterr(E_INVALID, "add_date");
  int64_t day = int64_t{d->date} + n->integer;
  if (day >= INT32_MIN && day <= INT32_MAX) d->date = static_cast<DateNum>(day);
  if (day < kDateEmpty || day > kDateMax) return seterr(E_DATE, "");
  return 0;
}

}  // namespace tmr
