// fil_classes.cpp - the field class (F) over a table's record buffer and
// its table-variable class (G).
//
// The G class's variables are named by system-variable keywords:
//   keyname 7, keyuniq 8, keylen 99   one element per key (keys only)
//   tmrfname 97                       one element per field
//   filenume 2, nbzon 4, nbind 5, currind 9, currlen 82, tairec 6
// Names, flags, lengths and counts are stored in the class (native order,
// read-only accessors but keylen); filenume, currind, currlen and tairec
// are served from the slot.
#include <cstring>

#include "core/mem/mem.h"
#include "core/values/values.h"
#include "data/table_builtins/table_builtins.h"
#include "data/table_open/table_open.h"
#include "data/table_slots/table_slots.h"
#include "lang/builtins/builtins.h"
#include "lang/parse/parse.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

constexpr int kGVars = 12;

FilDesc* desc_of_class(const VarDesc* d) { return gt_fil(cla_slot(d->cls)); }

int cur_var(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work, bool len) {
  if (n > 1 || (n == 1 && idx[0] != 0)) return seterr(E_INDEX, sysv_name(d));
  FilDesc* f = desc_of_class(d);
  if (f == nullptr) {
    if (value == nullptr && work == nullptr) {  // the declaration: no table yet
      raz_err();
      return 0;
    }
    return -E_NOTFOUND;
  }
  if (value != nullptr && work == nullptr) return val_setint(value, len ? f->currlen : f->currind);
  int32_t v = 0;
  if (value != nullptr) {
    TypedValue t = *value;
    t.text = nullptr;
    int r = exintg(&t, &v);
    if (r < 0) return r;
  }
  int max = f->nbind;
  if (len) max = (f->currind >= 1 && f->currind <= kKeyParts && f->keyptr[f->currind] != nullptr)
                     ? f->keyptr[f->currind]->nparts
                     : 0;
  if (v < 0 || v > max) return seterr(E_BOUNDS, sysv_name(d));
  (len ? f->currlen : f->currind) = static_cast<uint8_t>(v);
  // The Links made on the table read with its current key.
  for (uint8_t link : f->links) {
    if (link == 0) continue;
    FilDesc* l = gt_fil(link);
    if (l == nullptr) {
      raz_err();
      continue;
    }
    (len ? l->currlen : l->currind) = static_cast<uint8_t>(v);
  }
  return 0;
}

int num_var(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work) {
  if (value == nullptr && work == nullptr && n == 0) return 0;  // the declaration
  if (n > 1 || (n == 1 && idx[0] != 0)) return seterr(E_INDEX, sysv_name(d));
  if (!(value != nullptr && work == nullptr)) return seterr(E_READONLY, sysv_name(d));
  return val_setint(value, static_cast<int16_t>(gt_filnum(cla_slot(d->cls))));
}

// A native 16-bit value into storage that may not be aligned.
void put16(uint8_t* p, int v) {
  int16_t x = static_cast<int16_t>(v);
  std::memcpy(p, &x, sizeof x);
}

// Storage of a G variable just declared.
uint8_t* storage(int cls, int number) {
  VarDesc* v = nullptr;
  if (fnd_var(cls, kw_tok(2, number), &v) != 1) return nullptr;
  return adr_var(v, nullptr, 0);
}

// Key length: 2 when the flags are 0, 4 when 2, else 0; 4 more; each
// part's size; 2 more when a part is a text or a date.
int key_length(const FilDesc* d, const FilKey& k) {
  int len = (k.flags == 0 ? 2 : k.flags == 2 ? 4 : 0) + 4;
  bool extra = false;
  for (int j = 0; j < k.nparts && j < kKeyParts; j++) {
    int f = k.field[j];
    if (f < 1 || f > d->nfields) continue;
    const FldDesc& fd = d->fields[f - 1];
    bool text = fd.type == VT_TEXT8 || fd.type == VT_TEXTZ;
    int size = valsiz(fd.type, fd.size);
    if (text && k.sub_to[j] != 0) size = k.sub_to[j];
    if (text && k.sub_from[j] != 0) size -= k.sub_from[j] - 1;
    len += size;
    if (text || fd.type == VT_DATE) extra = true;
  }
  return len + (extra ? 2 : 0);
}

// Read-only stored values: the clear of the whole variable (made once by
// the declaration) leaves them as they are; every other write is refused.
int ro_txt(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work) {
  if (value == nullptr && work == nullptr && n == 0) return 0;
  return acc_rotxt(d, idx, n, value, work);
}
int ro_16(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work) {
  if (value == nullptr && work == nullptr && n == 0) return 0;
  return acc_ro16(d, idx, n, value, work);
}

int ro_len(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work) {
  if (value == nullptr && work == nullptr && n == 0) return 0;
  return rec_lenvar(d, idx, n, value, work);
}

