// var_class_decl.cpp - declaring, registering, finding and deleting the
// variables of a class.
//
// The descriptors of a class are sorted by name (12 characters, unsigned
// bytes); a declaration inserts in place. Plain variables take the next
// bytes of the data area, which grows in steps of the data growth step;
// variables registered at an outside address keep their address in the
// descriptor, so the data area can move freely.
//
// NOTES
// - Sizes are totalled in 64 bits: a declaration whose size does not fit
//   the 32-bit data size fails instead of taking too little room.
// - Declared lower bounds are kept for every dimension, also for variables
//   of two to four dimensions.
#include <cstdio>
#include <cstring>
#include <limits>

#include "core/mem/mem.h"
#include "core/units/code_unit.h"
#include "lang/vars/var_access.h"
#include "lang/vars/var_class.h"
#include "lang/vars/var_class_internal.h"
#include "lang/vars/var_ref.h"

namespace tmr {
namespace {

constexpr int kDimGrowth = 32;    // entries added to an empty free chain
constexpr int64_t kMaxData = std::numeric_limits<int32_t>::max();
constexpr int kMaxSizeCode = 1 << 28;  // 2 * k + 2 still fits an int

// Grows an array of the class (or allocates it when absent): a block of
// its zone, or, for an array that lives in the record's block (`bit` of
// inblock), a new block holding its `old` bytes.
void* grow_block(VarClass* c, void* p, size_t old, size_t bytes, uint8_t bit) {
  if (p == nullptr) return tmg_malloc(c->zone, bytes);
  if ((c->inblock & bit) == 0) return tmg_realloc(c->zone, p, bytes);
  void* n = tmg_malloc(c->zone, bytes);
  if (n == nullptr) return nullptr;
  std::memcpy(n, p, old < bytes ? old : bytes);
  c->inblock = static_cast<uint8_t>(c->inblock & ~bit);
  return n;
}

// Room in the data area for `total` more bytes.
int data_room(VarClass* c, int64_t total) {
  int64_t need = static_cast<int64_t>(c->data_used) + total;
  if (need <= c->data_cap) return 0;
  if (c->extensible == 0 || need > kMaxData) return err_bracket(E_NOMEM, c);
  int64_t step = var_step(kTuneDataStep);
  int64_t cap = (need + step - 1) / step * step;
  if (cap > kMaxData) cap = need;
  void* p = grow_block(c, c->data, static_cast<size_t>(c->data_cap), static_cast<size_t>(cap),
                       kInBlockData);
  if (p == nullptr) return -err_last();
  c->data = static_cast<uint8_t*>(p);
  c->data_cap = static_cast<int32_t>(cap);
  return 0;
}

// Room for one more descriptor.
int desc_room(VarClass* c) {
  if (c->count < c->desc_cap) return 0;
  int64_t cap = static_cast<int64_t>(c->desc_cap) + var_step(kTuneDescStep);
  if (c->extensible == 0 || c->desc_cap >= 65535) return seterr(E_NOMEM, c->name);
  if (cap > 65535) cap = 65535;
  void* p = grow_block(c, c->desc, sizeof(VarDesc) * c->desc_cap,
                       sizeof(VarDesc) * static_cast<size_t>(cap), kInBlockDesc);
  if (p == nullptr) return -err_last();
  c->desc = static_cast<VarDesc*>(p);
  c->desc_cap = static_cast<uint16_t>(cap);
  return 0;
}

// Grows the dimension list by 32 entries chained as free (the chain is
// empty when this is called).
int dim_grow(VarClass* c) {
  int old = c->dim_cap;
  int base = old == 0 ? 1 : old;  // entry 0 is made with the first growth
  int cap = base + kDimGrowth;
  if (c->extensible == 0 || cap > 65535) return seterr(E_NOMEM, c->name);
  void* p = grow_block(c, c->dims, sizeof(DimEntry) * static_cast<size_t>(old),
                       sizeof(DimEntry) * static_cast<size_t>(cap), kInBlockDims);
  if (p == nullptr) return -err_last();
  c->dims = static_cast<DimEntry*>(p);
  for (int i = base; i < cap; ++i)
    c->dims[i] = DimEntry{0, 0, static_cast<uint16_t>(i + 1 < cap ? i + 1 : 0)};
  c->dims[0] = DimEntry{0, 0, static_cast<uint16_t>(base)};
  c->dim_cap = static_cast<uint16_t>(cap);
  return 0;
}

// Inserts a descriptor at `place` (room already made).
VarDesc* insert_desc(VarClass* c, int place, const VarDesc& d) {
  std::memmove(&c->desc[place + 1], &c->desc[place],
               sizeof(VarDesc) * static_cast<size_t>(c->count - place));
  c->desc[place] = d;
  c->count++;
  return &c->desc[place];
}

// 64-bit total of a declaration, 0 when its shape is not valid (more than
// four dimensions, a size below 1 or above 65535).
int64_t decl_total(const int32_t* sizes, int ndims, int64_t esize) {
  if (ndims < 0 || ndims > kVarMaxDims || (ndims > 0 && sizes == nullptr)) return 0;
  int64_t total = esize;
  for (int i = 0; i < ndims; ++i) {
    if (sizes[i] < 1 || sizes[i] > 65535) return 0;
    total *= sizes[i];
    if (total > kMaxData) return kMaxData + 1;
  }
  return total;
}

}  // namespace

// ---- names and dimension entries ----

int err_bracket(int err, const VarClass* c) {
  char name[kVarNameLen + 3];
  std::snprintf(name, sizeof name, "[%s]", c->name);
  return seterr(err, name);
}

// Inline in this file's searches: most names differ at their first bytes.
int vname_cmp(const char* a, const char* b) {
  for (int i = 0; i < kVarNameLen; ++i) {
    int x = static_cast<unsigned char>(a[i]);
    int y = static_cast<unsigned char>(b[i]);
    if (x != y) return x - y;
    if (x == 0) return 0;
  }
  return 0;
}

void vname_copy(char dst[kVarNameLen + 1], const char* src) {
  std::strncpy(dst, src, kVarNameLen);
  dst[kVarNameLen] = '\0';
}

int dim_take(VarClass* c, int n, const int32_t* lowers, const int32_t* sizes) {
  int first = 0, last = 0;
  for (int k = 0; k < n; ++k) {
    if (c->dim_cap == 0 || c->dims[0].next == 0) {
      int r = dim_grow(c);
      if (r < 0) {
        dim_give(c, first, k);
        return r;
      }
    }
    int e = c->dims[0].next;
    c->dims_taken = 1;
    c->dims[0].next = c->dims[e].next;
    c->dims[e] = DimEntry{static_cast<int16_t>(lowers != nullptr ? lowers[k] : 0),
                          static_cast<uint16_t>(sizes[k]), 0};
    if (first == 0) {
      first = e;
    } else {
      c->dims[last].next = static_cast<uint16_t>(e);
    }
    last = e;
  }
  return first;
}

void dim_give(VarClass* c, int first, int n) {
  if (n < 1 || first <= 0 || first >= c->dim_cap) return;
  int last = first;
  for (int k = 1; k < n; ++k) {
    int next = c->dims[last].next;
    if (next <= 0 || next >= c->dim_cap) break;
    last = next;
  }
  c->dims[last].next = c->dims[0].next;
  c->dims[0].next = static_cast<uint16_t>(first);
}

// ---- lookups ----

namespace {

// The binary search of bsr_var over a class already validated.
int bsr_in(const VarClass* c, const char* name) {
  if (c == nullptr || c->count == 0) return -1;
  int n = c->count;
  int r = vname_cmp(name, c->desc[0].name);
  if (r <= 0) return r == 0 ? 0 : -1;
  r = vname_cmp(name, c->desc[n - 1].name);
  if (r >= 0) return r == 0 ? n - 1 : -(n + 1);
  int lo = 0, hi = n - 1;
  while (hi - lo > 1) {
    int mid = (lo + hi) / 2;
    r = vname_cmp(name, c->desc[mid].name);
    if (r == 0) return mid;
    if (r < 0) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  return -(lo + 2);
}

}  // namespace

int bsr_var(int cls, const char* name) { return bsr_in(cls_get(cls), name); }

int fnd_var(int cls, const char* name, VarDesc** out) {
  VarClass* c = name != nullptr ? cls_get(cls) : nullptr;
  int i = bsr_in(c, name);
  VarDesc* d = i >= 0 ? &c->desc[i] : nullptr;
  if (out != nullptr) *out = d;
  return d != nullptr ? 1 : 0;
}

int fnd_varer(int cls, const char* name, VarDesc** out) {
  if (fnd_var(cls, name, out) == 1) return 1;
  return seterr(E_NOVAR, name != nullptr ? name : "");
}

// ---- declaration ----

int dcl_var(int cls, const char* name, int type, int sizecode, const int32_t* sizes,
            const int16_t* lowers, int ndims, VarAccessor acc) {
  return dcl_vard(cls, name, type, sizecode, sizes, lowers, ndims, acc, nullptr);
}

int dcl_vard(int cls, const char* name, int type, int sizecode, const int32_t* sizes,
             const int16_t* lowers, int ndims, VarAccessor acc, VarDesc** out) {
  if (out != nullptr) *out = nullptr;
  VarClass* c = cls_get(cls);
  if (c == nullptr) return seterr(E_NOCLASS, nullptr);
  int place = bsr_in(c, name);
  if (place >= 0) return seterr(E_DECLARED, name);
  place = -place - 1;
  const uint64_t was = c->changed;
  const uint32_t gen = symgen();
  const VarDesc* const descs = c->desc;
  const uint8_t* const data = c->data;
  symgen_cls(c);

  // A length below 0 or beyond any that fits the data (read from a
  // compiled file) is refused before the element size is worked out in
  // an int.
  if (sizecode < 0 || sizecode > kMaxSizeCode) return seterr(E_INDEX, name);
  int64_t total = decl_total(sizes, ndims, valsiz(type, sizecode));
  if (total == 0 && type == VT_TEXT8 && sizecode == 0) {
    sizecode = 1;
    total = decl_total(sizes, ndims, 1);
  }
  if (total == 0 || total > kMaxData) return seterr(E_INDEX, name);

  int r = data_room(c, total);
  if (r >= 0) r = desc_room(c);
  if (r < 0) return r;

  VarDesc d{};
  vname_copy(d.name, name);
  d.acc = acc;
  d.offset = c->data_used;
  d.cls = static_cast<uint16_t>(cls);
  d.type = static_cast<uint16_t>(type);
  d.sizecode = static_cast<uint8_t>(sizecode);
  d.ndims = static_cast<uint8_t>(ndims == 0 ? 1 : ndims);
  if (ndims <= 1) {
    d.dim = static_cast<uint16_t>(ndims == 0 ? 1 : sizes[0]);
    d.lower = ndims == 1 && lowers != nullptr ? lowers[0] : 0;
  } else {
    int32_t low[kVarMaxDims] = {0, 0, 0, 0};
    for (int k = 0; k < ndims && lowers != nullptr; ++k) low[k] = lowers[k];
    int first = dim_take(c, ndims, low, sizes);
    if (first < 0) return first;
    d.dim = static_cast<uint16_t>(first);
  }
  VarDesc* nd = insert_desc(c, place, d);
  if (ndims <= 1 && acc == nullptr && c->kind == kClassLocal) {
    run_on(cls, c, was);
    class_run(cls).undone = 0;  // (the insertion wrote over the first kept)
    nd->made = descs != c->desc || data != c->data ? 0 : uint64_t{gen} << 32 | symgen();
  }
  c->data_used += static_cast<int32_t>(total);
  if (out != nullptr) *out = nd;
  if (acc != nullptr) return acc(nd, nullptr, 0, nullptr, nullptr);
  std::memset(c->data + d.offset, 0, static_cast<size_t>(total));
  return 0;
}

bool desc_fits_sized(const VarDesc* d, int type, int sizecode, const int32_t* sizes,
                     const int16_t* lowers, int ndims, bool use) {
  int32_t s[kVarMaxDims], l[kVarMaxDims];
  if (ndims > 1 && (d->ndims != ndims || var_dims(d, s, l) != ndims)) return false;
  for (int k = 0; ndims > 1 && k < ndims; ++k) {
    if (s[k] != sizes[k] || l[k] != (lowers != nullptr ? lowers[k] : 0)) return false;
  }
  if (sizecode < 0 || sizecode > kMaxSizeCode) return false;
  int64_t total = decl_total(sizes, ndims, valsiz(type, sizecode));
  if (total == 0 && type == VT_TEXT8 && sizecode == 0) {
    sizecode = 1;
    total = decl_total(sizes, ndims, 1);
  }
  if (total == 0 || total > kMaxData) return false;
  return d->type == type && d->sizecode == sizecode && use;
}

int lcl_zero(const VarDesc* d) {
  VarClass* c = cls_get(d->cls);
  if (c == nullptr) return seterr(E_NOCLASS, nullptr);
  int64_t total = static_cast<int64_t>(d->dim) * valsiz(d->type, d->sizecode);
  if (d->ndims != 1 || (d->flags & kVarOutside) != 0 || c->data == nullptr || d->offset < 0 ||
      total > c->data_used - static_cast<int64_t>(d->offset))
    return seterr(E_INVALID, "lcl_zero");
  std::memset(c->data + d->offset, 0, static_cast<size_t>(total));
  return 0;
}

int lcl_copy(const VarDesc* d, const VarDesc* src, VarClass* c, const int16_t* idx, int n) {
  const bool text = d->type == VT_TEXT16;
  const int size = text ? valsiz(d->type, d->sizecode) : lcl_copy_size(d);
  const uint8_t* from = nullptr;
  if (src == nullptr || size == 0 || d->dim != 1 || d->acc != nullptr || src->type != d->type ||
      src->sizecode != d->sizecode || (idx == nullptr && (src->ndims != 1 || src->dim != 1)) ||
      ((size != 4 || idx != nullptr) && (src->acc != nullptr || (src->flags & kVarOutside) != 0)) ||
      (from = whole_base(src)) == nullptr)
    return lcl_zero(d);
  if (idx != nullptr && n == 1 && src->ndims == 1) {
    // (the element of one index at its place; one outside the variable is the general way's)
    const int at = idx[0] - src->lower;
    if (at < 0 || at >= src->dim) return lcl_zero(d);
    from += static_cast<ptrdiff_t>(at) * size;
  } else if (idx != nullptr && (from = adr_var(src, idx, n)) == nullptr) {
    return lcl_zero(d);
  }
  if (c == nullptr) c = cls_get(d->cls);
  if (c == nullptr) return seterr(E_NOCLASS, nullptr);
  if (d->ndims != 1 || (d->flags & kVarOutside) != 0 || c->data == nullptr || d->offset < 0 ||
      int64_t{size} > c->data_used - static_cast<int64_t>(d->offset))
    return seterr(E_INVALID, "lcl_zero");
  text ? lcl_text(c->data + d->offset, from, size)
       : (void)std::memmove(c->data + d->offset, from, static_cast<size_t>(size));
  return 1;
}

void lcl_text(uint8_t* to, const uint8_t* from, int size) {
  if (g_text_held != 0) text_flush();
  // (load_text16 reads up to the first zero character, store_text16 fills with zeros)
  int bytes = 0;
  while (bytes < size - 2 && (from[bytes] | from[bytes + 1]) != 0) bytes += 2;
  std::memmove(to, from, static_cast<size_t>(bytes));
  std::memset(to + bytes, 0, static_cast<size_t>(size - bytes));
}

int lcl_value(const VarDesc* d, const TypedValue* v, VarClass* c) {
  int32_t size = d->type == VT_INT ? 4 : d->type == VT_DECIMAL && d->sizecode == 0 ? kDecRawSize : 0;
  if (size == 0 || v->type != d->type || d->dim != 1 || d->ndims != 1 || d->acc != nullptr ||
      (d->flags & kVarOutside) != 0 || c == nullptr || c->data == nullptr || d->offset < 0 ||
      int64_t{size} > c->data_used - static_cast<int64_t>(d->offset))
    return lcl_zero(d);
  uint8_t* p = c->data + d->offset;
  if (d->type == VT_INT) {
    wire_put32(p, static_cast<uint32_t>(v->integer));
  } else {
    dcbraw(&v->decimal, p);
  }
  return 1;
}

int add_var(int cls, const char* name, int type, int sizecode, int count, void* addr,
            VarAccessor acc) {
  return add_var_shown(cls, name, name, type, sizecode, count, addr, acc);
}

int add_var_shown(int cls, const char* name, const char* shown, int type, int sizecode,
                  int count, void* addr, VarAccessor acc) {
  VarClass* c = cls_get(cls);
  if (c == nullptr) return seterr(E_NOCLASS, nullptr);
  int place = bsr_in(c, name);
  if (place >= 0) return seterr(E_DEFINED, shown);
  place = -place - 1;
  symgen_cls(c);
  if (count < 1 || count > 65535 ||
      static_cast<int64_t>(count) * valsiz(type, sizecode) > kMaxData)
    return seterr(E_INDEX, name);
  int r = desc_room(c);
  if (r < 0) return r;
  VarDesc d{};
  vname_copy(d.name, name);
  d.acc = acc;
  d.addr = static_cast<uint8_t*>(addr);
  d.cls = static_cast<uint16_t>(cls);
  d.type = static_cast<uint16_t>(type);
  d.sizecode = static_cast<uint8_t>(sizecode);
  d.ndims = 1;
  d.dim = static_cast<uint16_t>(count);
  d.flags = kVarOutside;
  insert_desc(c, place, d);
  return 0;
}

// ---- a run of appends taken out and declared again ----

namespace {

// Whether name `held` (a class's: zeros after its end) is `name`, read at
// most `room` bytes far, cut to kVarNameLen characters.
bool vname_held(const char (&held)[kVarNameLen + 1], const char* name, int room) {
  for (int i = 0; i < kVarNameLen; ++i) {
    const char x = i < room ? name[i] : '\0';
    if (x != held[i]) return false;
    if (x == '\0') return true;
  }
  return true;
}

ClassRun g_runs[kClassCount + 1];

}  // namespace

ClassRun& class_run(int cls) {
  static ClassRun none;
  if (cls >= 1 && cls <= kClassCount) return g_runs[cls];
  none = ClassRun{};
  return none;
}

void run_on(int cls, VarClass* c, uint64_t was) {
  ClassRun& r = class_run(cls);
  if (was != r.appended || was == c->kept_tag || r.n >= kUndoMax) {
    r.n = 0;
    r.from_bound = was == c->kept_tag;
  }
  ++r.n;
  r.appended = c->changed;
}

bool lcl_undo(int cls, VarClass* c, int keep) {
  constexpr uint8_t kAll = kInBlockDesc | kInBlockData | kInBlockDims | kInBlockNew;
  ClassRun& run = class_run(cls);
  const int k = c->count - keep;
  if (run.deleted) {  // (until the next call's end)
    run = ClassRun{};
    return false;
  }
  if (k <= 0 || keep < 0 || k > run.n || run.appended != c->changed || c->kind != kClassLocal ||
      c->inblock != kAll)
    return false;
  // The run's last k declarations: the variables of the k highest offsets,
  // found in one pass, lowest first (taken out in the order declared).
  int at[kUndoMax];
  int m = 0;
  for (int i = 0; i < c->count; ++i) {
    const int32_t o = c->desc[i].offset;
    if ((c->desc[i].flags & kVarOutside) != 0 || (m == k && o <= c->desc[at[0]].offset)) continue;
    int j = m < k ? m++ : 0;  // (full: the lowest one goes)
    for (; j > 0 && c->desc[at[j - 1]].offset > o; --j) at[j] = at[j - 1];
    for (; m == k && j < k - 1 && c->desc[at[j + 1]].offset < o; ++j) at[j] = at[j + 1];
    at[j] = i;
  }
  if (m < k) return false;
  const int32_t cut = c->desc[at[0]].offset;
  VarDesc out[kUndoMax];
  for (int j = 0; j < k; ++j) out[j] = c->desc[at[j]];
  int to = 0;
  for (int i = 0; i < c->count; ++i) {
    if ((c->desc[i].flags & kVarOutside) != 0 || c->desc[i].offset < cut) c->desc[to++] = c->desc[i];
  }
  std::memcpy(static_cast<void*>(&c->desc[to]), out, sizeof(VarDesc) * static_cast<size_t>(k));
  c->count = static_cast<uint16_t>(to);
  c->data_used = cut;
  // The whole run taken out leaves the class as it was before it: as its
  // binding left it, when the run began so.
  const bool bound = k == run.n && run.from_bound && c->kept_tag != 0;
  c->changed = bound ? c->kept_tag : ++g_cls_changes;
  run.appended = c->changed;
  run.n = static_cast<uint16_t>(run.n - k);
  run.undone = static_cast<uint16_t>(k);
  symgen_young(c);
  return true;
}

int lcl_redo(int cls, const CodeUnit* u, int ref, int type, int sizecode) {
  VarClass* c = cls_get(cls);
  if (c == nullptr || c->count >= c->desc_cap) return 0;
  ClassRun& run = class_run(cls);
  if (run.undone == 0 || run.appended != c->changed) return 0;
  const VarDesc& v = c->desc[c->count];
  const VarRef* r = u->cid.buf != nullptr && ref >= 1 && ref <= u->cid.count
                        ? reinterpret_cast<const VarRef*>(u->cid.buf) + ref
                        : nullptr;
  if (r == nullptr || r->cla != 0 || r->ide < 1 || r->ide > u->ide.count) return 0;
  // (The pool's names end with a zero byte: the compare stops there or past 12.)
  const char* name = reinterpret_cast<const char*>(u->ide.buf) + r->ide;
  const int64_t total = valsiz(type, sizecode);
  if (v.offset != c->data_used || v.cls != cls || v.type != type || v.sizecode != sizecode ||
      v.dim != 1 || v.lower != 0 || v.ndims != 1 || v.acc != nullptr || v.alias != 0 ||
      v.flags != 0 || total < 1 || total > int64_t{c->data_cap} - c->data_used ||
      !vname_held(v.name, name, u->ide.count - r->ide))
    return 0;
  const int place = bsr_in(c, v.name);
  if (place >= 0) return 0;
  const VarDesc d = v;  // (the insertion moves the descriptors up to it)
  VarDesc* nd = insert_desc(c, -place - 1, d);
  std::memset(c->data + d.offset, 0, static_cast<size_t>(total));
  const uint64_t was = c->changed;
  c->changed = ++g_cls_changes;
  run_on(cls, c, was);
  c->data_used += static_cast<int32_t>(total);
  --run.undone;
  // Declared again from the generation its last declaration was made in,
  // it takes the generation that one gave: the class is as it was then
  // (what was resolved since holds again). Else a new one, kept for the
  // next time.
  const uint32_t gen = symgen();
  if (static_cast<uint32_t>(d.made >> 32) == gen && symgen_back(static_cast<uint32_t>(d.made), gen))
    return 1;
  symgen_young(c);
  nd->made = uint64_t{gen} << 32 | symgen();
  return 1;
}

// ---- deletion ----

int del_var(VarDesc* d) {
  VarClass* c = cls_get(d->cls);
  if (c == nullptr) return seterr(E_NOCLASS, nullptr);
  if (c->count == 0 || d < c->desc || d >= c->desc + c->count) return seterr(E_INVALID, "del_var");
  if (c->extensible == 0 || d->alias != 0 || d->acc != nullptr) return err_bracket(E_DEFINED, c);
  if (c->kind == kClassLocal) class_run(d->cls).deleted = true;
  symgen_cls(c);
  if ((d->flags & kVarOutside) == 0) {
    int32_t size = siz_var(d);
    int32_t off = d->offset;
    int32_t end = off + size;
    if (size > 0 && end <= c->data_used) {
      std::memmove(c->data + off, c->data + end, static_cast<size_t>(c->data_used - end));
      for (int i = 0; i < c->count; ++i) {
        VarDesc& o = c->desc[i];
        if ((o.flags & kVarOutside) == 0 && o.offset >= end) o.offset -= size;
      }
      c->data_used -= size;
    }
  }
  if (d->ndims > 1) dim_give(c, d->dim, d->ndims);
  int i = static_cast<int>(d - c->desc);
  std::memmove(&c->desc[i], &c->desc[i + 1], sizeof(VarDesc) * static_cast<size_t>(c->count - i - 1));
  c->count--;
  return 0;
}

}  // namespace tmr
