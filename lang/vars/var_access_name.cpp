// var_access_name.cpp - access by class and name, and shifts of the
// elements of a one-dimension variable (statements Insa and Dela).
//
// NOTES
// Indexes are signed 16-bit: an index outside -32768..32767 is out of
// range (error 8) rather than wrapped onto another element.
#include "core/mem/mem.h"
#include "lang/vars/var_access.h"
#include "lang/vars/var_class.h"
#include "lang/vars/var_class_internal.h"

namespace tmr {
namespace {

constexpr int64_t kIndexMin = -32768;
constexpr int64_t kIndexMax = 32767;

bool index_ok(int64_t i) { return i >= kIndexMin && i <= kIndexMax; }

// Element i := element j, through a temporary value.
int move_elem(VarDesc* d, int64_t j, int64_t i, TypedValue* t) {
  if (!index_ok(j)) return err_index(E_INDEX, d->name, static_cast<int>(j));
  if (!index_ok(i)) return err_index(E_INDEX, d->name, static_cast<int>(i));
  int16_t from = static_cast<int16_t>(j), to = static_cast<int16_t>(i);
  int r = ld_var(d, &from, 1, t);
  return r < 0 ? r : st_var(d, &to, 1, t);
}

int clear_elem(VarDesc* d, int64_t i) {
  if (!index_ok(i)) return err_index(E_INDEX, d->name, static_cast<int>(i));
  int16_t at = static_cast<int16_t>(i);
  return raz_var(d, &at, 1);
}

// The element `index` of the named variable of a class.
int named_elem(int cls, const char* name, int index, VarDesc** d, int16_t* at) {
  int r = fnd_varer(cls, name, d);
  if (r < 0) return r;
  if (!index_ok(index)) return err_index(E_INDEX, (*d)->name, index);
  *at = static_cast<int16_t>(index);
  return 0;
}

// The shift itself; the temporary is released by the caller.
int shift(VarDesc* d, int64_t a, int64_t n, int64_t c, TypedValue* t) {
  int r = 0;
  if (n < 0) {
    for (int64_t i = a - n; i <= c && r >= 0; ++i) r = move_elem(d, i, i + n, t);
    for (int64_t i = c + n + 1; i <= c && r >= 0; ++i) r = clear_elem(d, i);
  } else {
    for (int64_t i = c - n; i >= a && r >= 0; --i) r = move_elem(d, i, i + n, t);
    for (int64_t i = a + n - 1; i >= a && r >= 0; --i) r = clear_elem(d, i);
  }
  return r < 0 ? r : 0;
}

}  // namespace

int ld_varnm(TypedValue* v, int cls, const char* name, int index) {
  VarDesc* d;
  int16_t at;
  int r = named_elem(cls, name, index, &d, &at);
  return r < 0 ? r : ld_var(d, &at, 1, v);
}

int st_varnm(int cls, const char* name, int index, TypedValue* v) {
  VarDesc* d;
  int16_t at;
  int r = named_elem(cls, name, index, &d, &at);
  return r < 0 ? r : st_var(d, &at, 1, v);
}

int shvtab(VarDesc* d, int a, int n, int c) {
  if (d->ndims > 1) return seterr(E_NINDEX, d->name);
  if (static_cast<int64_t>(c) >= static_cast<int64_t>(d->lower) + d->dim)
    return err_index(E_INDEX, d->name, c);
  if (n == 0) return 0;
  TypedValue t{};
  int r = shift(d, a, n, c, &t);
  val_release(&t);
  return r;
}

}  // namespace tmr
