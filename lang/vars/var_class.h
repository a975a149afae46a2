// var_class.h - variable classes: the class table, declaring, finding and
// deleting variables, copying between classes, the symbol generation.
//
// A class is a named set of variable descriptors sorted by name, with a
// data area for the values of its plain variables. The global variables
// form the class V, the system variables the class S, the common areas the
// class C; each subprogram call gets a local class (kind 8), each open table
// a field class (6) and a G class (7), each screen a class of kind 5.
// Classes are numbered 1 to kClassCount in a slot table (core/mem/slot_table.h);
// a class is valid while its entry is set and its zone is live. The class
// record and all its arrays are blocks of the class's zone.
//
// Symbol generation: a process-wide number that takes a new value at every
// declaration, deletion of a variable or of a class and change of a default
// list (var_ref.h); a reference resolved at one generation stays valid while
// the number is unchanged. It never takes the value 0, which marks a
// reference never resolved, and no value is handed out twice (until the
// 32-bit counter wraps).
//
// Saved generations: a call level takes a mark when it saves the caller's
// state (call_mark_save, var_ref.h) and gives it back when the state is put back
// (sym_restore). When everything changed in between is either a default
// list (put back with the state) or a local class made during the call,
// the caller sees exactly the variables it saw before, and the generation
// returns to the value it had at the mark: the caller's references stay
// resolved. Any other change (a class of another kind, a local class that
// existed before the mark, a change reported without its class) gives a
// new generation instead.
//
// Errors: 7 (no name) invalid class; 61 (the name) name already declared;
// 34 add_var of an existing name (the name), del_var refused ("[class]");
// 8 (the name) a declaration of zero size, or of a size that does not fit
// 32 bits; 31 a class that is not extensible is full ("[class]" for data,
// the class name for descriptors) or an array would pass its limit;
// 26 "raz_class", "trans_classe 1"; the zone layer's errors.
//
// NOTES
// - A failed declaration leaves the class as it was before the failing
//   step; growth of its arrays already done stays.
// - The data area's growth never moves variables registered at an outside
//   address: their address is kept as a pointer (var_desc.h).
// - An owner that lets its class's zone be purged (an unkept zone) must
//   release the class (rel_class or del_class) from the zone's release
//   callback: that bumps the symbol generation, so that no reference keeps
//   a descriptor of the freed zone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/mem/mem.h"
#include "core/mem/zone_keep.h"
#include "core/mem/zone_reuse.h"
#include "lang/vars/var_desc.h"

