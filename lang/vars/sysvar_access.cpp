// sysvar_access.cpp - the standard accessors of system variables and of
// other fixed storage, and the helpers the system-variable sources share.
//
// NOTES
// - Integer storage is in the machine's order, read and written with
//   memcpy (a registered address need not be aligned).
// - Writes convert a copy of the caller's value in the work value (the
//   caller frees its text), never the caller's value itself.
// - A write reaches the storage only once the value is known to fit, so a
//   failed write leaves the stored value as it was.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/mem/mem.h"
#include "core/text/text.h"
#include "lang/eval/eval.h"
#include "lang/vars/sysvar.h"
#include "lang/vars/sysvar_internal.h"
#include "lang/vars/var_access.h"
#include "lang/vars/var_class_internal.h"

namespace tmr {

// ---- shared helpers -------------------------------------------------------

int sv_err(int err, const VarDesc* d) { return seterr(err, sysv_name(d)); }

int sv_pending(const VarDesc* d) {
  int e = err_last();
  return e != 0 ? -e : sv_err(E_INDEX, d);
}

int sv_elem(const VarDesc* d, const int16_t* idx, int n) {
  if (n == 0) return 0;
  if (n > 1 || d->ndims != 1) return sv_err(E_NINDEX, d);
  int i = idx[0];
  if (i < d->lower || i - d->lower >= d->dim) return err_index(E_INDEX, sysv_name(d), i);
  return i - d->lower;
}

int sv_text8(TypedValue* v, const char* s, int len) {
  int r = val_text(v, kValTextRoom);
  if (r < 0) return r;
  const void* end = std::memchr(s, 0, static_cast<size_t>(len));
  int n = end != nullptr ? static_cast<int>(static_cast<const char*>(end) - s) : len;
  r = n > 0 ? wst_seta(v->text, s, n) : wst_clr(v->text);
  if (r < 0) return r;
  v->type = VT_LONGTEXT;
  return 0;
}

int sv_toint(const TypedValue* value, TypedValue* work, int32_t* out) {
  if (value == nullptr) {
    *out = 0;
    return 0;
  }
  int r = cpyval(work, value);
  if (r >= 0) r = toint(work);
  if (r < 0) return r;
  *out = work->integer;
  return 0;
}

int sv_toi16(const VarDesc* d, const TypedValue* value, TypedValue* work, int16_t* out) {
  int32_t x;
  int r = sv_toint(value, work, &x);
  if (r < 0) return r;
  if (x < INT16_MIN || x > INT16_MAX) {
    char text[48];
    std::snprintf(text, sizeof text, "%.12s=%d", sysv_name(d), static_cast<int>(x));
    return seterr(E_RANGE, text);
  }
  *out = static_cast<int16_t>(x);
  return 0;
}

void sv_wipe(void* p, int n) {
  volatile uint8_t* b = static_cast<volatile uint8_t*>(p);
  for (int i = 0; i < n; ++i) b[i] = 0;
}

namespace {

// The number of elements of the variable (0 for a broken chain).
int elem_count(const VarDesc* d) {
  int esize = var_esize(d);
  return esize > 0 ? siz_var(d) / esize : 0;
}

// Runs `clear_one` on the element the indexes name, or on every element
// when there is none. Returns 0 or the first error.
template <typename Fn>
int clear_elems(VarDesc* d, const int16_t* idx, int n, Fn clear_one) {
  uint8_t* p = adr_var(d, idx, n);
  if (p == nullptr) return sv_pending(d);
  int count = n == 0 ? elem_count(d) : 1;
  int esize = var_esize(d);
  for (int i = 0; i < count; ++i) clear_one(p + static_cast<int64_t>(i) * esize, esize);
  return 0;
}

// The storage of an integer accessor must be of the size it reads.
int check_size(const VarDesc* d, int size, const char* routine) {
  return var_esize(d) == size ? 0 : seterr(E_INVALID, routine);
}

int read_i16(VarDesc* d, const int16_t* idx, int n, TypedValue* value) {
  int r = check_size(d, 2, "acc_i16");
  if (r < 0) return r;
  const uint8_t* p = adr_var(d, idx, n);
  if (p == nullptr) return sv_pending(d);
  int16_t x;
  std::memcpy(&x, p, sizeof x);
  value->type = VT_INT;
  value->integer = x;
  return 0;
}

int read_i32(VarDesc* d, const int16_t* idx, int n, TypedValue* value) {
  int r = check_size(d, 4, "acc_i32");
  if (r < 0) return r;
  const uint8_t* p = adr_var(d, idx, n);
  if (p == nullptr) return sv_pending(d);
  int32_t x;
  std::memcpy(&x, p, sizeof x);
  value->type = VT_INT;
  value->integer = x;
  return 0;
}

int read_txt8(VarDesc* d, const int16_t* idx, int n, TypedValue* value) {
  const uint8_t* p = adr_var(d, idx, n);
  if (p == nullptr) return sv_pending(d);
  return sv_text8(value, reinterpret_cast<const char*>(p), var_esize(d));
}

}  // namespace

// ---- integers -------------------------------------------------------------

int acc_i16(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work) {
  if (work == nullptr && value != nullptr) return read_i16(d, idx, n, value);
  int r = check_size(d, 2, "acc_i16");
  if (r < 0) return r;
  if (work == nullptr)
    return clear_elems(d, idx, n, [](uint8_t* p, int size) { std::memset(p, 0, size); });
  int16_t x;
  r = sv_toi16(d, value, work, &x);
  if (r < 0) return r;
  uint8_t* p = adr_var(d, idx, n);
  if (p == nullptr) return sv_pending(d);
  std::memcpy(p, &x, sizeof x);
  return 0;
}

int acc_ro16(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work) {
  if (work == nullptr && value != nullptr) return read_i16(d, idx, n, value);
  return sv_err(E_READONLY, d);
}

int acc_i32(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work) {
  if (work == nullptr && value != nullptr) return read_i32(d, idx, n, value);
  int r = check_size(d, 4, "acc_i32");
  if (r < 0) return r;
  if (work == nullptr)
    return clear_elems(d, idx, n, [](uint8_t* p, int size) { std::memset(p, 0, size); });
  int32_t x;
  r = sv_toint(value, work, &x);
  if (r < 0) return r;
  uint8_t* p = adr_var(d, idx, n);
  if (p == nullptr) return sv_pending(d);
  std::memcpy(p, &x, sizeof x);
  return 0;
}

int acc_ro32(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work) {
  if (work == nullptr && value != nullptr) return read_i32(d, idx, n, value);
  return sv_err(E_READONLY, d);
}

// ---- texts ---------------------------------------------------------------

int acc_rotxt(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work) {
  if (work == nullptr && value != nullptr) return read_txt8(d, idx, n, value);
  return sv_err(E_READONLY, d);
}

int acc_txt8(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work) {
  if (work == nullptr && value != nullptr) return read_txt8(d, idx, n, value);
  if (work == nullptr)
    return clear_elems(d, idx, n, [](uint8_t* p, int size) {
      if (size > 0) p[0] = 0;
    });
  if (value != nullptr && value->type != VT_LONGTEXT) return sv_err(E_TYPE, d);
  uint8_t* p = adr_var(d, idx, n);
  if (p == nullptr) return sv_pending(d);
  int size = var_esize(d);
  if (size <= 0) return 0;
  const char16_t* text = value != nullptr && value->text != nullptr ? wst_buf(value->text) : u"";
  stutoa(reinterpret_cast<char*>(p), text != nullptr ? text : u"", size);
  return 0;
}

int acc_txt16(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work) {
  const int room = var_esize(d) / 2;  // characters, terminator included
  if (work == nullptr && value != nullptr) {
    const uint8_t* p = adr_var(d, idx, n);
    if (p == nullptr) return sv_pending(d);
    std::u16string text;
    for (int i = 0; i < room; ++i) {
      char16_t c;
      std::memcpy(&c, p + 2 * i, 2);
      if (c == 0) break;
      text.push_back(c);
    }
    int r = val_text(value, kValTextRoom);
    if (r >= 0) r = wst_set(value->text, text.c_str());
    if (r < 0) return r;
    value->type = VT_LONGTEXT;
    return 0;
  }
  if (work == nullptr)
    return clear_elems(d, idx, n, [](uint8_t* p, int size) {
      if (size >= 2) std::memset(p, 0, 2);
    });
  const char16_t* text = u"";
  if (value != nullptr) {
    int r = cpyval(work, value);
    if (r >= 0 && work->type != VT_LONGTEXT) r = valstr(work);
    if (r < 0) return r;
    if (work->text != nullptr && wst_buf(work->text) != nullptr) text = wst_buf(work->text);
  }
  uint8_t* p = adr_var(d, idx, n);
  if (p == nullptr) return sv_pending(d);
  if (room <= 0) return 0;
  int i = 0;
  for (; i < room - 1 && text[i] != 0; ++i) std::memcpy(p + 2 * i, &text[i], 2);
  const char16_t zero = 0;
  std::memcpy(p + 2 * i, &zero, 2);
  return 0;
}

// ---- packed decimal fields ---------------------------------------------------

int io_ibm(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work) {
  if (work == nullptr && value != nullptr) {
    const uint8_t* p = adr_var(d, idx, n);
    if (p == nullptr) return sv_pending(d);
    return ld_val(value, p, d->type, d->sizecode, 0);
  }
  if (work == nullptr) {
    // Every element, whatever the dimension count: the elements of a
    // variable are contiguous.
    if (adr_var(d, idx, n) == nullptr) return sv_err(E_NOVAR, d);
    return clear_elems(d, idx, n, [](uint8_t* p, int size) {
      if (size <= 0) return;
      std::memset(p, 0, size);
      p[size - 1] = 0x0C;
    });
  }
  // The stored form is built aside, then copied: a packed field that fails
  // half-way is never left half-written.
  int size = var_esize(d);
  if (size <= 0 || size > 16) return seterr(E_INVALID, "io_ibm");
  uint8_t field[16];
  std::memset(field, 0, sizeof field);
  int r;
  if (value != nullptr) {
    r = cpyval(work, value);
  } else {
    work->type = VT_INT;
    work->integer = 0;
    r = 0;
  }
  if (r >= 0) r = st_val(field, d->type, d->sizecode, work, 0);
  if (r < 0) return r;
  uint8_t* p = adr_var(d, idx, n);
  if (p == nullptr) return sv_pending(d);
  std::memcpy(p, field, size);
  return 0;
}

}  // namespace tmr
