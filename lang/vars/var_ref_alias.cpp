// var_ref_alias.cpp - by-reference aliases: a variable of a class that
// stands for a range of another class's variable (a parameter passed by
// reference), and the accessor that serves it.
//
// The alias's descriptor points (by its alias entry number) at a copy of
// the target's descriptor whose dimensions are the range: each dimension's
// first index as its lower bound and its count as its size, a count of 0
// fixing the dimension at its first index. Every access finds the target
// again by class and name, so a target that was deleted or re-declared
// with another shape is noticed instead of being written blindly.
//
// NOTES
// - An alias index outside the alias's own bounds (a position beyond the
//   range that was passed) fails with error 8 rather than reaching the
//   target's elements outside the range.
// - The target found for an alias is kept in a small cache by alias and
//   taken again while its class still holds that descriptor under the
//   target's name (a descriptor moved by a declaration or deletion is
//   searched by name again).
// - A whole alias of a variable of one element of its own type (a scalar
//   passed by reference, or such an alias passed on by reference) keeps
//   in its entry the target's field and the generation it was found in:
//   while no declaration or deletion gave a new generation, loads, stores
//   and the flat way reach the field directly (whole_base) as for
//   a variable of the alias's own class. add_vref clears it, set_vref
//   too unless it binds the same target and range again.
// - An argument naming an alias whose indexes are its target's own (a
//   whole alias passed on whole, by a recursion passing its parameter
//   down) is bound to that target (vref_final): a chain of aliases never
//   grows with the depth of calls. A Const alias is passed as itself: it
//   refuses writes for every alias bound to it.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/mem/mem.h"
#include "lang/vars/var_access.h"
#include "lang/vars/var_class.h"
#include "lang/vars/var_class_internal.h"
#include "lang/vars/var_ref.h"

