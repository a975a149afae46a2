// var_class_table.cpp - the class table, the tuning parameters and the
// symbol generation.
//
// The class table is a slot table (core/mem/slot_table.h) of kClassCount
// entries. Its entries are the records of `g_cls_table`, kept here rather than
// in the classes' zones, so that the slot-table rules can read the zone of
// an entry whose zone has already been freed; each record points at the
// class (a block of the class's zone).
//
// NOTES
// - A class is valid while its entry is set and its zone is live: a class
//   whose zone the allocator reclaimed is simply invalid, and its entry is
//   reused by the next creation.
// - The table is registered once per process; ini_class empties it.
// - rel_class bumps the symbol generation like del_class: the variables of
//   a released class are gone for every cached reference.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "core/mem/mem.h"
#include "lang/vars/var_access.h"
#include "lang/vars/var_class.h"
#include "lang/vars/var_class_internal.h"

namespace tmr {

ClassTable g_cls_table;

namespace {

void* (&g_entries)[kClassCount + 1] = g_cls_table.entries;  // the slot table's array
int g_table = 0;                   // slot-table number, 0 before the first use
int g_high = 0;  // the highest entry filled since the last ini_class (none above it)

int32_t g_tune[kTuneCount] = {4096, 4096, 4096, 32, 32, 32};
uint32_t& g_tune_serial = g_cls_tune;  // counts the changes of the tuning
SysvInit g_sysv_init = nullptr;

uint64_t& g_changes = g_cls_changes;  // the last `changed` stamp handed out

// A new generation for a change of something of age `age` (var_class.h,
// saved generations).
[[gnu::always_inline]] inline void bump(uint64_t age) {
  sym_open();
  if (++g_symlast == 0) g_symlast = 1;
  g_guard.gen = g_symlast;
  g_sym_oldest = std::min(g_sym_oldest, age);
}

// Pops the top mark into the one below it. Returns the mark and in *oldest
// the age of the oldest change since it was taken.
SymSave pop_mark(uint64_t* oldest) {
  SymSave top = g_sym_marks[--g_sym_depth];
  *oldest = g_sym_oldest;
  g_sym_oldest = std::min(g_sym_oldest, top.below);
  return top;
}

// The slot-table number, registering the table on first use.
int class_table() {
  if (g_table == 0) {
    int r = inislt(kClassCount, g_entries, -1, 0, offsetof(ClassSlot, zone));
    if (r < 0) return r;
    g_table = r;
  }
  return g_table;
}

// A new `changed` stamp for class cls set aside and taken back as it was
// (in the entry it had): its run of appends goes on under the new stamp.
void restamp(int cls, VarClass* c) {
  ClassRun& run = class_run(cls);
  const bool on = run.appended == c->changed;
  c->changed = ++g_changes;
  if (on) run.appended = c->changed;
}

void slot_clear(int cls) {
  g_entries[cls] = nullptr;
  g_cls_table.slot(cls) = ClassSlot{nullptr, 0};
}

// Frees a block of a live zone (after a failed creation).
void free_block(ZoneHandle zone, void* p) {
  if (p != nullptr && tmg_index(zone) != 0) tmg_memfree(zone, p);
}

// Local classes set aside by end_lcl for the next cre_lcl, in their
// unkept zones, with the class-table entry each had (taken again while it
// is still free: no search of the table).
struct Parked {
  VarClass* cls;
  ZoneHandle zone;
  int slot;
  uint32_t tune;  // g_tune_serial when set aside (its shape was checked then)
};
constexpr int kParkedMax = 16;
Parked g_parked[kParkedMax];
int g_parked_count = 0;

// The dimension-list capacity of a new class of `desc_cap` descriptors.
int new_dim_cap(int desc_cap) { return std::max(desc_cap, 10); }

// A call's class L starts with room for a few small variables (most calls
// declare their parameters and little else) and grows by the tuning's
// steps like any class: a level of recursion costs what it declares, not
// the tuning's full initial sizes, which stay the upper bound of the start.
constexpr int32_t kLocalDataStart = 64;
constexpr int kLocalDescStart = 4;

int32_t local_data_start() { return std::min(var_tune(kTuneDataLocal), kLocalDataStart); }
int local_desc_start() { return std::min<int32_t>(var_tune(kTuneDescLocal), kLocalDescStart); }

// The dimension list with every entry free.
void free_dims(VarClass* c) {
  for (int i = 0; i < c->dim_cap; ++i)
    c->dims[i] = DimEntry{0, 0, static_cast<uint16_t>(i + 1 < c->dim_cap ? i + 1 : 0)};
  c->dims_taken = 0;
}

// Whether a class has the arrays a new local class gets now (a data area
// and descriptors; its alias array aside).
bool new_shape(const VarClass* c) {
  int32_t data = local_data_start();
  int32_t desc = local_desc_start();
  return c->kind == kClassLocal && c->extensible != 0 && data > 0 && desc > 0 && desc <= 65535 &&
         c->data != nullptr && c->desc != nullptr && c->dims != nullptr && c->data_cap == data &&
         c->desc_cap == desc && c->dim_cap == new_dim_cap(desc);
}

// new_shape, read first from the mark a class made with a new class's
// arrays keeps while none of them grew and the tuning stayed.
bool still_new(const VarClass* c) {
  constexpr uint8_t kAll = kInBlockDesc | kInBlockData | kInBlockDims | kInBlockNew;
  return (c->inblock == kAll && c->shape_tune == g_tune_serial) || new_shape(c);
}

// Whether the dimension list is as free_dims leaves it: no entry taken
// since (a variable or alias of several dimensions takes some, and giving
// them back may leave the free chain in another order).
bool dims_whole(const VarClass* c) { return c->dims_taken == 0; }

// Empties a local class: no variable, no data, no alias (its alias
// arrays are freed: a class with the variables of its binding keeps them
// through end_lclk instead), the dimension list whole. False when that array cannot be freed.
bool empty_local(VarClass* c) {
  bool whole = dims_whole(c);
  if (c->aliases != nullptr && c->aliases != c->alias_own && tmg_memfree(c->zone, c->aliases) < 0)
    return false;
  if (c->alias_own != nullptr && tmg_memfree(c->zone, c->alias_own) < 0) return false;
  c->alias_own = nullptr;
  c->aliases = nullptr;
  c->alias_cap = 0;
  c->alias_count = 0;
  c->count = 0;
  c->data_used = 0;
  c->changed = ++g_changes;
  if (!whole) free_dims(c);
  return true;
}

// Frees the zones of the classes set aside.
void drop_parked() {
  while (g_parked_count > 0) {
    ZoneHandle z = g_parked[--g_parked_count].zone;
    if (tmg_index(z) != 0) tmg_free(z);
  }
}

// Allocates the arrays of a new class; on failure frees what it took.
int alloc_arrays(VarClass* c, int32_t data_size, int desc_cap) {
  if (desc_cap > 0) {
    c->desc = static_cast<VarDesc*>(tmg_malloc(c->zone, sizeof(VarDesc) * desc_cap));
    if (c->desc == nullptr) return -err_last();
    c->desc_cap = static_cast<uint16_t>(desc_cap);
  }
  if (data_size > 0) {
    int ndim = new_dim_cap(desc_cap);
    c->data = static_cast<uint8_t*>(tmg_malloc(c->zone, static_cast<size_t>(data_size)));
    c->dims = c->data == nullptr
                  ? nullptr
                  : static_cast<DimEntry*>(tmg_malloc(c->zone, sizeof(DimEntry) * ndim));
    if (c->dims == nullptr) {
      int r = -err_last();
      free_block(c->zone, c->data);
      free_block(c->zone, c->desc);
      return r;
    }
    // Not cleared here: a declaration clears the bytes it takes, and no
    // one reads the area past what has been declared.
    c->data_cap = data_size;
    c->dim_cap = static_cast<uint16_t>(ndim);
    free_dims(c);
  }
  return 0;
}

// A local class's record with its arrays in one block of `zone` (a call
// level holds one block, not four, each rounded to the zone's granule):
// record, descriptors, dimension list, data area. The arrays are laid out
// as alloc_arrays would make them; the record's other fields are zero.
VarClass* alloc_local(ZoneHandle zone, int32_t data_size, int desc_cap) {
  auto up8 = [](size_t n) { return (n + 7) & ~size_t{7}; };
  int ndim = data_size > 0 ? new_dim_cap(desc_cap) : 0;
  size_t at_desc = up8(sizeof(VarClass));
  size_t at_dims = at_desc + sizeof(VarDesc) * static_cast<size_t>(desc_cap);
  size_t at_data = up8(at_dims + sizeof(DimEntry) * static_cast<size_t>(ndim));
  size_t total = at_data + static_cast<size_t>(data_size);
  auto* base = static_cast<uint8_t*>(tmg_malloc(zone, total));
  if (base == nullptr) return nullptr;
  auto* c = reinterpret_cast<VarClass*>(base);
  std::memset(c, 0, sizeof *c);
  if (desc_cap > 0) {
    c->desc = reinterpret_cast<VarDesc*>(base + at_desc);
    c->desc_cap = static_cast<uint16_t>(desc_cap);
    c->inblock |= kInBlockDesc;
  }
  if (data_size > 0) {
    c->dims = reinterpret_cast<DimEntry*>(base + at_dims);
    c->dim_cap = static_cast<uint16_t>(ndim);
    c->data = base + at_data;
    c->data_cap = data_size;
    c->inblock |= kInBlockDims | kInBlockData;
    free_dims(c);
  }
  return c;
}

}  // namespace

// ---- tuning and generation ----

int32_t var_tune(int which) { return which >= 0 && which < kTuneCount ? g_tune[which] : 0; }

int set_var_tune(int which, int32_t value) {
  if (which < 0 || which >= kTuneCount) return seterr(E_BOUNDS, "var_tune");
  g_tune[which] = value;
  ++g_tune_serial;
  return 0;
}

int32_t var_step(int which) { return std::max<int32_t>(var_tune(which), 1); }

void symgen_inc() { bump(0); }

void symgen_cls(VarClass* c) {
  if (c != nullptr) c->changed = ++g_changes;
  bump(c != nullptr && c->kind == kClassLocal ? c->birth : 0);
}

void symgen_young(VarClass* c) {
  const uint64_t newest = g_sym_pend != nullptr ? g_sym_pend->stamp
                          : g_sym_depth > 0     ? g_sym_marks[g_sym_depth - 1].stamp
                                                : 0;
  if (c->kind == kClassLocal && c->birth > newest) {
    symgen_new();
    return;
  }
  bump(c->kind == kClassLocal ? c->birth : 0);
}

void sym_open_far() {
  dft_open_pending();
  uint32_t n = 0;
  for (const SymMark* m = g_sym_pend; m != nullptr; m = m->prev) ++n;
  // The newest at the top; marks past the stack's room are not kept.
  const uint32_t base = g_sym_depth;
  uint32_t at = base + n;
  for (SymMark* m = g_sym_pend; m != nullptr; --at) {
    SymMark* prev = m->prev;
    m->prev = nullptr;
    m->depth = at <= kSymSaveMax ? at : 0;
    if (m->depth != 0)
      g_sym_marks[at - 1] = SymSave{m->gen, m->stamp, prev == nullptr ? g_sym_oldest : kSymAgeNone};
    m = prev;
  }
  g_sym_pend = nullptr;
  if (base < kSymSaveMax) {
    g_sym_depth = std::min(base + n, kSymSaveMax);
    g_sym_oldest = kSymAgeNone;
  }
}

void sym_restore_far(SymMark* m) {
  sym_open();  // (a mark given back out of order)
  if (m->depth == 0 || m->depth > g_sym_depth || g_sym_marks[m->depth - 1].stamp != m->stamp) {
    symgen_inc();
    return;
  }
  uint64_t oldest;
  while (g_sym_depth > m->depth) pop_mark(&oldest);
  SymSave s = pop_mark(&oldest);
  if (oldest < s.stamp) {
    symgen_new();
  } else {
    g_guard.gen = s.gen;
  }
}

// ---- the table ----

int cre_class(ZoneHandle zone, const char* name, int kind, int32_t data_size, int desc_cap,
              int extensible) {
  if (data_size < 0 || desc_cap < 0 || desc_cap > 65535) return seterr(E_INVALID, "cre_class");
  int table = class_table();
  if (table < 0) return table;
  int cls = rsvslt(table, 0);
  if (cls < 0) return cls;
  VarClass* c;
  if (kind == kClassLocal) {
    c = alloc_local(zone, data_size, desc_cap);
    if (c == nullptr) return -err_last();
  } else {
    c = static_cast<VarClass*>(tmg_malloc(zone, sizeof(VarClass)));
    if (c == nullptr) return -err_last();
    std::memset(c, 0, sizeof *c);
  }
  c->zone = zone;
  c->birth = ++g_sym_clock;
  c->changed = ++g_changes;
  c->extensible = static_cast<int16_t>(extensible != 0);
  c->kind = kind;
  vname_copy(c->name, name != nullptr ? name : "");
  if (kind != kClassLocal) {
    int r = alloc_arrays(c, data_size, desc_cap);
    if (r < 0) {
      free_block(zone, c);
      return r;
    }
  }
  g_cls_table.slot(cls) = ClassSlot{c, zone};
  g_entries[cls] = &g_cls_table.slot(cls);
  g_high = std::max(g_high, cls);
  return cls;
}

int del_class(int cls) {
  if (cls < 1 || cls > kClassCount || g_entries[cls] == nullptr) return 0;
  ClassSlot slot = g_cls_table.slot(cls);
  bool live = tmg_index(slot.zone) != 0;
  if (live && slot.cls->frames != 0) {
    // Frames of callers wait for the class (lcl_pop): the deeper call's
    // variables go, the class stays for them.
    if (!empty_local(slot.cls)) return seterr(E_INVALID, "del_class");
    free_dims(slot.cls);
    symgen_cls(slot.cls);
    return 0;
  }
  // Read before the zone (and the record with it) goes.
  uint64_t age = live && slot.cls->kind == kClassLocal ? slot.cls->birth : 0;
  slot_clear(cls);
  if (live) {
    slot.cls->zone = 0;
    int r = tmg_free(slot.zone);
    if (r < 0) {  // the zone's owner refused: the class stays
      slot.cls->zone = slot.zone;
      g_cls_table.slot(cls) = slot;
      g_entries[cls] = &g_cls_table.slot(cls);
      return r;
    }
  }
  bump(age);
  return 0;
}

int cre_lcl(const char* name) { return cre_lclk(name, 0, nullptr); }

int cre_lclk(const char* name, uint64_t tag, int* kept) {
  char held[kVarNameLen + 1];
  vname_copy(held, name != nullptr ? name : "");
  return cre_lclkn(held, tag, kept);
}

namespace {

// cre_lclkn past its short way: a class set aside whose zone went, whose
// shape no longer suits, whose entry another class took or whose binding
// is another's, or none set aside (out of line, so that the short way
// keeps a small frame).
[[gnu::noinline]] int cre_lclk_far(const char (&held)[kVarNameLen + 1], uint64_t tag, int* kept,
                                   int32_t data, int desc) {
  if (kept != nullptr) *kept = 0;
  // The frame's room: the tuning's start at most, a new class's at least.
  data = std::clamp(data, local_data_start(), std::max(var_tune(kTuneDataLocal), local_data_start()));
  desc = std::clamp(desc, local_desc_start(), std::max(var_tune(kTuneDescLocal), local_desc_start()));
  const Parked* top = g_parked_count > 0 ? &g_parked[g_parked_count - 1] : nullptr;
  // (A class with less room would grow, and go at its end.)
  const bool roomy = top == nullptr || tmg_index(top->zone) == 0 ||
                     (top->cls->data_cap >= data && top->cls->desc_cap >= desc);
  while (roomy && g_parked_count > 0) {
    Parked p = g_parked[--g_parked_count];
    if (tmg_index(p.zone) == 0) continue;  // purged meanwhile
    if (p.tune != g_tune_serial) {  // the tuning changed meanwhile
      if (!new_shape(p.cls)) {
        tmg_free(p.zone);
        continue;
      }
      p.cls->inblock |= kInBlockNew;
      p.cls->shape_tune = g_tune_serial;
    }
    int cls = p.slot;
    if (g_entries[cls] != nullptr) {
      int table = class_table();
      cls = table < 0 ? table : rsvslt(table, 0);
    }
    if (cls < 0) {
      tmg_free(p.zone);
      return cls;
    }
    tmg_keep(p.zone);
    VarClass* c = p.cls;
    // A class kept with its variables holds no alias array of its own
    // (end_lclk): emptying it cannot fail.
    uint64_t held_tag = c->kept_tag & ~kKeptAsBound;
    bool as_bound = false;
    if (held_tag != 0 && held_tag == tag) {
      // Another class may have taken its old entry meanwhile: its
      // variables name the entry it has now.
      if (cls != p.slot) {
        for (int k = 0; k < c->count; ++k) c->desc[k].cls = static_cast<uint16_t>(cls);
      }
      if (kept != nullptr) {
        *kept = 1;
        as_bound = (c->kept_tag & kKeptAsBound) != 0;
      }
    } else if (c->kept_tag != 0) {
      empty_local(c);
    }
    if (!vname_same(c->name, held)) std::memcpy(c->name, held, sizeof c->name);
    c->birth = ++g_sym_clock;
    restamp(cls, c);
    c->kept_tag = as_bound ? c->changed : 0;
    g_cls_table.slot(cls) = ClassSlot{c, p.zone};
    g_entries[cls] = &g_cls_table.slot(cls);
    g_high = std::max(g_high, cls);
    return cls;
  }
  ZoneHandle z = tmg_new(nullptr, nullptr);
  if (z == 0) {
    int last = err_last();
    return last > 0 ? -last : seterr(E_NOMEM, "cre_lcl");
  }
  int cls = cre_class(z, held, kClassLocal, data, desc, 1);
  if (cls < 0) {
    if (tmg_index(z) != 0) tmg_free(z);
    return cls;
  }
  VarClass* c = g_cls_table.slot(cls).cls;
  if (new_shape(c) || data > local_data_start() || desc > local_desc_start()) {
    c->inblock |= kInBlockNew;
    c->shape_tune = g_tune_serial;
  }
  return cls;
}

}  // namespace

int cre_lclkn(const char (&held)[kVarNameLen + 1], uint64_t tag, int* kept, int32_t data,
              int desc) {
  // The class the last call of the same binding set aside, in its own
  // entry (each call's case).
  if (g_parked_count > 0 && kept != nullptr && tag != 0) {
    const Parked& p = g_parked[g_parked_count - 1];
    VarClass* c = p.cls;
    int cls = p.slot;
    // (Its zone is looked at first: a purge may have freed it, record and
    // all.)
    if (tmg_index(p.zone) != 0 && (c->kept_tag & ~kKeptAsBound) == tag && p.tune == g_tune_serial &&
        g_entries[cls] == nullptr) {
      ZoneHandle zone = p.zone;
      --g_parked_count;
      tmg_keep(zone);
      *kept = 1;
      if (!vname_same(c->name, held)) std::memcpy(c->name, held, sizeof c->name);
      c->birth = ++g_sym_clock;
      restamp(cls, c);
      c->kept_tag = (c->kept_tag & kKeptAsBound) != 0 ? c->changed : 0;
      g_cls_table.slot(cls) = ClassSlot{c, zone};
      g_entries[cls] = &g_cls_table.slot(cls);
      g_high = std::max(g_high, cls);
      return cls;
    }
  }
  return cre_lclk_far(held, tag, kept, data, desc);
}

int end_lcl(int cls) { return end_lclk(cls, 0, -1); }

namespace {

// end_lclk past its short way.
[[gnu::noinline]] int end_lclk_far(int cls, uint64_t tag, int bound) {
  if (cls < 1 || cls > kClassCount || g_entries[cls] == nullptr) return 0;
  ClassSlot slot = g_cls_table.slot(cls);
  if (g_parked_count == kParkedMax || tmg_index(slot.zone) == 0 || !still_new(slot.cls))
    return del_class(cls);
  VarClass* c = slot.cls;
  if (tag != 0 && c->count > bound) lcl_undo(cls, c, bound);  // (as lcl_give_far)
  bool as_bound = c->kept_tag != 0 && c->kept_tag == c->changed;
  c->kept_tag = 0;
  if (tag != 0 && c->count == bound && bound >= 0 &&
      (c->aliases == nullptr || c->aliases == c->alias_own)) {
    c->kept_tag = tag | (as_bound ? kKeptAsBound : 0);
  } else if (!empty_local(c)) {
    return del_class(cls);
  }
  tmg_unkeep(slot.zone);
  slot_clear(cls);
  g_parked[g_parked_count++] = Parked{c, slot.zone, cls, g_tune_serial};
  bump(c->birth);
  return 0;
}

}  // namespace

int end_lclk(int cls, uint64_t tag, int bound) {
  // A class holding just its binding, with a new class's arrays (each
  // kept call's case): set aside as it is.
  if (tag != 0 && bound >= 0 && cls >= 1 && cls <= kClassCount && g_entries[cls] != nullptr &&
      g_parked_count < kParkedMax) {
    constexpr uint8_t kAll = kInBlockDesc | kInBlockData | kInBlockDims | kInBlockNew;
    ClassSlot slot = g_cls_table.slot(cls);
    VarClass* c = slot.cls;
    // (Its zone is looked at first, as before reading any class record.)
    if (tmg_index(slot.zone) != 0 && c->count == bound &&
        (c->aliases == nullptr || c->aliases == c->alias_own) && c->inblock == kAll &&
        c->shape_tune == g_tune_serial) {
      bool as_bound = c->kept_tag != 0 && c->kept_tag == c->changed;
      c->kept_tag = tag | (as_bound ? kKeptAsBound : 0);
      tmg_unkeep(slot.zone);
      slot_clear(cls);
      g_parked[g_parked_count++] = Parked{c, slot.zone, cls, g_tune_serial};
      bump(c->birth);
      return 0;
    }
  }
  return end_lclk_far(cls, tag, bound);
}

namespace {

// Whether h's class is still in its entry: the entry holds h's zone (a
// handle is never given twice) and that zone is live.
[[gnu::always_inline]] inline bool held_in_entry(const LclHeld* h) {
  const ClassSlot& s = g_cls_table.slot(h->cls);
  return s.zone == h->zone && g_entries[h->cls] != nullptr && tmg_index(h->zone) != 0;
}

}  // namespace

int lcl_take_far(LclHeld* h) {
  lcl_drop(h);
  return 0;
}

void lcl_hold(LclHeld* h, int cls) {
  if (h->c != nullptr) return;
  const ClassSlot& s = g_cls_table.slot(cls);
  *h = LclHeld{s.cls, s.zone, cls, true, false, 0};
}

int lcl_give_far(LclHeld* h, int cls, int bound) {
  VarClass* c = h->c;
  h->busy = false;
  if (!held_in_entry(h)) [[unlikely]] {
    *h = LclHeld{};
    return end_lcl(cls);
  }
  constexpr uint8_t kAll = kInBlockDesc | kInBlockData | kInBlockDims | kInBlockNew;
  // (The variables the call declared after its binding, one after the
  // other, are taken out: its next call declares them again.)
  if (c->count > bound) lcl_undo(cls, c, bound);
  if (c->count == bound && (c->aliases == nullptr || c->aliases == c->alias_own) &&
      c->inblock == kAll && c->shape_tune == g_tune_serial) {
    h->vars = true;
  } else if (still_new(c) && empty_local(c)) {
    c->kept_tag = 0;
    h->vars = false;
    bump(c->birth);
  } else {
    *h = LclHeld{};
    return del_class(cls);
  }
  tmg_unkeep(h->zone);
  return 0;
}

int lcl_copy_take(LclHeld* h, VarClass* c, const LclFrameShape* shape) {
  const size_t descs = sizeof(VarDesc) * c->count;
  const size_t span = lcl_span(c);
  const size_t data = (span + 15) & ~size_t{15};
  const uint16_t nalias = static_cast<uint16_t>(c->aliases != nullptr ? c->alias_count : 0);
  const size_t size = (sizeof(LclFrameHead) + data + sizeof(AliasEntry) * nalias + 15) & ~size_t{15};
  constexpr size_t kShape = (sizeof(LclFrameShape) + 15) & ~size_t{15};
  auto* p = static_cast<uint8_t*>(frm_take(size + (shape != nullptr ? 0 : kShape + sizeof(VarClass) + descs)));
  if (p == nullptr) [[unlikely]] return 0;
  if (shape == nullptr) {
    auto* record = reinterpret_cast<VarClass*>(p + size + kShape);
    std::memcpy(static_cast<void*>(record), static_cast<const void*>(c), sizeof(VarClass));
    std::memcpy(static_cast<void*>(record + 1), c->desc, descs);
    const bool quick = nalias == 0 && (span & 15) == 0 && span <= 64;
    shape = new (p + size) LclFrameShape{c, record, c->changed, quick ? c->changed : 0,
                                         static_cast<uint32_t>(size), static_cast<uint32_t>(span), nalias};
  }
  uint8_t* q = p + sizeof(LclFrameHead);
  std::memcpy(q, c->data, span);
  if (nalias != 0) std::memcpy(q + data, c->aliases + 1, sizeof(AliasEntry) * nalias);
  g_lcl_top = new (p) LclFrameHead{g_lcl_top, shape, c->changed, c->kept_tag};
  ++c->frames;
  return h->cls;
}

// The class unchanged since the newest copy (its shape's stamp), the
// deeper copy has that copy's bytes: in the usual case (data of whole
// 16-byte moves, no alias entry, room in the block in use) taken here
// with no call, so that the routine keeps no register of its caller's.
// (The stack holds the newest copy: no zone set-up was made since, and
// its view needs no check of the zone state.)
int lcl_push_again(LclHeld* h) {
  const LclFrameHead* top = g_lcl_top;
  const LclFrameShape* s = top->shape;
  VarClass* c = s->c;
  FrameTop& f = g_frame_top;
  uint8_t* p = f.top;
  const size_t size = s->size;
  if (c->frames == UINT8_MAX) [[unlikely]] return 0;
  if (s->quick == 0 || static_cast<size_t>(f.end - p) < size) [[unlikely]]
    return lcl_copy_take(h, c, s);
  f.top = p + size;
  lcl_move(p + sizeof(LclFrameHead), c->data, s->span);
  g_lcl_top = new (p) LclFrameHead{top, s, top->changed, c->kept_tag};
  ++c->frames;
  return h->cls;
}

int lcl_push(LclHeld* h, int bound) {
  VarClass* c = h->c;
  constexpr uint8_t kAll = kInBlockDesc | kInBlockData | kInBlockDims | kInBlockNew;
  if (c == nullptr || !h->busy || !held_in_entry(h) || c->count != bound || c->dims_taken != 0 ||
      c->inblock != kAll || c->shape_tune != g_tune_serial || c->frames == UINT8_MAX ||
      (c->aliases != nullptr && c->aliases != c->alias_own))
    return 0;
  return lcl_copy_take(h, c, nullptr);
}

namespace {

// lcl_pop's work past its short way: class c, whose variables the deeper
// call changed, put back from its copy.
void put_back(const LclFrameHead* head, int cls, VarClass* c) {
  const ClassSlot& slot = g_cls_table.slot(cls);
  if (g_entries[cls] == nullptr || slot.cls != c || tmg_index(slot.zone) == 0) return;
  const LclFrameShape* shape = head->shape;
  const VarClass* s = shape->record;
  const auto* descs = reinterpret_cast<const uint8_t*>(s + 1);
  const auto* data = reinterpret_cast<const uint8_t*>(head + 1);
  const uint8_t* aliases = data + ((static_cast<size_t>(shape->span) + 15) & ~size_t{15});
  const uint16_t nalias = shape->nalias;
  const uint8_t frames = static_cast<uint8_t>(c->frames - 1);
  bool same = c->desc == s->desc && c->data == s->data && c->dims == s->dims &&
              c->count == s->count && c->data_used == s->data_used && c->dims_taken == 0 &&
              c->alias_count == s->alias_count && c->aliases == s->aliases &&
              c->alias_own == s->alias_own &&
              std::memcmp(c->desc, descs, sizeof(VarDesc) * c->count) == 0;
  // Arrays grown out of the block since.
  const ZoneHandle zone = c->zone;
  if (c->desc != s->desc) free_block(zone, c->desc);
  if (c->data != s->data) free_block(zone, c->data);
  if (c->dims != s->dims) free_block(zone, c->dims);
  if (c->aliases != nullptr && c->aliases != c->alias_own) free_block(zone, c->aliases);
  AliasEntry* own = c->alias_own;
  std::memcpy(static_cast<void*>(c), s, sizeof(VarClass));
  c->changed = shape->changed;
  c->kept_tag = head->kept_tag;
  c->frames = frames;
  std::memcpy(static_cast<void*>(c->desc), descs, sizeof(VarDesc) * c->count);
  std::memcpy(c->data, data, static_cast<size_t>(c->data_used));
  free_dims(c);
  if (s->alias_own != nullptr) {
    if (own == nullptr)
      own = static_cast<AliasEntry*>(tmg_malloc(zone, sizeof(AliasEntry) * kAliasOwn));
    c->alias_own = own;
    c->aliases = s->aliases != nullptr ? own : nullptr;
    if (own == nullptr) {  // (no memory: the caller's aliases are lost)
      c->alias_count = 0;
      same = false;
    } else if (nalias != 0) {
      std::memcpy(static_cast<void*>(own + 1), aliases, sizeof(AliasEntry) * nalias);
    }
  } else if (own != nullptr) {
    free_block(zone, own);
  }
  if (!same) symgen_cls(c);
}

// lcl_pop past its short way.
[[gnu::noinline]] void pop_far(const LclFrameHead* head, int cls) {
  g_lcl_top = head->below;
  const LclFrameShape* s = head->shape;
  VarClass* c = s->c;
  if (c->changed != s->changed) {
    put_back(head, cls, c);
  } else {  // (only values changed: the data and alias entries back)
    const auto* data = reinterpret_cast<const uint8_t*>(head + 1);
    const size_t span = s->span;
    std::memcpy(c->data, data, span);
    if (const uint16_t nalias = s->nalias; nalias != 0)
      std::memcpy(static_cast<void*>(c->aliases + 1), data + ((span + 15) & ~size_t{15}),
                  sizeof(AliasEntry) * nalias);
    c->kept_tag = head->kept_tag;
    --c->frames;
  }
  frm_give(const_cast<LclFrameHead*>(head));
}

}  // namespace

void lcl_pop(const LclFrameHead* head, int cls) {
  const LclFrameShape* s = head->shape;
  VarClass* c = s->c;
  if (c->changed != s->quick) [[unlikely]] return pop_far(head, cls);
  g_lcl_top = head->below;
  lcl_move(c->data, reinterpret_cast<const uint8_t*>(head + 1), s->span);
  c->kept_tag = head->kept_tag;
  --c->frames;
  frm_give(const_cast<LclFrameHead*>(head));
}

void lcl_drop(LclHeld* h) {
  if (h->c != nullptr && !h->busy && tmg_index(h->zone) != 0) {
    if (held_in_entry(h)) {
      del_class(h->cls);
    } else {
      tmg_free(h->zone);
    }
  }
  *h = LclHeld{};
}

int lcl_empty(int cls) {
  VarClass* c = cls_live(cls);
  if (c == nullptr) return seterr(E_NOCLASS, nullptr);
  if (c->kind != kClassLocal) return seterr(E_INVALID, "lcl_empty");
  if (!empty_local(c)) return del_class(cls) < 0 ? -err_last() : seterr(E_INVALID, "lcl_empty");
  c->kept_tag = 0;
  symgen_cls(c);
  return 0;
}

int rel_class(int cls) {
  if (cls < 1 || cls > kClassCount || g_entries[cls] == nullptr) return 0;
  slot_clear(cls);
  symgen_inc();
  return 0;
}

// The class's own slot is read directly (what sltzone would read through
// the registry): every variable access passes here.
ZoneHandle cls_ok(int cls) { return cls_live(cls) != nullptr ? g_cls_table.slot(cls).zone : 0; }

int cls_exists(int cls) { return cls_ok(cls) != 0 ? 1 : 0; }

const char* cls_name(int cls) {
  const VarClass* c = cls_get(cls);
  return c != nullptr ? c->name : "";
}

const char* cls_varnm(int cls, int i) {
  const VarClass* c = cls_get(cls);
  if (c == nullptr || i < 1 || i > c->count) return "";
  return c->desc[i - 1].name;
}

int32_t inf_class(int cls, int prop) {
  const VarClass* c = cls_get(cls);
  if (c == nullptr) return 0;
  switch (prop) {
    case 1: return c->count;
    case 2: return c->desc_cap;
    case 4: return static_cast<int32_t>(tmg_size(c->zone));
    case 5: return c->data_used;
    case 6: return c->data_cap;
    case 7: return c->kind;
    default: return 0;
  }
}

void set_sysv_init(SysvInit fn) { g_sysv_init = fn; }

int ini_class(int* cls_v, int* cls_s) {
  int table = class_table();
  if (table < 0) return table;
  // Entries above the highest one ever filled are still as the program
  // started (empty): only those below are cleared, so that a session's
  // start does not write the whole table.
  for (int i = 1; i <= g_high; ++i) slot_clear(i);
  g_high = 0;
  drop_parked();
  ZoneHandle zs = tmg_new(nullptr, nullptr);
  if (zs == 0) return -err_last();
  int s = cre_class(zs, "S", kClassPlain, 0, 123, 0);
  if (s < 0) {
    tmg_free(zs);
    return s;
  }
  int r = g_sysv_init != nullptr ? g_sysv_init(s) : 0;
  ZoneHandle zv = r < 0 ? 0 : tmg_new(nullptr, nullptr);
  if (r >= 0 && zv == 0) r = -err_last();
  int v = r < 0 ? r : cre_class(zv, "V", kClassPlain, var_tune(kTuneDataV), var_tune(kTuneDescV), 1);
  if (v < 0) {
    if (zv != 0) tmg_free(zv);
    del_class(s);
    return v;
  }
  symgen_inc();
  if (cls_v != nullptr) *cls_v = v;
  if (cls_s != nullptr) *cls_s = s;
  return 0;
}

}  // namespace tmr
