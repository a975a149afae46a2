// vtb_vars.h - the source variables of a virtual table: the pending lists
// the File statement hands to the driver, and the loading of one record.
//
// The open request of a virtual table names its variables by a small
// handle of this process (written in decimal in place of the table name):
// vtb_put files the evaluated variable references and gives the handle,
// the driver's open takes the list back (vtb_take) and checks the handle.
// No address ever travels in a request.
//
// Record i of the table is element i of each variable's last dimension:
// for a one-dimension variable its element first + i, for a two-dimension
// one its elements (first0 + j, first1 + i) for j over the first
// dimension's range. They fill the fields' elements in order.
#pragma once

#include <cstdint>

#include "core/mem/mem.h"
#include "lang/vars/vars.h"

namespace tmr {

constexpr int kVtbPending = 8;   // lists filed and not yet taken

// One source variable.
struct VtbSrc {
  uint16_t cls;            // class of the variable
  char name[kVarNameLen + 1];
  int ndims;               // 1 or 2
  int16_t first[2];        // first index of each dimension used
  int32_t inner;           // elements per record (1 for one dimension)
  int32_t count;           // records: elements of the last dimension
  VarDesc* desc;           // found again when the symbols change
  uint32_t gen;            // symbol generation of `desc`
};

// Files the by-reference arguments `args` (ended by a record of mode 0) as
// a pending list. Returns its handle 1..8. Errors: 55 named by the
// variable for one of more than 2 dimensions; 70 named "vtb_put" for an
// argument that is not a variable reference; 85 "vtb_put" when 8 lists are
// pending; 26 "vtb_put" for an empty list.
int vtb_put(const ArgRec* args);

// Takes pending list `handle` back: its sources copied into `zone`
// (*out, *n). Returns 0; error 26 "vtbopen" for a handle that names no
// pending list; the memory error. The list is no longer pending after the
// call, whatever its result.
int vtb_take(int handle, ZoneHandle zone, VtbSrc** out, int* n);

// Drops pending list `handle` (no-op when not pending).
void vtb_drop(int handle);

// A field element as the record holds it.
struct VtbField {
  int32_t offset;
  int type;
  int size;
  int dim;
  const char* name;
};

// Checks that the sources have one record count (error 55 "%s(%i)": the
// name and the last index of the first that differs) and that the fields
// cover their elements exactly (error 69 named by `abbr`). Returns the
// record count.
int vtb_check(VtbSrc* src, int n, const VtbField* f, int nf, const char* abbr);

// Loads record `rec` (0-based) of the sources into the record image.
// Returns 0; error 6 named by a variable that no longer exists; errors of
// the variable layer and of the stored forms.
int vtb_load(VtbSrc* src, int n, const VtbField* f, int nf, int32_t rec, uint8_t* image);

// The value of element (j, rec) of source s (j = 0 for one dimension).
// Returns 0 or the variable layer's error.
int vtb_value(VtbSrc* s, int32_t j, int32_t rec, TypedValue* v);

}  // namespace tmr