namespace tmr {
namespace {

bool is_text(int t) { return t == VT_TEXT8 || t == VT_TEXTZ || t == VT_TEXT16 || t == VT_LONGTEXT; }
bool is_target_text(int t) { return t == VT_TEXTZ || t == VT_TEXT16 || t == VT_LONGTEXT; }

// Room for one more alias entry: a local class's own entries first (made
// with its first alias, kept while the class is set aside for the next
// call), then an array of the zone.
int alias_room(VarClass* c) {
  if (c->alias_count + 1 < c->alias_cap) return 0;
  if (c->aliases == nullptr && c->kind == kClassLocal && c->extensible != 0) {
    if (c->alias_own == nullptr) {
      c->alias_own = static_cast<AliasEntry*>(tmg_malloc(c->zone, sizeof(AliasEntry) * kAliasOwn));
      if (c->alias_own == nullptr) return -err_last();
    }
    c->aliases = c->alias_own;
    c->alias_cap = kAliasOwn;
    return 0;
  }
  if (c->extensible == 0) return err_bracket(E_DEFINED, c);
  int64_t cap = (c->alias_cap == 0 ? 1 : c->alias_cap) + static_cast<int64_t>(var_step(kTuneDescStep));
  if (cap > 32768) return err_bracket(E_DEFINED, c);  // entry numbers are signed 16-bit
  size_t bytes = sizeof(AliasEntry) * static_cast<size_t>(cap);
  void* p;
  if (c->aliases == c->alias_own) {
    p = tmg_malloc(c->zone, bytes);
    if (p != nullptr)
      std::memcpy(p, c->aliases, sizeof(AliasEntry) * (static_cast<size_t>(c->alias_count) + 1));
  } else {
    p = tmg_realloc(c->zone, c->aliases, bytes);
  }
  if (p == nullptr) return -err_last();
  c->aliases = static_cast<AliasEntry*>(p);
  c->alias_cap = static_cast<uint16_t>(cap);
  return 0;
}

// The range of an alias entry: first index and count per dimension of the
// target. Returns the dimension count, -1 for a broken chain.
int alias_range(const VarClass* c, const VarDesc& al, int32_t* first, int32_t* count) {
  if (al.ndims == 1) {
    first[0] = al.lower;
    count[0] = al.dim;
    return 1;
  }
  int e = al.dim;
  for (int k = 0; k < al.ndims; ++k) {
    if (e <= 0 || e >= c->dim_cap) return -1;
    first[k] = c->dims[e].lower;
    count[k] = c->dims[e].size;
    e = c->dims[e].next;
  }
  return al.ndims;
}

// The target descriptor of alias entry `al` of alias `d`, or null (nothing
// recorded) when its class no longer holds it.
VarDesc* find_target(const VarDesc* d, const VarDesc& al) {
  TargetSeen& seen = seen_slot(d);
  const VarClass* tc = cls_live(al.cls);
  VarDesc* t = seen.alias == d ? seen.target : nullptr;
  // Equal bytes are equal names (a name shorter than 12 characters is
  // padded with zeros); anything else is left to the search.
  if (tc != nullptr && t != nullptr && t >= tc->desc && t < tc->desc + tc->count &&
      std::memcmp(t->name, al.name, kVarNameLen) == 0)
    return t;
  if (fnd_var(al.cls, al.name, &t) == 0) return nullptr;
  seen = TargetSeen{d, t};
  return t;
}

// find_target, or null with error 6 (the target's name).
VarDesc* target_of(const VarDesc* d, const VarDesc& al) {
  VarDesc* t = find_target(d, al);
  if (t == nullptr) seterr(E_NOVAR, al.name);
  return t;
}

// Aliases of aliases looked at in one alias_look at most (each level a
// call that passed its parameter on); deeper chains take the general way.
constexpr int kChainMax = 16;

// The whole field alias d stands for, and its class in *cls: what io_param
// reads and writes for a whole access when the target (or, for an alias
// of an alias, the target's own target) is a variable of one element of
// d's type and size code, passed whole; null for anything else. Each alias
// of the chain is stamped with the generation.
uint8_t* look_chain(const VarDesc* d, uint16_t* cls, int depth) {
  VarClass* c = cls_live(d->cls);
  if (c == nullptr || d->alias <= 0 || d->alias > c->alias_count) return nullptr;
  AliasEntry& e = c->aliases[d->alias];
  if (e.seen != 0) {
    const VarClass* tc = cls_live(e.field_cls);
    if (tc != nullptr && tc->changed == e.seen) {
      *cls = e.field_cls;
      return e.field;
    }
  }
  if (e.gen == symgen()) {
    *cls = e.field_cls;
    return e.field != nullptr && cls_live(e.field_cls) != nullptr ? e.field : nullptr;
  }
  const VarDesc& al = e.range;
  const VarClass* tc = cls_live(al.cls);
  uint8_t* field = nullptr;
  uint16_t fcls = al.cls;
  // Without a chain, what was found holds while the target's class is
  // unchanged (a target missing from a live class stays missing). An
  // element's look (no field) holds by the generation: `seen` 0 tells
  // vref_again to bind its index again.
  uint64_t seen = tc != nullptr && al.dim != 0 ? tc->changed : 0;
  const VarDesc* t = find_target(d, al);
  // A whole access of the alias reaches the target's whole variable.
  bool whole = t != nullptr && t->type == al.type && t->sizecode == al.sizecode &&
               t->type == d->type && t->sizecode == d->sizecode && al.ndims == 1 &&
               t->ndims == 1 && al.dim == 1 && t->dim == 1 && al.lower == t->lower;
  if (whole && t->acc == nullptr) {
    field = whole_base(t);
  } else if (whole && t->acc == io_param) {
    seen = 0;
    if (depth < kChainMax) field = look_chain(t, &fcls, depth + 1);
  }
  e.target = t;
  e.field = field;
  e.field_cls = fcls;
  e.seen = seen;
  e.gen = symgen();
  *cls = fcls;
  return field;
}

// var_elems at the depth-th alias of a chain.
bool elems_at(const VarDesc* d, VarElems* out, int depth) {
  if (d->ndims != 1) return false;
  if (d->acc == nullptr) {
    out->p = (d->flags & kVarOutside) == 0 ? whole_base(d) : nullptr;
    out->lower = d->lower;
    out->count = d->dim;
    out->zone = var_zone(d);
    return out->p != nullptr && out->zone != 0;
  }
  const VarClass* c = cls_live(d->cls);
  if (d->acc != io_param || depth >= kChainMax || c == nullptr || d->alias <= 0 ||
      d->alias > c->alias_count)
    return false;
  // One dimension of the target, of which the range takes count >= 1
  // elements from its first index on (io_param's translation of one index).
  const VarDesc& al = c->aliases[d->alias].range;
  const VarDesc* t = find_target(d, al);
  VarElems te;
  if (t == nullptr || al.ndims != 1 || al.dim < 1 || t->type != al.type || t->sizecode != al.sizecode ||
      t->type != d->type || t->sizecode != d->sizecode || !elems_at(t, &te, depth + 1))
    return false;
  const int32_t from = al.lower - te.lower;
  if (from < 0 || from + al.dim > te.count) return false;
  *out = VarElems{te.p + static_cast<int64_t>(from) * var_esize(d), d->lower, al.dim, te.zone};
  return true;
}

// Clears every element of the range, one by one (dimensions with count 0
// stay at their first index).
int clear_range(VarDesc* t, const int32_t* first, const int32_t* count, int nd) {
  int32_t at[kVarMaxDims] = {0, 0, 0, 0};
  for (;;) {
    int16_t idx[kVarMaxDims];
    for (int k = 0; k < nd; ++k) idx[k] = static_cast<int16_t>(first[k] + at[k]);
    int r = raz_var(t, idx, nd);
    if (r < 0) return r;
    int k = nd - 1;
    while (k >= 0 && ++at[k] >= count[k]) at[k--] = 0;
    if (k < 0) return 0;
  }
}

}  // namespace

VarDesc* vref_final(VarDesc* d) {
  for (int k = 0; k < kChainMax && d->acc == io_param; ++k) {
    const VarClass* c = cls_live(d->cls);
    if (c == nullptr || d->alias <= 0 || d->alias > c->alias_count) return d;
    const VarDesc& al = c->aliases[d->alias].range;
    // The alias's indexes must be the target's own: one dimension, its
    // bounds the range's, its type and length the target's.
    if (d->ndims != 1 || al.ndims != 1 || al.dim != d->dim || al.lower != d->lower ||
        al.type != d->type || al.sizecode != d->sizecode)
      return d;
    VarDesc* t = find_target(d, al);
    if (t == nullptr || t->type != al.type || t->sizecode != al.sizecode || t->ndims != 1)
      return d;
    d = t;
  }
  return d;
}

bool var_elems(const VarDesc* d, VarElems* out) { return elems_at(d, out, 0); }

uint8_t* alias_elem(const VarDesc* d, VarElems* out, ZoneHandle* zone) {
  const VarClass* c = cls_live(d->cls);
  if (d->acc != io_param || c == nullptr || d->alias <= 0 || d->alias > c->alias_count ||
      d->ndims != 1 || d->dim != 1)
    return nullptr;
  AliasEntry& e = c->aliases[d->alias];
  const VarDesc* t = find_target(d, e.range);
  VarElems te;
  if (t == nullptr || e.range.ndims != 1 || e.range.dim != 0 || t->type != d->type ||
      t->sizecode != d->sizecode || e.range.type != d->type || e.range.sizecode != d->sizecode ||
      !elems_at(t, &te, 1))
    return nullptr;
  *out = te;
  *zone = c->zone;
  return e.at;
}

uint8_t* alias_field(const VarDesc* d) {
  uint16_t cls;
  return look_chain(d, &cls, 0);
}

int alias_field_cls(const VarDesc* d) {
  uint16_t cls = 0;
  return look_chain(d, &cls, 0) != nullptr ? cls : 0;
}

int add_vref(VarDesc* target, int cls, const char* name, int type, int sizecode,
             const int32_t* sizes, const int16_t* lowers, int ndims, VarAccessor acc,
             const ArgRec* a) {
  VarClass* c = cls_get(cls);
  if (c == nullptr) return seterr(E_NOCLASS, nullptr);
  bool same = type == target->type || (is_text(type) && is_target_text(target->type));
  if (!same || sizecode != target->sizecode) return seterr(E_TYPE, name);
  if (bsr_var(cls, name) >= 0) return seterr(E_DECLARED, name);
  int r = alias_room(c);
  if (r < 0) return r;

  VarDesc copy = *target;
  int nd = target->ndims;
  if (nd == 1) {
    copy.lower = a->first[0];
    copy.dim = a->count[0];
  } else {
    int32_t low[kVarMaxDims], cnt[kVarMaxDims];
    for (int k = 0; k < nd; ++k) {
      low[k] = a->first[k];
      cnt[k] = a->count[k];
    }
    int first = dim_take(c, nd, low, cnt);
    if (first < 0) return first;
    copy.dim = static_cast<uint16_t>(first);
  }
  VarDesc* d = nullptr;
  r = dcl_vard(cls, name, type, sizecode, sizes, lowers, ndims, nullptr, &d);
  if (r < 0) {
    if (nd > 1) dim_give(c, copy.dim, nd);
    return r;
  }
  int entry = ++c->alias_count;
  c->aliases[entry] = AliasEntry{copy, nullptr, nullptr, 0, 0, 0, {}};
  wire_put32(c->aliases[entry].at, copy.lower);
  d->alias = static_cast<int16_t>(entry);
  d->acc = acc;
  seen_slot(d) = TargetSeen{d, target};
  return 0;
}

int set_vref(VarDesc* d, VarDesc* target, int type, int sizecode, VarAccessor acc,
             const ArgRec* a) {
  VarClass* c = cls_live(d->cls);
  if (c == nullptr) return seterr(E_NOCLASS, nullptr);
  if (d->alias <= 0 || d->alias > c->alias_count || target->ndims != 1)
    return seterr(E_INVALID, "set_vref");
  bool same = type == target->type || (is_text(type) && is_target_text(target->type));
  if (!same || sizecode != target->sizecode) return seterr(E_TYPE, d->name);
  VarDesc copy = *target;
  copy.lower = a->first[0];
  copy.dim = a->count[0];
  AliasEntry& e = c->aliases[d->alias];
  seen_slot(d) = TargetSeen{d, target};
  // Another element of the variable the entry holds one element of (the
  // same descriptor in the same place of the same class): only the index
  // moves. Nothing found under a generation depends on it (a look finds
  // no field for an element, var_elems none; the flat way reads the index
  // where the entry keeps it, alias_elem), so no generation is taken.
  if (copy.dim == 0 && d->acc == acc && alias_same(e.range, *target, e.range.lower, 0)) {
    vref_again(d, c, target, copy.lower);
    return 1;
  }
  // The same target and range as the binding before: the look made then
  // still holds while the target's class is unchanged.
  bool again = e.seen != 0 && e.target == target && e.range.cls == copy.cls &&
               e.range.lower == copy.lower && e.range.dim == copy.dim &&
               e.range.type == copy.type && e.range.sizecode == copy.sizecode &&
               e.range.ndims == copy.ndims;
  if (again) {
    e.range = copy;
  } else {
    e = AliasEntry{copy, nullptr, nullptr, 0, 0, 0, {}};
  }
  wire_put32(e.at, copy.lower);
  d->acc = acc;
  symgen_cls(c);
  return 0;
}

int io_param(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work) {
  VarClass* c = cls_live(d->cls);
  if (c == nullptr) return seterr(E_NOCLASS, nullptr);
  if (d->alias <= 0 || d->alias > c->alias_count) return seterr(E_INVALID, "io_param");
  const VarDesc& al = c->aliases[d->alias].range;
  VarDesc* t = target_of(d, al);
  if (t == nullptr) return -E_NOVAR;
  if (t->type != al.type || t->sizecode != al.sizecode || t->ndims != al.ndims)
    return seterr(E_ARGKIND, d->name);

  int32_t first[kVarMaxDims], count[kVarMaxDims];
  int nd = alias_range(c, al, first, count);
  // A whole alias of a variable of one element (a scalar passed by
  // reference): the target's whole-variable way.
  if (n == 0 && nd == 1 && value != nullptr && t->acc == nullptr && t->ndims == 1 &&
      t->dim == 1 && count[0] == 1 && first[0] == t->lower)
    return work != nullptr ? st_var(t, nullptr, 0, value) : ld_var(t, nullptr, 0, value);
  // The alias's own bounds, needed for indexes only (those of a variable
  // of one dimension are always there).
  int32_t asz[kVarMaxDims], alo[kVarMaxDims];
  if (nd < 0 || ((n > 0 || d->ndims != 1) && give_vrange(d, asz, alo, kVarMaxDims) < 0))
    return seterr(E_INVALID, "io_param");

  // Alias index j takes the j-th dimension of the range whose count is not 0.
  int16_t tidx[kVarMaxDims];
  for (int k = 0; k < nd; ++k) tidx[k] = static_cast<int16_t>(first[k]);
  int j = 0;
  for (int k = 0; k < nd && j < n; ++k) {
    if (count[k] == 0) continue;
    int32_t off = idx[j] - alo[j];
    if (off < 0 || off >= count[k]) return err_index(E_INDEX, d->name, idx[j]);
    tidx[k] = static_cast<int16_t>(first[k] + off);
    ++j;
  }
  if (j < n) return seterr(E_NINDEX, d->name);
  // A target that is itself a parameter of one element by reference (an
  // element passed on) is reached whole: its own range names the element.
  if (t->acc == io_param && t->ndims == 1 && t->dim == 1) nd = 0;

  if (value != nullptr && work != nullptr) return st_var(t, tidx, nd, value);
  if (value != nullptr) return ld_var(t, tidx, nd, value);
  if (n == 0 && work == nullptr) {
    int32_t cnt[kVarMaxDims];
    for (int k = 0; k < nd; ++k) cnt[k] = count[k] == 0 ? 1 : count[k];
    return clear_range(t, first, cnt, nd);
  }
  return raz_var(t, tidx, nd);
}

}  // namespace tmr
