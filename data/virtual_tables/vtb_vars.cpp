// vtb_vars.cpp - pending variable lists and the loading of a virtual
// table's record from its variables.
#include "data/virtual_tables/vtb_vars.h"

#include <cstdio>
#include <cstring>

#include "core/mem/mem.h"
#include "lang/eval/eval.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

// A list holds at most 255 variables; one more is refused with E_ARGKIND.
constexpr int kVtbSrcMax = 255;

// n is set only once a whole list is filed, so a failure part-way leaves the slot free.
struct Pending {
  int n;  // 0 = free
  VtbSrc src[kVtbSrcMax];
};

// Zeroed as a static (every list free) with no constructor run at start:
// a constructor writing each list's count touched one page per list.
constinit Pending g_pending[kVtbPending]{};

// Range of dimension `dim` (1-based) from `first` with `count` elements
// (0 = to the end of the dimension).
int range_of(const VarDesc* d, int dim, int16_t first, uint16_t count, int32_t* out) {
  // An explicit count is taken as given. Otherwise the range runs to the end of the dimension:
  // with size 10, lower bound 1 and first 3, it covers 8 elements (3..10).
  if (count != 0) {
    *out = count;
    return 0;
  }
  int32_t size = 0, lower = 0;
  int r = givedim(d, dim, &size);
  if (r >= 0) r = givedim(d, -dim, &lower);
  if (r < 0) return r;
  *out = size - (first - lower);
  return 0;
}

// The descriptor is looked up again by class and name whenever the symbol generation has changed,
// because descriptors can move. A failed lookup clears the cached descriptor.
int desc_of(VtbSrc* s, VarDesc** d) {
  if (s->desc == nullptr || s->gen != symgen()) {
    int r = fnd_varer(s->cls, s->name, &s->desc);
    if (r < 0) {
      s->desc = nullptr;
      return r;
    }
    s->gen = symgen();
  }
  *d = s->desc;
  return 0;
}

}  // namespace

// Fills the first free slot; its handle is the slot index plus 1.
int vtb_put(const ArgRec* args) {
  int slot = -1;
  for (int i = 0; i < kVtbPending; i++)
    if (g_pending[i].n == 0) {
      slot = i;
      break;
    }
  if (slot < 0) return seterr(E_TABLEFULL, "vtb_put");
  Pending& p = g_pending[slot];
  int n = 0;
  for (const ArgRec* a = args; a->mode != kArgEnd; a++) {
    if (a->mode != kArgByRef || a->desc == nullptr || n == kVtbSrcMax) return seterr(E_ARGKIND, "vtb_put");
    const VarDesc* d = a->desc;
    if (d->ndims > 2) return seterr(E_NINDEX, d->name);
    VtbSrc& s = p.src[n];
    std::memset(&s, 0, sizeof s);
    s.cls = d->cls;
    std::memcpy(s.name, d->name, sizeof s.name);
    s.ndims = d->ndims;
    s.first[0] = a->first[0];
    s.first[1] = d->ndims == 2 ? a->first[1] : 0;
    // The last dimension gives the records. For two dimensions, the first dimension's range gives
    // the elements per record (inner).
    int last = d->ndims;  // the record dimension
    int r = range_of(d, last, a->first[last - 1], a->count[last - 1], &s.count);
    if (r >= 0 && d->ndims == 2) r = range_of(d, 1, a->first[0], a->count[0], &s.inner);
    else s.inner = 1;
    if (r < 0) return r;
    n++;
  }
  if (n == 0) return seterr(E_INVALID, "vtb_put");
  p.n = n;
  return slot + 1;
}

int vtb_take(int handle, ZoneHandle zone, VtbSrc** out, int* n) {
  if (handle < 1 || handle > kVtbPending || g_pending[handle - 1].n == 0)
    return seterr(E_INVALID, "vtbopen");
  Pending& p = g_pending[handle - 1];
  int count = p.n;
  // The count is cleared before allocating, so the list is dropped even when the allocation fails.
  p.n = 0;
  auto* s = static_cast<VtbSrc*>(tmg_malloc(zone, sizeof(VtbSrc) * count));
  if (s == nullptr) return -E_NOMEM;
  std::memcpy(s, p.src, sizeof(VtbSrc) * count);
  *out = s;
  *n = count;
  return 0;
}

void vtb_drop(int handle) {
  if (handle >= 1 && handle <= kVtbPending) g_pending[handle - 1].n = 0;
}

// Every source must have src[0]'s record count. The fields' dims must add up to the sum of the
// sources' inner counts. The error text names the first differing variable and its last index: B
// with first 0 and 11 elements gives "B(10)".
int vtb_check(VtbSrc* src, int n, const VtbField* f, int nf, const char* abbr) {
  int64_t elements = 0;
  for (int i = 0; i < n; i++) {
    if (src[i].count != src[0].count) {
      char text[64];
      std::snprintf(text, sizeof text, "%s(%i)", src[i].name, src[i].first[src[i].ndims - 1] + src[i].count - 1);
      return seterr(E_NINDEX, text);
    }
    elements += src[i].inner;
  }
  int64_t cover = 0;
  for (int i = 0; i < nf; i++) cover += f[i].dim;
  if (cover != elements) return seterr(E_PARAMS, abbr);
  return src[0].count;
}

int vtb_value(VtbSrc* s, int32_t j, int32_t rec, TypedValue* v) {
  VarDesc* d = nullptr;
  int r = desc_of(s, &d);
  if (r < 0) return r;
  int16_t idx[2];
  if (s->ndims == 1) {
    idx[0] = static_cast<int16_t>(s->first[0] + rec);
    return ld_var(d, idx, 1, v);
  }
  idx[0] = static_cast<int16_t>(s->first[0] + j);
  idx[1] = static_cast<int16_t>(s->first[1] + rec);
  return ld_var(d, idx, 2, v);
}

// Walks the source elements and the field elements in step. A field is left once e reaches its
// dim, and fields with dim 0 are passed over. Element e of a field is stored at offset + e ×
// element size. With fields A (offset 0, dim 1) and B (offset 4, dim 1), A's element goes to 0 and
// B's to 4.
int vtb_load(VtbSrc* src, int n, const VtbField* f, int nf, int32_t rec, uint8_t* image) {
  int fi = 0, e = 0;
  for (int i = 0; i < n; i++) {
    for (int32_t j = 0; j < src[i].inner; j++) {
      while (fi < nf && e >= f[fi].dim) {
        fi++;
        e = 0;
      }
      // More source elements than field elements.
      if (fi == nf) return seterr(E_PARAMS, "vtb_load");
      EvalTemp v;
      int r = vtb_value(&src[i], j, rec, &v.v);
      if (r < 0) return r;
      int elem = valsiz(f[fi].type, f[fi].size);
      r = st_val(image + f[fi].offset + static_cast<int64_t>(e) * elem, f[fi].type, f[fi].size, &v.v, 0);
      if (r < 0) return r;
      e++;
    }
  }
  return 0;
}

}  // namespace tmr
