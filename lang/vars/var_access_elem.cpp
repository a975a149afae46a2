// var_access_elem.cpp - addresses, loads, stores and clears of elements,
// sizes and dimensions of a variable.
//
// NOTES
// - A load, store or clear whose address cannot be computed returns the
//   error the address routine recorded (7, 55 or 8 with the index), so the
//   caller sees why the element could not be reached.
// - A store converts a copy of the caller's value: the caller's value keeps
//   its type (a text object made by the conversion is freed again).
#include <cstdio>
#include <cstring>

#include "core/mem/mem.h"
#include "core/text/text.h"
#include "core/text/wstring_pool.h"
#include "lang/vars/var_access.h"
#include "lang/vars/var_class.h"
#include "lang/vars/var_class_internal.h"

namespace tmr {
namespace {

// The error that the address routine recorded, as a return value.
int pending(const VarDesc* d) {
  int e = err_last();
  return e != 0 ? -e : seterr(E_INDEX, d->name);
}

// Position of the element in the variable (row-major), -1 when an index is
// out of range (error recorded). `c` is d's live class: a variable of more
// dimensions reads their sizes and bounds from its dimension list in one
// walk with the indexes (two-dimension tables indexed in nested loops).
int64_t linear_pos(const VarDesc* d, const VarClass* c, const int16_t* idx, int n) {
  if (n != d->ndims) return seterr(E_NINDEX, d->name);
  if (n == 1) {
    int i = idx[0];
    if (i == d->lower || (d->lower <= i && i - d->lower < d->dim)) return i - d->lower;
    return err_index(E_INDEX, d->name, i);
  }
  if (n > kVarMaxDims) return seterr(E_INVALID, "adr_var");
  int64_t pos = 0;
  int e = d->dim;
  for (int k = 0; k < n; ++k) {
    if (e <= 0 || e >= c->dim_cap) return seterr(E_INVALID, "adr_var");
    const DimEntry& dm = c->dims[e];
    int i = idx[k];
    if (i < dm.lower || i - dm.lower >= dm.size) return err_index(E_INDEX, d->name, i);
    pos = pos * dm.size + (i - dm.lower);
    e = dm.next;
  }
  return pos;
}

}  // namespace

int err_index(int err, const char* name, int index) {
  char text[kVarNameLen + 16];
  std::snprintf(text, sizeof text, "%.12s(%d)", name, index);
  return seterr(err, text);
}

void val_release(TypedValue* v) {
  wst_give(v->text);
  v->text = nullptr;
}

int var_esize(const VarDesc* d) { return valsiz(d->type, d->sizecode); }

int var_dims(const VarDesc* d, int32_t* sizes, int32_t* lowers) {
  if (d->ndims == 1) {
    sizes[0] = d->dim;
    lowers[0] = d->lower;
    return 1;
  }
  const VarClass* c = cls_get(d->cls);
  if (c == nullptr || d->ndims < 1 || d->ndims > kVarMaxDims) return -1;
  int e = d->dim;
  for (int k = 0; k < d->ndims; ++k) {
    if (e <= 0 || e >= c->dim_cap) return -1;
    sizes[k] = c->dims[e].size;
    lowers[k] = c->dims[e].lower;
    e = c->dims[e].next;
  }
  return d->ndims;
}

uint8_t* adr_var(const VarDesc* d, const int16_t* idx, int n) {
  const VarClass* c = cls_live(d->cls);
  if (c == nullptr) {
    seterr(E_NOCLASS, nullptr);
    return nullptr;
  }
  uint8_t* base = (d->flags & kVarOutside) != 0 ? d->addr
                  : c->data != nullptr         ? c->data + d->offset
                                               : nullptr;
  if (base == nullptr) {
    seterr(E_INDEX, d->name);
    return nullptr;
  }
  if (n == 0) return base;
  int64_t pos = linear_pos(d, c, idx, n);
  if (pos < 0) return nullptr;
  return base + pos * (d->type == VT_INT ? 4 : var_esize(d));
}

// The element at index i of a one-dimension variable without accessor in
// its live class's data area, or null when the general way decides (index
// out of range, no class, a variable outside the data area): what adr_var
// gives for one index, without its checks of the other cases.
inline uint8_t* elem_one(const VarDesc* d, int i) {
  if (d->acc != nullptr || d->ndims != 1 || (d->flags & kVarOutside) != 0) return nullptr;
  const int64_t pos = int64_t{i} - d->lower;
  if (pos < 0 || pos >= d->dim) return nullptr;
  const VarClass* c = cls_live(d->cls);
  if (c == nullptr || c->data == nullptr) return nullptr;
  return c->data + d->offset + pos * (d->type == VT_INT ? 4 : var_esize(d));
}

uint8_t* var_field(const VarDesc* d) { return whole_base(d); }

ZoneHandle var_zone(const VarDesc* d) {
  int cls = d->acc == io_param ? alias_field_cls(d) : d->cls;
  return cls_live(cls) != nullptr ? g_cls_table.slot(cls).zone : 0;
}

// A UCS-2 text field held in working form: its slot's characters.
[[gnu::noinline]] int ld_held(const VarDesc* d, const uint8_t* p, TypedValue* v) {
  if (d->type == VT_TEXT16) {
    if (const TextWork* w = text_held(p)) return val_settext(v, w->c, w->len);
  }
  return ld_val(v, p, d->type, d->sizecode, 0);
}

int ld_var(VarDesc* d, const int16_t* idx, int n, TypedValue* v) {
  if (n == 0) {
    // The commonest load: a whole Integer, straight from its field.
    if (const uint8_t* p = whole_base(d)) {
      if (d->type == VT_INT) {
        v->integer = static_cast<int32_t>(wire_get32u(p));
        v->type = VT_INT;
        return 0;
      }
      if (g_text_held != 0) [[unlikely]] return ld_held(d, p, v);
      return ld_val(v, p, d->type, d->sizecode, 0);
    }
  } else if (n == 1) {
    if (const uint8_t* p = elem_one(d, idx[0])) {
      if (d->type == VT_INT) {
        v->integer = static_cast<int32_t>(wire_get32u(p));
        v->type = VT_INT;
        return 0;
      }
      if (g_text_held != 0) [[unlikely]] return ld_held(d, p, v);
      return ld_val(v, p, d->type, d->sizecode, 0);
    }
  }
  if (d->acc != nullptr) return d->acc(d, idx, n, v, nullptr);
  const uint8_t* p = adr_var(d, idx, n);
  if (p == nullptr) return pending(d);
  if (g_text_held != 0) [[unlikely]] return ld_held(d, p, v);
  return ld_val(v, p, d->type, d->sizecode, 0);
}

// Stores an Integer or raw Decimal element given a value of its own type,
// or a UCS-2 text element given a text (what st_val does with it, without
// the copy and the type dispatch). Returns 1 when done, 0 when the general
// way decides.
inline int store_same(const VarDesc* d, uint8_t* p, const TypedValue* v) {
  if (d->type == VT_TEXT16 && v->type == VT_LONGTEXT && v->text != nullptr && v->text->text != nullptr) {
    // At most its declared length, up to the first zero; zero bytes to the
    // field's end.
    const int k = d->sizecode;
    const int n = stuntob(p, v->text->text, v->text->len < k ? v->text->len : k);
    std::memset(p + 2 * n, 0, static_cast<size_t>(2 * (k - n) + 2));
    return 1;
  }
  if (v->type != d->type) return 0;
  if (d->type == VT_INT) {
    wire_put32(p, static_cast<uint32_t>(v->integer));
    return 1;
  }
  if (d->type == VT_DECIMAL && d->sizecode == 0) {
    dcbraw(&v->decimal, p);
    return 1;
  }
  return 0;
}

namespace {

int store_var(VarDesc* d, const int16_t* idx, int n, TypedValue* v);

// st_var of a value that may fail or that needs more than a copy into its
// field: the store, then the naming of its fault.
[[gnu::noinline]] int store_named(VarDesc* d, const int16_t* idx, int n, TypedValue* v) {
  const bool clean = err_first() == 0;
  const int r = store_var(d, idx, n, v);
  // A value that cannot be stored (a text into an integer, a number out of
  // range) fails in the value layer, which knows no name: the first error
  // it left unnamed is named after the variable, for errm. A system
  // variable's name is its keyword's token, and its accessor's errors are
  // its own: those stay as they are.
  const bool value_fault = r == -E_TYPE || r == -E_RANGE;
  const bool plain_name = static_cast<unsigned char>(d->name[0]) >= ' ';
  if (value_fault && plain_name && clean && err_first() == -r && err_name()[0] == '\0' && err_namew()[0] == 0) {
    raz_err();
    return seterr(-r, d->name);
  }
  return r;
}

}  // namespace

int st_var(VarDesc* d, const int16_t* idx, int n, TypedValue* v) {
  // A value of the variable's own type into its field, which records no
  // error: nothing to name, the store alone.
  if (g_text_held == 0) {
    uint8_t* p = n == 0 ? (d->acc == nullptr ? whole_base(d) : nullptr) : n == 1 ? elem_one(d, idx[0]) : nullptr;
    if (p != nullptr && store_same(d, p, v) != 0) return 0;
  }
  return store_named(d, idx, n, v);
}

namespace {

int store_var(VarDesc* d, const int16_t* idx, int n, TypedValue* v) {
  // (Without a held field st_var tried the field of a variable without
  // accessor already.)
  const bool held = g_text_held != 0;
  if (held) [[unlikely]] text_flush();  // the store may cover a held field
  if (n == 0 && (held || d->acc != nullptr)) {
    if (uint8_t* p = whole_base(d); p != nullptr && store_same(d, p, v) != 0) return 0;
  } else if (n == 1 && held) {
    if (uint8_t* p = elem_one(d, idx[0]); p != nullptr && store_same(d, p, v) != 0) return 0;
  }
  if (d->acc != nullptr) {
    TypedValue work{};
    int r = d->acc(d, idx, n, v, &work);
    val_release(&work);
    return r;
  }
  uint8_t* p = adr_var(d, idx, n);
  if (p == nullptr) return pending(d);
  if (store_same(d, p, v) != 0) return 0;
  TypedValue copy = *v;
  int r = st_val(p, d->type, d->sizecode, &copy, 0);
  if (copy.text != v->text) val_release(&copy);
  return r;
}

}  // namespace

int raz_var(VarDesc* d, const int16_t* idx, int n) {
  if (g_text_held != 0) [[unlikely]] text_flush();  // the clear may cover a held field
  if (d->acc != nullptr) return d->acc(d, idx, n, nullptr, nullptr);
  uint8_t* p = adr_var(d, idx, n);
  if (p == nullptr) return pending(d);
  std::memset(p, 0, static_cast<size_t>(n == 0 ? siz_var(d) : var_esize(d)));
  return 0;
}

int32_t siz_var(const VarDesc* d) {
  int32_t sizes[kVarMaxDims], lowers[kVarMaxDims];
  int nd = var_dims(d, sizes, lowers);
  if (nd < 0) return 0;
  int64_t total = var_esize(d);
  for (int k = 0; k < nd; ++k) total *= sizes[k];
  return total > INT32_MAX ? 0 : static_cast<int32_t>(total);
}

int give_vrange(const VarDesc* d, int32_t* sizes, int32_t* lowers, int n) {
  int32_t s[kVarMaxDims], l[kVarMaxDims];
  int nd = var_dims(d, s, l);
  if (nd < 0) return seterr(E_INVALID, "give_vrange");
  if (n > kVarMaxDims) n = kVarMaxDims;
  for (int k = 0; k < n; ++k) {
    sizes[k] = k < nd ? s[k] : 1;
    lowers[k] = k < nd ? l[k] : 0;
  }
  return nd;
}

int givedim(const VarDesc* d, int dim, int32_t* out) {
  int32_t s[kVarMaxDims], l[kVarMaxDims];
  int nd = var_dims(d, s, l);
  if (nd <= 0) return seterr(E_INVALID, "givedim");
  if (dim == 0) {
    *out = nd;
  } else if (dim > 0 && dim <= nd) {
    *out = s[dim - 1];
  } else if (dim < 0 && -dim <= nd) {
    *out = l[-dim - 1];
  } else {
    return seterr(E_INVALID, "givedim");
  }
  return 0;
}

}  // namespace tmr
