// var_class_internal.h - helpers shared by the files of the variable layer.
//
// NOTES
// Dimension entries are handled by number, never by pointer: taking an
// entry may grow (and move) the class's dimension list.
#pragma once

#include <cstdint>

#include "core/mem/mem.h"
#include "core/values/values.h"
#include "lang/vars/var_class.h"
#include "lang/vars/var_desc.h"

namespace tmr {

// add_var, the error of a name already registered named by `shown` (a
// system variable by its keyword, not its token).
int add_var_shown(int cls, const char* name, const char* shown, int type, int sizecode,
                  int count, void* addr, VarAccessor acc);

// The accessor of by-reference aliases (var_ref.h).
int io_param(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work);

// The target's field of a whole by-reference alias d (a descriptor served
// by io_param) of a variable of one element, of the alias's own type and
// size code, served by its storage; null when the general way (io_param)
// decides. Records no error. One compare of the target class's change
// stamp while nothing was declared or deleted there since the last look
// (of the generation for an alias of an alias); out of line, so that the
// whole-variable way of every other variable stays small
// (var_ref_alias.cpp).
uint8_t* alias_field(const VarDesc* d);

// The class holding the field alias_field gives for d, 0 when it gives
// none.
int alias_field_cls(const VarDesc* d);

// The first byte of a whole variable without accessor in a live class (for
// a writable by-reference alias, of its target: alias_field), or null when
// the general way decides (it records why).
inline uint8_t* whole_base(const VarDesc* d) {
  if (d->acc != nullptr) return d->acc == io_param ? alias_field(d) : nullptr;
  const VarClass* c = cls_live(d->cls);
  if (c == nullptr) return nullptr;
  if ((d->flags & kVarOutside) != 0) return d->addr;
  return c->data != nullptr ? c->data + d->offset : nullptr;
}

// The value of a whole Integer variable without accessor in a live class,
// read straight from its field into *out: true, or false when the general
// way (ld_var) decides. What ld_var loads, for the evaluator's hot paths.
inline bool whole_int(const VarDesc* d, int32_t* out) {
  if (d->type != VT_INT) return false;
  const uint8_t* p = whole_base(d);
  if (p == nullptr) return false;
  *out = static_cast<int32_t>(wire_get32u(p));
  return true;
}

// Compares two names byte by byte (unsigned) on at most 12 characters.
int vname_cmp(const char* a, const char* b);

// Copies at most 12 characters of src into dst and terminates it.
void vname_copy(char dst[kVarNameLen + 1], const char* src);

// A new generation for a change of the variables of class c (saved
// generations: a local class made after a mark is the callee's own).
// Also gives c (when not null) a new `changed` stamp.
void symgen_cls(VarClass* c);

// A local class's run of appends: plain variables of one dimension
// declared one after the other at the end of its data in use, with no
// other change of the class between them (lcl_undo, lcl_redo), kept by
// class number beside the table. It holds while `appended` is the class's
// `changed` stamp (unique to the class and the change: what a class left
// under its number never holds for another).
struct ClassRun {
  uint64_t appended;  // the class's stamp after the run's last declaration
  uint16_t n;         // its declarations: the variables of the highest offsets
  uint16_t undone;    // descriptors taken out of the run's end, kept in the
                      // order declared past the last in use
  bool from_bound;    // begun while the class was as its binding left it
                      // (`kept_tag` its stamp then, and since)
  bool deleted;       // a variable deleted since (a name declared again of
                      // another shape): the class before the run is not
                      // what the binding left, nothing is taken out
};
ClassRun& class_run(int cls);

// The run of appends of local class cls (record c) going on by a
// declaration at the end of its data in use, the class's `changed` stamp
// `was` before it and its own now: it begins when something else changed
// the class since the run's last declaration, or when the class was as
// its binding left it (taken out, the run leaves it so again).
void run_on(int cls, VarClass* c, uint64_t was);

// A new generation for a change of the variables of local class c that
// no mark must tell apart when c was made after the newest mark, pending
// or open (the change is younger than each: none is opened), else as
// symgen_cls. The `changed` stamp is the caller's.
void symgen_young(VarClass* c);

// The default lists' part of the pending call marks opened, oldest first
// (var_ref_lists.cpp); sym_open_far opens their generations' part next.
void dft_open_pending();

// A growth step of the tuning parameters, at least 1.
int32_t var_step(int which);

// Takes n entries (1..4) from the class's free chain, growing the list by
// 32 entries whenever the chain is empty, fills entry k with lowers[k] and
// sizes[k] and links them first to last. Returns the first entry's number,
// or an error: 31 named by the class name when the list cannot grow (not
// extensible, or beyond 65535 entries), the zone layer's errors. On
// failure every entry taken goes back to the free chain.
int dim_take(VarClass* c, int n, const int32_t* lowers, const int32_t* sizes);

// Puts the n entries of the chain starting at `first` back at the front of
// the free chain, in their order (a broken link ends the chain there).
void dim_give(VarClass* c, int first, int n);

// Frees the zone of a value's text object when it has one (a temporary's
// text lives in a zone of its own) and forgets it.
void val_release(TypedValue* v);

// Nesting of the evaluations that the variable layer's evaluators start
// (indexes, built-in arguments). Each level of an expression costs several
// stack frames here, so the layer keeps its own limit, well below the
// evaluator's.
constexpr int kRefDepthMax = 256;
inline int g_ref_depth = 0;
struct RefDepth {
  RefDepth() { ++g_ref_depth; }
  ~RefDepth() { --g_ref_depth; }
  RefDepth(const RefDepth&) = delete;
  RefDepth& operator=(const RefDepth&) = delete;
  bool too_deep() const { return g_ref_depth > kRefDepthMax; }
};

// Records error `err` named "[class]".
int err_bracket(int err, const VarClass* c);

// Records error `err` named "NAME(index)".
int err_index(int err, const char* name, int index);

}  // namespace tmr
