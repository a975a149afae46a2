// values.h - the public interface of core/values: what other folders include.
//
// NOTES
// - The headers beside this one are the folder's internals; other
//   folders include this header only (see README.md).
#pragma once

#include "core/values/date.h"
#include "core/values/decimal.h"
#include "core/values/time_of_day.h"
#include "core/values/typed_value.h"
#include "core/values/value_arith.h"
#include "core/values/value_sort_key.h"