int dcl_g(int cls, int number, int type, int size, int32_t count, VarAccessor acc) {
  int16_t lower = 0;
  return dcl_var(cls, kw_tok(2, number), type, size, &count, &lower, 1, acc);
}

int cur_keyvar(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work) {
  return cur_var(d, idx, n, value, work, false);
}
int cur_lenvar(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work) {
  return cur_var(d, idx, n, value, work, true);
}

}  // namespace

int dcl_fields(int cls, const FldDesc* fields, int nfields, const char* who) {
  for (int i = 0; i < nfields; i++) {
    const FldDesc& f = fields[i];
    int32_t dim = f.dim;
    int16_t lower = 0;
    char name[14] = {};
    std::memcpy(name, f.name, 13);
    int r = dcl_var(cls, name, f.type, f.size, &dim, &lower, 1, f.type == VT_PACKED ? io_ibm : nullptr);
    if (r < 0) return r;
    VarDesc* v = nullptr;
    if (fnd_var(cls, name, &v) != 1 || v->offset != f.offset) return seterr(E_INVALID, who);
  }
  return 0;
}

int mk_filcla(FilDesc* d, int slot) {
  int fcla = cre_class(d->zone, d->abbr, kClassFields, d->reclen > 0 ? d->reclen : 1, d->nfields, 0);
  if (fcla < 0) return fcla;
  d->fcla = static_cast<int16_t>(fcla);
  uint8_t** saved = fil_saved(slot);
  if (saved != nullptr) {
    *saved = static_cast<uint8_t*>(tmg_malloc(d->zone, static_cast<size_t>(d->reclen > 0 ? d->reclen : 1)));
    if (*saved == nullptr) return -E_NOMEM;
  }
  int fr = dcl_fields(fcla, d->fields, d->nfields, "mk_filcla");
  if (fr < 0) return fr;
  d->recbuf = cls_get(fcla)->data;
  int nk = d->nkeys;
  int gcla = cre_class(d->zone, d->abbr, kClassTableG, (nk + d->nfields) * 13 + 64, kGVars, 0);
  if (gcla < 0) return gcla;
  d->gcla = static_cast<int16_t>(gcla);
  int r = 0;
  if (nk > 0) {
    r = dcl_g(gcla, 7, VT_TEXT8, 13, nk, ro_txt);
    if (r >= 0) r = dcl_g(gcla, 8, VT_SHORT, 1, nk, ro_16);
    if (r >= 0) r = dcl_g(gcla, 99, VT_SHORT, 1, nk, acc_i16);
  }
  if (r >= 0) r = dcl_g(gcla, 97, VT_TEXT8, 13, d->nfields > 0 ? d->nfields : 1, ro_txt);
  if (r >= 0) r = dcl_g(gcla, 2, VT_SHORT, 1, 1, num_var);
  if (r >= 0) r = dcl_g(gcla, 4, VT_SHORT, 1, 1, ro_16);
  if (r >= 0) r = dcl_g(gcla, 5, VT_SHORT, 1, 1, ro_16);
  if (r >= 0) r = dcl_g(gcla, 9, VT_SHORT, 1, 1, cur_keyvar);
  if (r >= 0) r = dcl_g(gcla, 82, VT_SHORT, 1, 1, cur_lenvar);
  if (r >= 0) r = dcl_g(gcla, 6, VT_INT, 0, 1, ro_len);
  if (r < 0) return r;
  // The stored values.
  if (nk > 0) {
    uint8_t* names = storage(gcla, 7);
    uint8_t* flags = storage(gcla, 8);
    uint8_t* lens = storage(gcla, 99);
    if (names == nullptr || flags == nullptr || lens == nullptr) return seterr(E_INVALID, "mk_filcla");
    for (int k = 0; k < nk; k++) {
      std::memcpy(names + 13 * k, d->keys[k].name, 12);
      put16(flags + 2 * k, d->keys[k].flags);
      put16(lens + 2 * k, key_length(d, d->keys[k]));
    }
  }
  uint8_t* fnames = storage(gcla, 97);
  uint8_t* nbzon = storage(gcla, 4);
  uint8_t* nbind = storage(gcla, 5);
  if (fnames == nullptr || nbzon == nullptr || nbind == nullptr) return seterr(E_INVALID, "mk_filcla");
  for (int i = 0; i < d->nfields; i++) std::memcpy(fnames + 13 * i, d->fields[i].name, 12);
  put16(nbzon, d->nfields);
  put16(nbind, nk);
  return 0;
}

int rel_filcla(FilDesc* d) {
  if (d->fcla > 0) rel_class(d->fcla);
  if (d->gcla > 0) rel_class(d->gcla);
  d->fcla = d->gcla = 0;
  return 0;
}

}  // namespace tmr
