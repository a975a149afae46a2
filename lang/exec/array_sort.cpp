// array_sort.cpp - Sorta: sorting one or several parallel arrays together.
//
// The keys (the key expressions with `indice` set to each position, or the
// arrays' own elements) are evaluated once per position into sort keys of
// a total order, the positions are sorted by them, and the order is then
// applied to every array: all elements are read first, then written, so
// that an error never leaves the arrays out of step.
//
// NOTES
// - A key that cannot be evaluated sorts before every other value of its
//   column (the error state is cleared); the keys are ValueSortKeys, whose
//   order is total, so std::sort's comparator stays consistent.
// - Evaluating a key may declare variables and move descriptors: the
//   array list is filled again when the symbol generation changed.
// - One Integer array sorted on its own elements skips the keys: its
//   values are sorted directly (sort_int_array), with the same result.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <numeric>
#include <vector>

#include "core/mem/mem.h"
#include "core/values/values.h"
#include "lang/exec/array_stmt.h"
#include "lang/exec/array_stmt_internal.h"
#include "lang/exec/sys_stmt.h"
#include "lang/eval/eval.h"
#include "lang/parse/parse.h"
#include "lang/vars/vars.h"

namespace tmr {
namespace {

// The keys of one key expression (node, `indice` set to each position) or,
// with node 0, of the array d's own elements, for positions 0..n-1.
void keys_of(CodeUnit* u, int node, VarDesc* d, int n, std::vector<ValueSortKey>* out) {
  out->reserve(static_cast<size_t>(n));
  for (int p = 0; p < n; ++p) {
    EvalTemp v;
    int r;
    if (node != 0) {
      set_sysint(SV_INDICE, p);  // indice (system variable 38)
      r = calchk(&v.v, u, node);
    } else {
      int16_t at = static_cast<int16_t>(d->lower + p);
      r = ld_var(d, &at, 1, &v.v);
    }
    if (r < 0) raz_err();
    out->push_back(r < 0 ? ValueSortKey{} : sort_key_of(&v.v));
  }
}

// Error 8 for the first array holding fewer than n elements, else 0.
int short_array(int32_t n) {
  for (VarDesc* d : arr_items()) {
    if (n > d->dim) return arr_index_err(E_INDEX, d, d->lower + n - 1);
  }
  return 0;
}

// Applies the order to one array: elements at lower + order[i] go to lower + i.
// Storage-backed arrays move their stored bytes; arrays served by an
// accessor are read element by element, then written.
struct Moved {
  VarDesc* d;
  std::vector<uint8_t> bytes;       // storage-backed: the n elements as stored
  std::vector<TypedValue> values;   // accessor-served: the n values
};

int read_array(VarDesc* d, const std::vector<int>& order, Moved* m) {
  int n = static_cast<int>(order.size());
  m->d = d;
  if (d->acc == nullptr) {
    int16_t at = d->lower;
    const uint8_t* base = adr_var(d, &at, 1);
    if (base == nullptr) return -err_last();
    size_t es = static_cast<size_t>(var_esize(d));
    m->bytes.resize(es * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) std::memcpy(&m->bytes[es * i], base + es * order[i], es);
    return 0;
  }
  m->values.assign(static_cast<size_t>(n), TypedValue{});
  for (int i = 0; i < n; ++i) {
    int16_t at = static_cast<int16_t>(d->lower + order[i]);
    int r = ld_var(d, &at, 1, &m->values[i]);
    if (r < 0) return r;
  }
  return 0;
}

int write_array(Moved* m) {
  VarDesc* d = m->d;
  if (d->acc == nullptr) {
    int16_t at = d->lower;
    uint8_t* base = adr_var(d, &at, 1);
    if (base == nullptr) return -err_last();
    std::memcpy(base, m->bytes.data(), m->bytes.size());
    return 0;
  }
  int first = 0;
  for (size_t i = 0; i < m->values.size(); ++i) {
    int16_t at = static_cast<int16_t>(d->lower + static_cast<int>(i));
    int r = st_var(d, &at, 1, &m->values[i]);
    if (r < 0 && first == 0) first = r;
  }
  return first;
}

// Sorts n 32-bit keys by their bytes, lowest first, using `other` (n
// words) as the second buffer (a pass whose byte is the same in every key
// is skipped); the sorted keys end in `keys`.
void radix_sort(uint32_t* keys, uint32_t* other, size_t n) {
  uint32_t* from = keys;
  uint32_t* to = other;
  for (int shift = 0; shift < 32; shift += 8) {
    size_t count[256] = {};
    for (size_t p = 0; p < n; ++p) ++count[(from[p] >> shift) & 0xff];
    if (count[(from[0] >> shift) & 0xff] == n) continue;
    size_t at = 0;
    for (size_t& c : count) {
      size_t here = c;
      c = at;
      at += here;
    }
    for (size_t p = 0; p < n; ++p) to[count[(from[p] >> shift) & 0xff]++] = from[p];
    std::swap(from, to);
  }
  if (from != keys) std::memcpy(keys, from, n * sizeof(uint32_t));
}

// One Integer array served by its storage, sorted on its own elements:
// the values themselves are sorted (biased to sort as unsigned words,
// inverted when descending) and written back. Equal keys are equal
// elements, so the order among them cannot show. The keys are sorted in
// the array's own storage when it is aligned for them (one buffer of n
// words beside it, neither cleared first). Returns 0, or adr_var's error,
// or 31 "Sorta" when the buffer cannot be had (the array unchanged).
int sort_int_array(VarDesc* d, int n, int dir) {
  int16_t at = d->lower;
  uint8_t* base = adr_var(d, &at, 1);
  if (base == nullptr) return -err_last();
  const uint32_t flip = dir < 0 ? 0x7fffffffu : 0x80000000u;
  const size_t count = static_cast<size_t>(n);
  const bool in_place = reinterpret_cast<uintptr_t>(base) % alignof(uint32_t) == 0;
  std::unique_ptr<uint32_t[]> room(new (std::nothrow) uint32_t[in_place ? count : 2 * count]);
  if (room == nullptr) return seterr(E_NOMEM, "Sorta");
  uint32_t* keys = in_place ? reinterpret_cast<uint32_t*>(base) : room.get() + count;
  for (size_t p = 0; p < count; ++p) keys[p] = wire_get32u(base + 4 * p) ^ flip;
  radix_sort(keys, room.get(), count);
  for (size_t p = 0; p < count; ++p) wire_put32(base + 4 * p, static_cast<int32_t>(keys[p] ^ flip));
  return 0;
}

int sort_run(CodeUnit* u, const InstrRec& in) {
  int32_t n = 0;  // (the count before the arrays: a func of it may declare, moving their descriptors)
  int r = in.op3 != 0 ? calint(u, in.op3, &n) : 0;
  if (r >= 0) r = arr_list(u, in.op1);
  if (r < 0) return r;
  if (arr_items().empty()) return 0;
  if (in.op3 == 0 && (r = givedim(arr_items()[0], 1, &n)) < 0) return r;
  if (n < 0) return seterr(E_BOUNDS, "Sorta");
  if (n <= 1) return 0;
  r = short_array(n);
  if (r < 0) return r;
  int dir = in.variant == ST_DESC ? -1 : 1;
  if (in.op2 == 0 && arr_items().size() == 1) {
    VarDesc* d = arr_items()[0];
    if (d->acc == nullptr && d->type == VT_INT && d->ndims == 1) return sort_int_array(d, n, dir);
  }
  uint32_t gen = symgen();
  std::vector<std::vector<ValueSortKey>> keys;
  if (in.op2 != 0) {
    for (int k = in.op2, steps = 0; k != 0 && steps <= u->exp.count; ++steps) {
      if (k < 1 || k > u->exp.count) return seterr(E_INVALID, "Sorta");
      keys_of(u, k, nullptr, n, &keys.emplace_back());
      k = gtep(u, k)->next;
    }
  } else {
    for (VarDesc* d : arr_items()) keys_of(u, 0, d, n, &keys.emplace_back());
  }
  if (symgen() != gen) {
    r = arr_list(u, in.op1);
    if (r >= 0) r = short_array(n);
    if (r < 0) return r;
  }
  std::vector<int> order(static_cast<size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](int p, int q) {
    for (const auto& col : keys) {
      int c = sort_key_cmp(col[p], col[q]);
      if (c != 0) return c * dir < 0;
    }
    return false;
  });
  std::vector<Moved> all(arr_items().size());
  for (size_t a = 0; a < all.size() && r >= 0; ++a) r = read_array(arr_items()[a], order, &all[a]);
  int first = r < 0 ? r : 0;
  for (size_t a = 0; a < all.size() && r >= 0; ++a) {
    int w = write_array(&all[a]);
    if (w < 0 && first >= 0) first = w;
  }
  for (Moved& m : all)
    for (TypedValue& v : m.values) tmp_free(&v);
  return first;
}

}  // namespace

int sorta_i(CodeUnit* u, int i) {
  const InstrRec in = *gtins(u, i);
  ArrGuard guard;
  if (guard.refused) return seterr(E_INVALID, "Sorta");
  int r = sort_run(u, in);
  return r < 0 ? r : in.next;
}

}  // namespace tmr
