// var_desc.h - the descriptor of one variable, its dimension entries and
// the accessor that may serve it in place of storage.
//
// Every variable of the language lives in a class (var_class.h) and is
// described there by a VarDesc: its storage type and size code, its
// dimensions, and where its elements are. A variable declared in a class
// (`dcl_var`) keeps its elements in the class's data area at `offset`; a
// variable registered at an address of its own (`add_var`: system
// variables, fixed storage of other layers) keeps that address as a
// pointer, so it stays right when the class's data area grows and moves.
// A variable with an accessor is served by the accessor alone.
//
// Dimensions: a scalar is one dimension of size 1. A variable of one
// dimension keeps its size in `dim` and its lower bound in `lower`; one of
// two to four dimensions keeps in `dim` the number of its first entry in
// the class's dimension list, the entries being linked first to last.
// Elements are contiguous in row-major order (the last index varies
// fastest), each of valsiz(type, sizecode) bytes.
//
// NOTES
// - Names are compared byte by byte on at most kVarNameLen characters; a
//   system variable is named by its keyword token {2, number, 0}.
// - Pointers to descriptors move when a declaration or deletion changes the
//   class: whoever keeps one checks the symbol generation (var_class.h).
#pragma once

#include <cstdint>
#include <cstring>

#include "core/values/values.h"

namespace tmr {

constexpr int kVarNameLen = 12;  // characters of a variable or class name
constexpr int kVarMaxDims = 4;   // dimensions of a variable at most

struct VarDesc;

// Accessor: serves a variable in place of storage. `idx` holds `n` indexes
// (signed 16-bit), n = 0 meaning the whole variable. The call means:
//   read:  value given, work null: writes the element into value;
//   write: value and work given: stores value (work is a scratch value,
//          zeroed by the caller, whose text zone the caller frees after);
//   clear: both null: clears the element, or the whole variable for n = 0;
//          the declaration (`dcl_var`) makes this call once with n = 0.
// A write with a work value but no value stores zero or the empty text.
// Returns 0 or a negative error.
using VarAccessor = int (*)(VarDesc* d, const int16_t* idx, int n, TypedValue* value,
                            TypedValue* work);

// One entry of a class's dimension list. Entry 0 is no dimension: its
// `next` heads the chain of free entries.
struct DimEntry {
  int16_t lower;  // lower bound
  uint16_t size;  // element count
  uint16_t next;  // next entry of the variable (or of the free chain), 0 ends
};

// Flags of a descriptor.
constexpr uint8_t kVarOutside = 0x01;  // registered at `addr`, not in the data area

struct VarDesc {
  VarAccessor acc;    // null for a variable served by its storage
  union {
    uint8_t* addr;    // storage of a variable registered outside the data area
    uint64_t made;    // a plain variable of a local class: the symbol generations
                      // before and after its declaration (high and low words),
                      // 0 when it moved the class's arrays (lcl_redo)
  };
  int32_t offset;     // first element in the class's data area (kVarOutside:
                      // free for the owner of the variable)
  uint16_t cls;       // class number
  uint16_t type;      // storage type (ValueType), 0 for the untyped `zc`
  uint16_t dim;       // one dimension: its size; more: first dimension entry
  int16_t lower;      // lower bound of a one-dimension variable (0 otherwise)
  int16_t alias;      // alias entry of a by-reference variable, 0 when none
  char name[kVarNameLen + 1];
  uint8_t sizecode;   // size code of the storage type
  uint8_t ndims;      // 1 to 4
  uint8_t flags;      // kVarOutside
};

// Whether a name held with zeros after its end (as declarations write
// names) is `name` cut to kVarNameLen characters: strncmp on kVarNameLen,
// inline for the searches that probe it several times a call.
inline bool vname_is(const char held[kVarNameLen + 1], const char* name) {
  for (int k = 0; k < kVarNameLen; ++k) {
    if (held[k] != name[k]) return false;
    if (held[k] == '\0') return true;
  }
  return true;
}

// Whether two names held with zeros after their end are the same: two
// overlapping words compared, no loop (a call's binding compares each
// parameter's name with the kept variable's).
inline bool vname_same(const char (&a)[kVarNameLen + 1], const char (&b)[kVarNameLen + 1]) {
  static_assert(kVarNameLen + 1 > 8 && kVarNameLen + 1 <= 16);
  constexpr size_t kTail = kVarNameLen + 1 - 8;
  uint64_t a0, b0, a1, b1;
  std::memcpy(&a0, a, 8);
  std::memcpy(&b0, b, 8);
  std::memcpy(&a1, a + kTail, 8);
  std::memcpy(&b1, b + kTail, 8);
  return a0 == b0 && a1 == b1;
}

}  // namespace tmr