namespace tmr {

constexpr int kClassCount = 1014;  // class numbers 1..1014
constexpr int kAliasOwn = 8;       // alias entries a local class holds with it

// The kind field of a class.
constexpr int kClassPlain = 0;   // V, S, C
constexpr int kClassScreen = 5;  // M
constexpr int kClassFields = 6;  // F: fields of an open table
constexpr int kClassTableG = 7;  // G
constexpr int kClassLocal = 8;   // L: locals of a subprogram call

// An alias entry (var_ref_alias.cpp): a copy of the target's descriptor
// whose dimensions are the range passed, and what the last look at a whole
// alias found: the target's field when the alias stands for a whole
// variable of one element of its own type served by its storage (null when
// the general way serves it). The look holds while the class `field_cls`
// is live and its `changed` stamp is still `seen`, or else while the
// generation is still `gen` (an alias of an alias: two classes involved).
// `at` holds the range's first index as an Integer field holds it: an
// alias of one element of an array is read by the flat way as that
// array's element at the index `at` holds (alias_elem), so a binding to
// another element of the same array only writes it (set_vref).
struct AliasEntry {
  VarDesc range;
  const VarDesc* target;  // the target found by the look
  uint8_t* field;
  uint64_t seen;       // the target class's `changed` at the look, 0: none
  uint32_t gen;        // generation of the look, 0: not looked at since bound
  uint16_t field_cls;  // the class holding the field (or the target)
  uint8_t at[4];       // range.lower, big-endian (wire_put32)
};

struct VarClass {
  VarDesc* desc;          // descriptors 0..count-1, sorted by name
  uint8_t* data;          // data area, null when none
  DimEntry* dims;         // dimension list, entry 0 heads the free chain
  AliasEntry* aliases;    // alias entries, entry 0 unused
  AliasEntry* alias_own;  // local classes: kAliasOwn entries made with
                          // the first alias and kept while the class is set
                          // aside, taken as the first alias array
  int32_t data_cap;       // data capacity in bytes
  int32_t data_used;      // used data bytes: the next variable starts here
  ZoneHandle zone;        // owns the record and its arrays
  uint16_t desc_cap;      // descriptor capacity
  uint16_t count;         // variable count
  uint16_t dim_cap;       // dimension-list capacity (entry 0 included)
  uint16_t alias_cap;     // alias capacity (entry 0 included)
  uint16_t alias_count;   // highest alias entry in use
  int16_t extensible;     // 0: the arrays never grow
  int32_t kind;           // kClassPlain .. kClassLocal
  char name[kVarNameLen + 1];
  uint8_t inblock;        // arrays that live in the record's own block
                          // (kInBlock*): grown by a new block, never freed
  uint8_t dims_taken;     // 1 once an entry of the dimension list was
                          // taken (a variable or alias of several
                          // dimensions); 0 again only when the whole list
                          // is set free in its first order
  uint8_t frames;         // a held local class: the calls whose frames
                          // (lcl_push) wait in their levels for it
  uint32_t shape_tune;    // with kInBlockNew: the tuning's serial under
                          // which the class had a new local class's arrays
  uint64_t birth;         // creation stamp (saved generations)
  uint64_t changed;       // stamp of the last change of its variable set,
                          // data area or aliases, unique to the class and
                          // the change (a new class takes a new one)
  uint64_t kept_tag;      // a local class set aside with the variables its
                          // arguments' binding declared: the binding's tag
                          // (0: set aside empty), with kKeptAsBound when
                          // its variables and aliases were still as that
                          // binding left them; while the class lives: the
                          // `changed` stamp at which it held them as its
                          // binding (the caller's record of it) left them,
                          // 0 when none
  uint64_t shaped;        // a call's class L: the `changed` stamp at which
                          // its plan's leading locals were found as their
                          // declarations make them (a take or a recursion's
                          // push and pop, which leave the variables as they
                          // are, carry it to the stamp they give)
};

// Bit of VarClass::kept_tag set aside: the class was not changed since its
// binding (tags are serials, far below it).
constexpr uint64_t kKeptAsBound = uint64_t{1} << 63;

// Bits of VarClass::inblock: a local class is made as one block holding
// its record, descriptors, dimension list and data area.
constexpr uint8_t kInBlockDesc = 0x01;
constexpr uint8_t kInBlockData = 0x02;
constexpr uint8_t kInBlockDims = 0x04;
// Set with the three above on a local class made with a new local class's
// arrays (shape_tune tells under which tuning): while all four stay, the
// class still has them, without its capacities compared again.
constexpr uint8_t kInBlockNew = 0x08;

// ---- tuning (var_class_table.cpp) ----

// The tuning parameters, read and set through elements 32 to 37 of
// `dbglong` (element 32 + the parameter's number).
enum VarTune : int {
  kTuneDataStep = 0,   // data growth step in bytes (4096)
  kTuneDataV = 1,      // initial data size of the class V (4096)
  kTuneDataLocal = 2,  // initial data size of local classes (4096)
  kTuneDescStep = 3,   // descriptor growth step (32)
  kTuneDescV = 4,      // initial descriptor capacity of the class V (32)
  kTuneDescLocal = 5,  // initial descriptor capacity of local classes (32)
  kTuneCount = 6
};

// The parameter's value, 0 for a number outside 0..5.
int32_t var_tune(int which);
// Sets a parameter. Returns 0, or error 50 "var_tune" for a number outside
// 0..5. Growth steps below 1 are used as 1.
int set_var_tune(int which, int32_t value);

// ---- symbol generation (var_class_table.cpp) ----

// The current generation, never 0. Read inline by every variable access
// (a reference's cache is valid while it holds); written only by
// var_class_table.cpp and the short ways inline in this header. It is the
// first of the guard words (core/mem zone.h g_guard), so that a keeper of
// translations compares it and the world count at once.
inline uint32_t symgen() { return g_guard.gen; }
void symgen_inc();   // a new generation for a change of any kind

// The generations' and marks' bookkeeping, read and written by the short
// ways inline below and otherwise by var_class_table.cpp alone.
// Saved generations: stamps come from one clock (each class creation and
// each mark takes the next one). A change of a class is "as old" as the
// class (its birth stamp) when it is a local class, else as old as
// everything (0); a change of a restored list is younger than every mark.
// A mark whose oldest change since is older than the mark itself saw its
// caller's variables change. The age of the oldest change since the top
// mark was taken is one word (`g_sym_oldest`, so that a change writes no
// mark); each mark keeps the one of the mark below as it was when it was
// taken, and gives the mark below the lower of the two when it is popped.
struct SymSave {
  uint32_t gen;    // generation when the mark was taken
  uint64_t stamp;  // the mark's stamp
  uint64_t below;  // age of the oldest change since the mark below was
                   // taken, up to this mark
};
constexpr uint32_t kSymSaveMax = 1024;
constexpr uint64_t kSymAgeNone = UINT64_MAX;
inline uint32_t g_symlast = 1;               // the last generation handed out
inline uint64_t g_sym_oldest = kSymAgeNone;  // since the top mark
inline uint64_t g_sym_clock = 0;
inline SymSave g_sym_marks[kSymSaveMax];
inline uint32_t g_sym_depth = 0;

// A mark of the generations, a call level's (var_ref.h `CallMark`, taken
// with the default lists' mark as one by `call_mark_save`): its place on
// the stack of marks once opened (0: pending, or none kept), the generation
// when it was taken, its stamp, and while pending the mark taken before it,
// pending too. A mark is taken pending, in its taker's record (a call
// level's): until a change that the marks must tell apart (a new
// generation for a class, for a change without class or for list 4, or a
// change of a default list other than a level's front) opens the pending
// marks, oldest first, as they would have been opened when taken (no
// such change came in between, so each finds the state its taking left),
// a level that gives its pending mark back finds nothing older changed
// and gives its caller's generation back as it stands. The fronts of the
// lists a call level keeps open nothing: that level puts them back.
struct SymMark {
  uint32_t depth;
  uint32_t gen;
  uint64_t stamp;
  SymMark* prev;
};
inline SymMark* g_sym_pend = nullptr;  // the last pending mark
// Opens the pending marks, both their parts (the default lists' first).
void sym_open_far();
inline void sym_open() {
  if (g_sym_pend != nullptr) [[unlikely]] sym_open_far();
}

// A new generation for a change of the default list of `kind`: the lists a
// call level keeps (all but list 4) are put back with the caller's state.
inline void symgen_lst(int kind) {
  if (++g_symlast == 0) g_symlast = 1;
  g_guard.gen = g_symlast;
  if (kind == 4) {
    sym_open();
    g_sym_oldest = 0;
  }
}

// Sets the current generation back to `gen`, handed out after `after`
// (both read from symgen() earlier) when the count has not wrapped since:
// for a call whose class L is bound again exactly as an earlier call of
// the same label bound it, from the same caller's generation `after`
// (what was resolved in `gen` then holds again). Returns true when set.
// (A generation is never 0: `after` is one.)
inline bool symgen_back(uint32_t gen, uint32_t after) {
  if (gen <= after || gen > g_symlast) return false;
  g_guard.gen = gen;
  return true;
}

// A new generation for a mark given back after a change older than it:
// the change's age is passed to the mark below already, so it ages
// nothing more (the mark below gets its caller's generation back when
// the change is younger than it).
inline void symgen_new() {
  if (++g_symlast == 0) g_symlast = 1;
  g_guard.gen = g_symlast;
}

// Takes a mark into *m, pending, after the pending ones (a stack of 1,024
// open marks at most: a mark opened past it is not kept, and its restore
// gives a new generation). *m stays where it is until given back. Only a
// call mark is taken so (var_ref.h call_mark_save).
inline void sym_take(SymMark* m) {
  *m = SymMark{0, g_guard.gen, ++g_sym_clock, g_sym_pend};
  g_sym_pend = m;
}

// Gives the mark back, with the marks taken after it and not given back:
// the generation returns to the mark's when only default lists and local
// classes made after the mark changed since, else takes a new value. A mark
// already given back (or never kept) gives a new generation. (A pending
// mark on top is given back by var_ref.h call_mark_restore.)
void sym_restore_far(SymMark* m);  // any mark but the top one
inline void sym_restore(SymMark* m) {
  if (m->depth != 0 && m->depth == g_sym_depth && g_sym_pend == nullptr &&
      g_sym_marks[m->depth - 1].stamp == m->stamp) {
    const SymSave& s = g_sym_marks[m->depth - 1];
    uint64_t oldest = g_sym_oldest;
    g_sym_depth = m->depth - 1;
    g_sym_oldest = oldest < s.below ? oldest : s.below;
    if (oldest < s.stamp) {
      symgen_new();
    } else {
      g_guard.gen = s.gen;
    }
    return;
  }
  sym_restore_far(m);
}

// ---- the class table (var_class_table.cpp) ----

// Creates a class in `zone`: reserves a table entry, allocates the record,
// a descriptor array of `desc_cap` entries (none for 0) and, when
// `data_size` is above 0, a zeroed data area of that size and a dimension
// list of max(desc_cap, 10) entries chained as free (a local class's
// arrays in the record's block: one zone block for the class). The name is cut to
// 12 characters. Returns the class number 1..1014; error 26 "cre_class"
// for a negative size or a capacity outside 0..65535; 85 when the table is
// full; the zone layer's errors (the entry is then given back).
int cre_class(ZoneHandle zone, const char* name, int kind, int32_t data_size, int desc_cap,
              int extensible);

// Deletes a class: takes its zone out of the record, frees the zone when it
// is live, bumps the symbol generation and releases the entry. Returns 0
// (also for a number without a class); the zone's refusal, when its release
// callback refuses, leaves the class in place.
int del_class(int cls);

// ---- local classes of calls (var_class_table.cpp) ----

// Creates a local class (kind 8, extensible) named `name` whose data size
// and descriptor capacity start small (64 bytes and 4 descriptors, or
// kTuneDataLocal and kTuneDescLocal when these are lower) and grow by the
// growth steps, so that a call level costs what it declares: one
// set aside by end_lcl takes a table entry again when its zone is still
// there and the tuning still gives its sizes, else cre_class makes one in a
// new zone. Returns the class number, or cre_class's and the zone layer's
// errors (no zone left behind).
int cre_lcl(const char* name);

// Ends a class made by cre_lcl. While fewer than 16 are set aside, a local
// class whose arrays still have the sizes it was made with is emptied, loses
// its alias arrays (the class then holds what a new one holds), gives its
// table entry back and is set aside in its zone, which becomes purgeable:
// a purge for memory takes it like any cache. Otherwise, and for any other
// class, del_class. Gives a new symbol generation either way. Returns 0 or
// del_class's error.
int end_lcl(int cls);

// cre_lcl for a call whose binding is tagged `tag` (not 0): a class set
// aside by end_lclk with the same tag comes back with the variables it
// held (*kept = 1: the caller binds into them or empties the class with
// lcl_empty); any other comes back empty (*kept = 0). A class kept
// unchanged since a binding its caller recorded (its live `kept_tag` equal
// to its `changed` stamp when it ended) comes back with `kept_tag` equal
// to that stamp, which it keeps (idle in no list, nothing changed it);
// any other with 0. Same errors as cre_lcl.
int cre_lclk(const char* name, uint64_t tag, int* kept);

// cre_lclk for a name held as a class holds it (cut to kVarNameLen
// characters, zeros after its end): compared with the kept class's name
// as two words, copied only when it differs (each call names its class L
// by its label, kept so by the call's plan). `data` and `desc`: the bytes
// and descriptors the call's frame needs, known from its plan (0: none
// known): a class made anew has room for them in its block (up to
// kTuneDataLocal and kTuneDescLocal), and a class set aside with less
// room is not taken for it.
int cre_lclkn(const char (&held)[kVarNameLen + 1], uint64_t tag, int* kept, int32_t data = 0,
              int desc = 0);

// end_lcl for a class whose arguments were bound under `tag`: when the
// class holds exactly the `bound` variables of that binding (0 for a
// call of no parameters), of any dimensions, and at most the alias
// entries its record holds, it is set aside with them (their values are
// left as they are: the next binding stores every one or empties the
// class). Otherwise as end_lcl. Returns what end_lcl returns.
int end_lclk(int cls, uint64_t tag, int bound);

// The run of appends of local class cls, record c (plain variables of
// one dimension declared one after the other at the end of its data, no
// other change between them): its last count - keep declarations taken
// out when the run still holds and counts them (at most kUndoMax), the
// class's arrays in its block: their fields off the data in use, their
// descriptors kept past the last in use, in the order declared, for
// lcl_redo (var_ref.h). A run begun while the class was as its binding
// left it, taken out whole, gives the class back the stamp it had then
// (it is as it was); else a new stamp. A new generation either way.
// False when nothing was taken out. Only for a class whose call ends (a
// call's variables declared after its binding, lang/calls).
constexpr int kUndoMax = 16;
bool lcl_undo(int cls, VarClass* c, int keep);


// Empties a local class (its variables, data and aliases; the class stays
// in its table entry, with its name) and gives a new symbol generation.
// Returns 0, 7 for an invalid class, 26 "lcl_empty" for another kind.
int lcl_empty(int cls);

// Whether descriptor d is what dcl_var(cls, d->name, type, sizecode, sizes,
// lowers, ndims, null) would make now (ndims 0 to 4): same type and size
// code (a fixed 8-bit text of size code 0 taking 1), the same dimensions
// (none: one of 1 element, lower bound 0), stored in the class's data
// area; with `alias` false no accessor and no alias entry, with `alias`
// true an alias entry (what add_vref made of such a declaration).
// (Inline: a kept class's binding asks it for every parameter. One
// dimension and the same type and size code as d's, the common case, is
// answered here; another by desc_fits_sized, which compares the
// dimensions of the class's list and works out the size it would take.)
bool desc_fits_sized(const VarDesc* d, int type, int sizecode, const int32_t* sizes,
                     const int16_t* lowers, int ndims, bool use);
inline bool desc_fits(const VarDesc* d, int type, int sizecode, const int32_t* sizes,
                      const int16_t* lowers, int ndims, bool alias) {
  if (d == nullptr || ndims < 0 || ndims > kVarMaxDims || (d->flags & kVarOutside) != 0)
    return false;
  bool use = alias ? d->alias > 0 : d->alias == 0 && d->acc == nullptr;
  if (ndims > 1) return desc_fits_sized(d, type, sizecode, sizes, lowers, ndims, use);
  int dim = ndims == 0 ? 1 : sizes[0];
  int lower = ndims == 1 && lowers != nullptr ? lowers[0] : 0;
  if (d->ndims != 1 || d->dim != dim || d->lower != lower) return false;
  // The same type and length as d's: the size d was declared with, which
  // its declaration checked.
  if (d->type == type && d->sizecode == sizecode) return use;
  return desc_fits_sized(d, type, sizecode, sizes, lowers, ndims, use);
}

// Zeroes the data bytes of a variable of one dimension stored in its
// class's data area (as its declaration left them): for a variable of a
// local class kept by end_lclk before the next binding stores into it. No
// new change stamp or symbol generation: a value stored moves no field,
// and the call's default lists take a new generation before the binding
// stores. Returns
// 0; 7 for an invalid class; 26 "lcl_zero" for another variable.
int lcl_zero(const VarDesc* d);

// The bytes lcl_copy copies into d: an Integer's 4, a Decimal's stored
// form (size code 0), else 0 (not copied so).
inline int lcl_copy_size(const VarDesc* d) {
  return d->type == VT_INT ? 4 : d->type == VT_DECIMAL && d->sizecode == 0 ? kDecRawSize : 0;
}

// lcl_zero, then, when d is a whole Integer, Decimal (lcl_copy_size) or
// UCS-2 text of one element without accessor and src one of the same type
// and size code whose field is read straight (a Decimal's or a text's in
// its class's own data area: a stored form its class wrote), d takes src's
// field (whole, of one element) or its element at the n indexes idx (src
// no alias) as a copy through ld_var and st_var would store it: an
// Integer's or Decimal's bytes as they are, a text's as lcl_text copies
// it. Returns 1
// when copied, 0 when only zeroed (the caller copies), or lcl_zero's
// errors. `c`, when given, is d's class as cls_get gives it (a binding has
// it at hand).
int lcl_copy(const VarDesc* d, const VarDesc* src, VarClass* c = nullptr,
             const int16_t* idx = nullptr, int n = 0);

// Copies the UCS-2 text field `from` of `size` bytes (valsiz) into `to` as
// a load and a store of its value would: its characters up to the first
// zero one, zeros after them. Texts held in working form are written back
// first (either field may be held).
void lcl_text(uint8_t* to, const uint8_t* from, int size);

// lcl_zero, then, when d is a whole Integer or raw Decimal variable of one
// element without accessor stored in c's data area and v a value of its
// own type, d takes v (as st_var stores it: the whole field written).
// Returns 1 when stored, 0 when only zeroed (the caller stores with
// st_var), or lcl_zero's errors. `c` is d's class as cls_get gives it.
int lcl_value(const VarDesc* d, const TypedValue* v, VarClass* c);

// Releases the table entry without freeing the zone (for a class whose zone
// another object owns) and bumps the symbol generation. Returns 0 (also for
// a number without a class).
int rel_class(int cls);

// The class's zone when cls is within 0..1014, its entry is set and its
// zone is live; else 0.
ZoneHandle cls_ok(int cls);
// 1 when cls_ok gives a zone, else 0.
int cls_exists(int cls);
// The class table (var_class_table.cpp): entry cls holds the class record
// and the zone it lives in; entries[cls], the array the slot table scans,
// points at it and is null for a free entry. The records are stored from
// the last class to the first and end where `entries` begins: the lowest
// numbers, the only ones a short session takes, lie together with their
// entries in one page.
struct ClassSlot {
  VarClass* cls;
  ZoneHandle zone;
};
struct ClassTable {
  ClassSlot rev[kClassCount + 1];  // class cls at rev[kClassCount - cls]
  void* entries[kClassCount + 1];  // element 0 unused
  ClassSlot& slot(int cls) { return rev[kClassCount - cls]; }
  const ClassSlot& slot(int cls) const { return rev[kClassCount - cls]; }
};
extern ClassTable g_cls_table;

// The class of a used entry whose zone is still live, else null (inline
// for the element addresses of every variable access).
inline VarClass* cls_live(int cls) {
  if (cls < 1 || cls > kClassCount || g_cls_table.entries[cls] == nullptr) return nullptr;
  const ClassSlot& s = g_cls_table.slot(cls);
  return tmg_index(s.zone) != 0 ? s.cls : nullptr;
}

// The class record, null when the class is not valid.
inline VarClass* cls_get(int cls) { return cls_live(cls); }

// A local class its owner (a call's plan) holds from one call to the next
// in its own table entry: nothing unlinked, named or parked at each call.
// Idle, its zone is unkept (a purge for memory takes it like a class set
// aside) and no list names it; taken, it is the running call's class L.
// Its `kept_tag` stays in its live form throughout (equal to its
// `changed` stamp while its variables are as a binding its owner
// recorded left them): idle, nothing changes the class, so the two still
// agree when it is taken again. Zeroed: none held.
struct LclHeld {
  VarClass* c;
  ZoneHandle zone;
  int32_t cls;
  bool busy;  // taken by a call that has not ended yet
  bool vars;  // idle: it holds the variables of its owner's last binding
  // Taken holding them: the class's `changed` stamp then (0: taken
  // empty). The class ends the call with that stamp only when nothing of
  // its variables, data area or aliases changed, so it holds what it was
  // last kept with, as lcl_give found it then.
  uint64_t took;
};

// The index of the zone of h's class `cls` while it is still in its entry
// and live, else 0: looked at first, as before reading any class record.
[[gnu::always_inline]] inline int lcl_in_entry(const LclHeld* h, int cls) {
  return g_cls_table.slot(cls).zone == h->zone ? tmg_live(h->zone) : 0;
}

// The class `h` holds, taken for a call of its owner: its number, with
// *kept 1 when it holds the variables of the owner's last binding (as
// cre_lclk gives them), 0 when empty. Returns 0 when h holds none, is busy
// (a recursion: that call makes a class of its own), or lost its class
// (its zone purged or freed, its entry given back): the held class is
// then dropped. (Inline: each call of a plan takes its class; the cases
// past the short way, out of line.)
inline uint64_t g_cls_changes = 0;  // the last `changed` stamp handed out
inline uint32_t g_cls_tune = 0;     // counts the changes of the tuning
int lcl_take_far(LclHeld* h);
[[gnu::always_inline]] inline int lcl_take(LclHeld* h, int* kept) {
  VarClass* c = h->c;
  if (c == nullptr || h->busy) return 0;
  // (The entry holds h's zone only while h's class is in it: a handle is
  // never given twice, and giving an entry back clears its zone.)
  const int zi = lcl_in_entry(h, h->cls);
  if (zi == 0) [[unlikely]] return lcl_take_far(h);
  tmg_keep_at(zi);
  h->busy = true;
  // (Its stamps stay: idle in no list, nothing changed it, and every
  // change of its variables takes a new one.)
  *kept = h->vars ? 1 : 0;
  h->took = h->vars ? c->changed : 0;
  c->birth = ++g_sym_clock;
  return h->cls;
}

// Makes class `cls` (cre_lclk's, taken in use) the one `h` holds, when h
// holds none: from now on given back by lcl_give.
void lcl_hold(LclHeld* h, int cls);

// Ends the call of class `cls` taken from `h` (h->busy, h->cls == cls):
// kept in its entry with the `bound` variables of its owner's binding
// when it holds them alone (as end_lclk would set it aside), else
// emptied; a class that cannot be kept so is ended by end_lcl and h holds
// none. A class kept so takes no new generation: it stays in its entry
// and in the lists with the same variables, so every reference resolved
// to it still finds what a search would (the caller's level, putting its
// lists back, gives its caller's generation back or a new one, and the
// next call of the owner stamps the class and takes a generation before
// it binds); an emptied or ended one gives a new generation. Returns 0 or
// end_lcl's error. (lcl_give_in: `zi` what lcl_in_entry gave.)
int lcl_give_far(LclHeld* h, int cls, int bound);
// The class given back idle with the variables it holds.
[[gnu::always_inline]] inline void lcl_idle(LclHeld* h, int zi) {
  tmg_unkeep_at(zi);
  h->busy = false;
  h->vars = true;
}
[[gnu::always_inline]] inline int lcl_give_in(LclHeld* h, int cls, int bound, int zi) {
  const VarClass* c = h->c;
  constexpr uint8_t kAll = kInBlockDesc | kInBlockData | kInBlockDims | kInBlockNew;
  if (zi != 0 && c->count == bound &&
      (c->aliases == nullptr || c->aliases == c->alias_own) && c->inblock == kAll &&
      c->shape_tune == g_cls_tune) [[likely]] {
    lcl_idle(h, zi);
    return 0;
  }
  return lcl_give_far(h, cls, bound);
}
[[gnu::always_inline]] inline int lcl_give(LclHeld* h, int cls, int bound) {
  return lcl_give_in(h, cls, bound, lcl_in_entry(h, cls));
}
// The class taken with its variables given back idle as lcl_give_in would
// keep it, when its `changed` stamp is still the one it was taken with
// (none of its variables, data area or aliases changed: it holds what it
// was last kept with, with the same bound) under the same tuning. False
// when it is not so, or for a failed binding (`bound` -1): lcl_give_in
// decides. `zi` as for lcl_give_in.
[[gnu::always_inline]] inline bool lcl_give_same(LclHeld* h, int zi, int bound) {
  if (zi != 0 && bound >= 0 && h->c->changed == h->took && h->c->shape_tune == g_cls_tune) {
    lcl_idle(h, zi);
    return true;
  }
  return false;
}

// A recursion's frame: the busy class a holder holds taken again by a
// deeper call of the same owner, its caller's variables copied aside and
// put back when the deeper call ends, so that the class's number,
// descriptors and fields stay what every level resolved. The copy (on the
// frames' stack, frm_take; the level keeps only where it is) holds the
// caller's values (data in use, alias entries) and stamps; the class's
// record and descriptors, which only a change of its variable set alters,
// are copied by the recursion's first frame and shared by each deeper one
// taken while the class is as the frame above left it (its `changed`
// stamp unmoved). The copies taken form a stack (g_lcl_top, the newest:
// its shape's `changed` stamp, unique to its class, tells whose it is).
//
// The deeper call takes the class with the caller's stamps: it binds into
// the same variables at the same places, and a value stored gives no
// stamp, so the class's `changed` stamp still being the copy's at the
// pop says that the deeper call changed only values. (Its own binding
// recorded may set `kept_tag` to that stamp: the pop puts the caller's
// back.)
//
// What every copy of the class shares while the class stays as the
// first copy found it (its `changed` stamp unmoved), kept with that copy's
// record and descriptors: the class copied, its `changed` stamp as the
// caller left it, the record and descriptors to put back, the bytes of a
// copy (head, data and alias entries), of the data area copied (the data
// in use, to a whole 16 when the area has them: the bytes past the data
// in use are free room, which nothing writes while the class's stamp
// stays) and the alias entries. The class's `birth` is the caller's all
// along: the deeper level's mark is younger, so a change of the class in
// the deeper call ages that mark, and its caller gets a new generation
// unless the pop finds the variables as they were and none of the deeper
// call's changes stands (lcl_pop).
struct LclFrameShape {
  VarClass* c;
  const VarClass* record;  // its descriptors follow it
  uint64_t changed;
  uint64_t quick;  // `changed` when no alias entry and the data of whole 16-byte moves (lcl_move), else 0
  uint32_t size;
  uint32_t span;
  uint16_t nalias;
};

// The head of a copy: the copy taken before it, the shape it shares (its
// own for a recursion's first copy, else the first's), the class's
// `changed` stamp as the caller left it (the shape's) and its `kept_tag`
// (the deeper binding recorded may set it: a live class's tag counts
// only when equal to its stamp, which the pop puts back too). The data
// follows the head, the alias entries the data.
struct alignas(16) LclFrameHead {
  const LclFrameHead* below;
  const LclFrameShape* shape;
  uint64_t changed;
  uint64_t kept_tag;
};
inline const LclFrameHead* g_lcl_top = nullptr;

// The stack of call frames' records (var_frames.cpp): n bytes that stay
// where they are until given back, 16-byte aligned, in the default zone;
// null when memory is short. Records are given back newest first: frm_give
// gives back `p` and every record taken after it. The block in use is
// read inline (its records, the first free byte, its end, the zone state
// it belongs to); the stack emptied, the view stays on its first block,
// and a record taken then is taken inline while the zone state is the
// same (a zone set-up, made only while no call runs, took the blocks with
// the default zone). A block above the first, emptied, stays the block in
// use while records lie under it (a recursion across its end takes it
// again inline). A record that does not fit, one given back from a block
// under the one in use, or given back emptying the stack while a block is
// kept aside, goes the far way.
struct FrameTop {
  uint8_t* base = nullptr;
  uint8_t* top = nullptr;
  uint8_t* end = nullptr;
  uint32_t stamp = 0;  // the zone state of the blocks
  bool keep = false;   // the block emptied stays in use (var_frames.cpp)
};
inline FrameTop g_frame_top;
void* frm_take_far(size_t n);
void frm_give_far(void* p);
[[gnu::always_inline]] inline void* frm_take(size_t n) {
  n = (n + 15) & ~size_t{15};
  FrameTop& f = g_frame_top;
  if (n != 0 && static_cast<size_t>(f.end - f.top) >= n &&
      (f.top != f.base || f.stamp == tmg_stamp())) [[likely]] {
    void* p = f.top;
    f.top += n;
    return p;
  }
  return frm_take_far(n);
}
[[gnu::always_inline]] inline void frm_give(void* p) {
  FrameTop& f = g_frame_top;
  auto* q = static_cast<uint8_t*>(p);
  if ((q > f.base || (q == f.base && f.keep)) && q <= f.top) [[likely]] {
    f.top = q;
    return;
  }
  frm_give_far(p);
}

// The copy of a recursion's data of `n` bytes, a whole number of 16 up to
// 64 (a copy's usual span, lcl_span): whole 16-byte moves.
[[gnu::always_inline]] inline void lcl_move16(uint8_t* d, const uint8_t* s) {
  uint64_t a, b;
  std::memcpy(&a, s, 8);
  std::memcpy(&b, s + 8, 8);
  std::memcpy(d, &a, 8);
  std::memcpy(d + 8, &b, 8);
}
[[gnu::always_inline]] inline void lcl_move(uint8_t* d, const uint8_t* s, size_t n) {
  if (n != 0) {
    lcl_move16(d, s);
    if (n > 16) {
      lcl_move16(d + 16, s + 16);
      if (n > 32) {
        lcl_move16(d + 32, s + 32);
        if (n > 48) lcl_move16(d + 48, s + 48);
      }
    }
  }
}

// The bytes of class c's data area a recursion's copy takes: the data in
// use, to a whole 16 when the area has them.
[[gnu::always_inline]] inline size_t lcl_span(const VarClass* c) {
  const size_t used = static_cast<size_t>(c->data_used);
  const size_t whole = (used + 15) & ~size_t{15};
  return whole <= static_cast<size_t>(c->data_cap) ? whole : used;
}

// The deeper call's copy of h's class c onto the frames' stack: the data
// in use (the rest of the block is free room: a declaration clears what
// it takes, and the dimension list is whole), the alias entries, and the
// record and descriptors with a shape of its own unless `shape`, the
// newest frame's, which the class still has, is shared. Returns the class
// number, or 0 when memory is short.
int lcl_copy_take(LclHeld* h, VarClass* c, const LclFrameShape* shape);

// Takes the class `h` holds again for a deeper call while it is busy,
// when it holds the `bound` variables of its owner's binding alone, in
// one block, with its own alias entries: the class copied onto the
// frames' stack, its stamps left as they are (the deeper call binds into
// it as into a kept class). Returns the class
// number, the copy's head then g_lcl_top, or 0 when it cannot be taken so
// (or memory is short): the caller makes a class of its own.
int lcl_push(LclHeld* h, int bound);
// lcl_push of a class the caller found as the push of a level above left
// it (the newest copy's `changed` stamp, unique to its class, still its
// own): what that push checked holds, with its `bound`, and the class is
// busy in its entry (its zone kept while frames wait for it; a deletion
// meanwhile only empties it, which takes a new stamp), so it is not
// checked again: its copy shares that push's shape, and has the newest
// copy's bytes (the class's data in use and alias entries as they were
// then).
int lcl_push_again(LclHeld* h);

// Puts back what lcl_push copied under `head` (the newest copy) for class
// `cls`, and gives the copy back: the class's block and alias
// entries as the caller left them (arrays the deeper call grew out of
// the block freed). A class whose variables the deeper call changed
// (declared, deleted, emptied) gets a new change stamp and generation;
// else its stamps are the caller's again. A class deleted meanwhile is
// only emptied while frames wait for it (del_class). (A deeper call that
// changed only values, the class live as its stamp says, of whole 16-byte
// moves and no alias entry, gets them back with no call made and no
// register of the caller's kept: out of line, the level's frame, in line
// in every call's, stays as small.)
void lcl_pop(const LclFrameHead* head, int cls);

// Frees the class `h` holds when idle, and forgets it (a busy one is
// ended by its call, through end_lclk).
void lcl_drop(LclHeld* h);
// The class's name, "" for an invalid class.
const char* cls_name(int cls);
// The name of the i-th variable (from 1), "" when there is none.
const char* cls_varnm(int cls, int i);

// A property of the class: 1 variable count, 2 descriptor capacity, 4 bytes
// held by its zone, 5 used data size, 6 data capacity, 7 kind; 0 for an
// invalid class or another property.
int32_t inf_class(int cls, int prop);

// The routine that registers the system variables in the class S and gives
// them their initial values; ini_class calls it once S exists. Null: S
// stays empty.
using SysvInit = int (*)(int cls_s);
void set_sysv_init(SysvInit fn);

// Start-up: empties the class table (making it on the first call), creates
// the class S (new zone, kind 0, no data, 123 descriptors, not extensible),
// runs the system-variable routine, creates the class V (new zone, kind 0,
// data size and descriptor capacity from kTuneDataV and kTuneDescV,
// extensible) and bumps the symbol generation. Returns 0 with both numbers
// set, or the first error (classes made so far are deleted).
int ini_class(int* cls_v, int* cls_s);

// ---- variables (var_class_decl.cpp) ----

// Descriptor index of `name` in the class, or minus (insertion place + 1);
// -1 for an invalid or empty class.
int bsr_var(int cls, const char* name);

// 1 and *out (when out is not null) the descriptor when the class holds the
// name; 0 (and *out null) when not, or when the class is invalid.
int fnd_var(int cls, const char* name, VarDesc** out);
// As fnd_var, but a missing name fails with error 6 named by the name.
int fnd_varer(int cls, const char* name, VarDesc** out);

// Declares a variable of `ndims` (0..4) dimensions: sizes[i] elements and,
// when lowers is not null, lower bound lowers[i] in dimension i (0 when
// null); ndims 0 is a scalar. A fixed 8-bit text (306) of size code 0
// gets size code 1. With an accessor the accessor's declaration call is the
// result; otherwise the new data bytes are cleared. Bumps the symbol
// generation. Returns 0, or 7 (no name) invalid class, 61 (name) existing
// name, 8 (name) zero total size, more than 4 dimensions, a negative size,
// a size above 65535 or a total that does not fit 32 bits, 31 when the
// class cannot take it, the zone layer's errors.
int dcl_var(int cls, const char* name, int type, int sizecode, const int32_t* sizes,
            const int16_t* lowers, int ndims, VarAccessor acc);

// dcl_var giving in *out (out may be null) the new descriptor once it is
// made (also when the accessor's declaration call then fails), else null.
// The descriptor stays where it is until the class's next declaration or
// deletion.
int dcl_vard(int cls, const char* name, int type, int sizecode, const int32_t* sizes,
             const int16_t* lowers, int ndims, VarAccessor acc, VarDesc** out);

// Registers a one-dimension variable of `count` elements, lower bound 0,
// stored at `addr` (which may be null when the accessor serves it) and
// served by `acc` (may be null). Bumps the symbol generation. Returns 0, or
// 7 (no name) invalid class, 34 (name) existing name, 8 (name) a count
// outside 1..65535 or a size that does not fit 32 bits, 31 as dcl_var.
int add_var(int cls, const char* name, int type, int sizecode, int count, void* addr,
            VarAccessor acc);

// Deletes a variable and its data; the bytes after it move down (a variable
// registered at an outside address has none there). Only for an extensible
// class and a variable with neither alias entry nor accessor; otherwise
// error 34 named "[class]". Bumps the
// symbol generation. Returns 0, 7 (no name) for an invalid class, or 26
// "del_var" for a descriptor that is not one of its class's.
int del_var(VarDesc* d);

// ---- whole classes (var_class_trans.cpp) ----

// Clears every variable of the class (raz_var of the whole variable).
// Returns 0, the first failure, or 26 "raz_class" for an invalid class.
int raz_class(int cls);

// Copies values between the same-named variables of two classes: element
// ranges intersected; `pos` (from 1) selects one element along the last
// dimension whose sizes are not both 1 on the side `mode` names (> 0 the
// destination, < 0 the source, 0 the side with the only extent above 1).
// Each element is loaded, converted to the destination's evaluation type
// and stored; a failing element clears the error state and is skipped.
// Returns 0, 7 (no name) for an invalid class, 26 "trans_classe 1" for a
// dimension count outside 1..4. With mode 0 a pair whose dimension counts
// differ by more than one ends the transfer without error.
int trans_classe(int dst, int src, int pos, int mode);

}  // namespace tmr
