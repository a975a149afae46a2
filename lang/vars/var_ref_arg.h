// var_ref_arg.h - one argument of a label call (`ArgRec`).
//
// A call's arguments are an array of ArgRec ended by a record whose mode is
// 0. An argument passed by value carries its value; one passed by
// reference carries the variable's descriptor (or the unit and node of a
// reference given without one) and the index range it covers: for each of
// the variable's dimensions a first index and a count, a count of 0 fixing
// the dimension at its first index.
#pragma once

#include <cstdint>

#include "core/units/units.h"
#include "core/values/values.h"
#include "lang/vars/var_desc.h"

namespace tmr {

constexpr uint16_t kArgByRef = ND_VAR;       // mode: by reference
constexpr uint16_t kArgByValue = ND_SUBEXP;  // mode: by value
constexpr uint16_t kArgEnd = 0;              // mode: end of the array

struct ArgRec {
  TypedValue value;   // the value of an argument passed by value
  VarDesc* desc;      // the variable of an argument passed by reference
  CodeUnit* unit;     // unit and node of a reference without descriptor
  uint16_t node;
  uint16_t mode;      // kArgByRef, kArgByValue, kArgEnd
  uint16_t ndims;     // dimension count of the range
  int16_t first[kVarMaxDims];   // first index of each dimension
  uint16_t count[kVarMaxDims];  // element count of each dimension
  uint16_t cls;       // the class its reference found the variable in (before
                      // an alias was followed): the variable is found there
                      // again by name when a declaration moved the
                      // descriptors (rg_again)
};

}  // namespace tmr
