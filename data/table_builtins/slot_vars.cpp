// slot_vars.cpp - the system variables indexed by open-table slot
// (filename, filenume, fileabre, tairec) and tmrmto (MAXFILE).
//
// NOTES
// Indexed accessors: no index means element 0; more than one index or a
// negative one is error 8 with the variable's name; a write to a
// read-only one is error 62 with its name. A slot that is not open reads
// as the empty text or 0, and the lookup's error is cleared.
#include <cstring>

#include "core/mem/mem.h"
#include "data/table_builtins/table_builtins.h"
#include "data/table_slots/table_slots.h"
#include "lang/builtins/builtins.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

// The element asked: 0..dimension - 1, or error 8.
int element(VarDesc* d, const int16_t* idx, int n) {
  if (n == 0) return 0;
  if (n > 1 || idx[0] < 0 || idx[0] >= d->dim) return seterr(E_INDEX, sysv_name(d));
  return idx[0];
}

bool is_write(const TypedValue* value, const TypedValue* work) { return !(value != nullptr && work == nullptr); }

}  // namespace

int fil_namvar(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work) {
  int i = element(d, idx, n);
  if (i < 0) return i;
  if (is_write(value, work)) return seterr(E_READONLY, sysv_name(d));
  char name[256] = {};
  if (gt_filnam(i, name) < 0) {
    raz_err();
    name[0] = 0;
  }
  return val_settext8(value, name);
}

int fil_abrvar(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work) {
  int i = element(d, idx, n);
  if (i < 0) return i;
  if (is_write(value, work)) return seterr(E_READONLY, sysv_name(d));
  return val_settext8(value, gt_filabr(i));
}

int fil_numvar(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work) {
  int i = element(d, idx, n);
  if (i < 0) return i;
  if (is_write(value, work)) return seterr(E_READONLY, sysv_name(d));
  return val_setint(value, static_cast<int16_t>(gt_filnum(i)));
}

int rec_lenvar(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work) {
  int i = element(d, idx, n);
  if (i < 0) return i;
  if (is_write(value, work)) return seterr(E_READONLY, sysv_name(d));
  // As a system variable the index is the slot; as a table variable the
  // table is the class's own.
  int slot = d->cls == sysv_class() ? i : cla_slot(d->cls);
  uint8_t* buf = nullptr;
  int32_t len = 0;
  if (gt_recbuf(slot, &buf, &len) < 0) {
    raz_err();
    len = 0;
  }
  return val_setint(value, len);
}

int maxfil_var(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work) {
  if (n > 1 || (n == 1 && idx[0] != 0)) return seterr(E_INDEX, sysv_name(d));
  if (!is_write(value, work)) return val_setint(value, gt_maxfile());
  int32_t m = 0;
  if (value != nullptr) {
    TypedValue v = *value;
    v.text = nullptr;
    int r = exintg(&v, &m);
    if (r < 0) return r;
  }
  if (m < 1) return seterr(E_BOUNDS, sysv_name(d));
  if (m > kSlots) m = kSlots;
  // Slots above the new maximum are closed, from the highest down; one in
  // use at a level of 0 or more stops it (those closed stay closed).
  for (int s = gt_maxfile(); s > m; s--) {
    ZoneHandle z = fil_zon(s);
    if (z == 0) continue;
    const FilName* row = gt_filrow(s);
    if (tmg_iskept(z) && row != nullptr && row->level >= 0) return seterr(E_NFILES, sysv_name(d));
    tmg_free(z);
  }
  return st_maxfile(m);
}

int ini_slotvars() {
  int r = dcl_varsys(1, nullptr, VT_TEXT8, 255, kSlots + 1, fil_namvar);
  if (r >= 0) r = dcl_varsys(2, nullptr, VT_SHORT, 0, kSlots + 1, fil_numvar);
  if (r >= 0) r = dcl_varsys(3, nullptr, VT_TEXT8, 5, kSlots + 1, fil_abrvar);
  if (r >= 0) r = dcl_varsys(6, nullptr, VT_INT, 0, kSlots + 1, rec_lenvar);
  if (r >= 0) r = dcl_varsys(40, nullptr, VT_INT, 0, 1, maxfil_var);
  return r;
}

}  // namespace tmr
