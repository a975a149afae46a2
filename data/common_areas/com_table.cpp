// com_table.cpp - system-variable texts, tables by abbreviation and field
// access by name for the common areas, the symbol locks and the language
// messages.
//
// NOTES
// - Field values go through the storage forms of core/values (st_val,
//   ld_val) at the field's offset in the record buffer of the slot.
#include "data/common_areas/com_table.h"

#include <cstdio>
#include <cstring>

#include "core/mem/mem.h"
#include "data/table_client/table_client.h"
#include "data/table_open/table_open.h"
#include "data/table_slots/table_slots.h"
#include "lang/eval/eval.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

// Number of the system variable whose text is handed to opn_filnam when com_table opens a table.
constexpr int kTlkVar = 53;

// fld_bynam numbers fields from 1; any number outside 1..nfields sets error 21 named by the field.
// A null descriptor returns null without setting an error here. On success *at points into the
// slot's record buffer at the field's offset.
const FldDesc* field_of(int slot, const char* field, uint8_t** at) {
  FilDesc* d = gt_fil(slot);
  if (d == nullptr) return nullptr;
  int f = fld_bynam(d, field);
  if (f < 1 || f > d->nfields) {
    seterr(E_NOKEY, field);
    return nullptr;
  }
  const FldDesc* fd = &d->fields[f - 1];
  *at = d->recbuf + fd->offset;
  return fd;
}

}  // namespace

// out is emptied first, so a missing variable, a failed load or a non-text value all leave an
// empty text; the last two also clear the error state.
void com_svtext(int number, char out[256]) {
  out[0] = '\0';
  VarDesc* d = sysv_find(number);
  if (d == nullptr) return;
  EvalTemp t;
  if (ld_var(d, nullptr, 0, &t.v) < 0 || t.v.type != VT_LONGTEXT) {
    raz_err();
    return;
  }
  if (restostr(out, 255, &t.v) < 0) out[0] = '\0';
}

// The open slot of abbr is reused only when its table name matches name within the row's name
// size; otherwise name is opened under abbr with the tmrtlk text.
int com_table(const char* name, const char* abbr) {
  int s = fnd_abr(abbr);
  if (s > 0) {
    const FilName* row = gt_filrow(s);
    if (row != nullptr && std::strncmp(row->name, name, sizeof row->name) == 0) return s;
  }
  char tlk[256];
  com_svtext(kTlkVar, tlk);
  return opn_filnam(name, abbr, 1, tlk);
}

int com_put(int slot, const char* field, TypedValue* v) {
  uint8_t* at = nullptr;
  const FldDesc* f = field_of(slot, field, &at);
  if (f == nullptr) return -err_last();
  return st_val(at, f->type, f->size, v, 0);
}

int com_get(int slot, const char* field, TypedValue* v) {
  uint8_t* at = nullptr;
  const FldDesc* f = field_of(slot, field, &at);
  if (f == nullptr) return -err_last();
  return ld_val(v, at, f->type, f->size, 0);
}

int com_puti(int slot, const char* field, int32_t x) {
  TypedValue v{};
  val_setint(&v, x);
  return com_put(slot, field, &v);
}

int com_puts(int slot, const char* field, const char* text) {
  EvalTemp t;
  int r = val_settext8(&t.v, text);
  return r < 0 ? r : com_put(slot, field, &t.v);
}

int com_geti(int slot, const char* field, int32_t* out) {
  EvalTemp t;
  int r = com_get(slot, field, &t.v);
  if (r < 0) return r;
  return exintg(&t.v, out);
}

// A non-text field is first turned into text by valstr.
int com_gets(int slot, const char* field, char* out, int size) {
  EvalTemp t;
  int r = com_get(slot, field, &t.v);
  if (r < 0) return r;
  if (t.v.type != VT_LONGTEXT) r = valstr(&t.v);
  if (r < 0) return r;
  return restostr(out, size, &t.v);
}

// The n values are packed into the key buffer before the keyed read.
int com_read(int slot, int key, TypedValue* vals, int n, int mode) {
  uint8_t kv[kKeyValSize] = {};
  int r = pk_keyval(slot, key, n, kv, vals, n);
  if (r < 0) return r;
  return rd_reco1(slot, key, 0, n, mode, kv, 0, 0);
}

}  // namespace tmr
