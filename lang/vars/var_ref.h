// var_ref.h - variable and class references: default instances, kind
// resolvers, resolution of a compiled unit's references, by-reference
// aliases.
//
// A reference is written NAME, [V]NAME, [M:SCREEN]FIELD(i, j) or
// [ORDERS]TOTAL. The compiler records each bracket as a ClassRef and each
// name as a VarRef in the unit's pools (core/units/code_unit.h); they are
// resolved here when the expression runs and the VarRef keeps the result
// until the symbol generation (var_class.h) changes.
//
// Kinds and their letters (a class reference names a kind by its letter):
//   1 V global class      5 M screens (resolver and hook of the screens)
//   2 S system variables  6 F open tables (table layer's resolver, hook)
//   3 C common areas      7 G shares the list of kind 6 (its own hook)
//   4 none                8 L local classes, current call first
// A resolver maps an instance name to an instance number (0 when unknown,
// negative on error); a hook maps an instance number to its class number.
//
// DefaultLists: lists 1 to 8 hold each kind's instances, front entry = the
// current default (kind 7 reads and writes list 6). List 0 is the search
// order of unqualified names: an entry 1..1014 is a class number, an entry
// above 1014 stands for the kind 1023 - entry (kKindEntryL 1015,
// kKindEntryF 1017, kKindEntryM 1018 are searched). Each list holds at
// most kDftMax entries followed by 0.
//
// ClassRef words: `first` is the identifier-pool offset of a kind letter
// (offsets below 16: kind = (offset + 1) / 2) or of a class name; `second`
// the offset of the class name after a letter (0 when none).
//
// Errors (names as stated): 6 unknown variable (its name), 7 unknown or
// invalid class ("[%c]" or the display name), 8 index or range out of
// bounds, 10 type mismatch, 26 internal ("var_inf", "io_param"), 50 index
// too large or bad count, 55 wrong number of indexes, 61 alias name exists,
// 70 alias target changed.
#pragma once

#include <cstdint>

#include "core/units/units.h"
#include "core/values/values.h"
#include "core/text/text.h"
#include "core/mem/mem.h"
#include "lang/vars/var_class.h"
#include "lang/vars/var_desc.h"
#include "lang/vars/var_ref_arg.h"

namespace tmr {

// Kinds.
constexpr int kKindV = 1;
constexpr int kKindS = 2;
constexpr int kKindC = 3;
constexpr int kKindM = 5;
constexpr int kKindF = 6;
constexpr int kKindG = 7;
constexpr int kKindL = 8;
constexpr int kKindCount = 9;  // kinds 0..8

// List-0 entries standing for a kind (1023 - kind).
constexpr int kKindEntryL = 1015;
constexpr int kKindEntryF = 1017;
constexpr int kKindEntryM = 1018;

constexpr int kDftMax = 1014;  // entries of one default list at most

// The letter of a kind ('V', 'S', 'C', 'M', 'F', 'G', 'L'), 0 for a kind
// without letter (0, 4, out of range).
char kind_letter(int kind);

// ---- resolvers and process state (var_ref_lists.cpp) ----

using KindResolver = int (*)(const char* name);
using KindHook = int (*)(int instance);

// Sets the resolver and hook of a kind (either may be null). Returns the
// kind, or error 26 "set_kres" for a kind outside 1..8.
int set_kres(int kind, KindResolver resolver, KindHook hook);

// The class of instance `inst` of a kind: the kind's hook applied to it, or
// the instance itself when the kind has no hook (or inst is not above 0).
int hook_inst(int kind, int inst);

// The current declaration class: the class that receives implicitly
// declared variables (V at start-up; changed by calls and by `Default`).
// (Inline: each call sets it twice.)
inline int g_dcl_class = 0;
inline int dcl_class() { return g_dcl_class; }
inline void set_dcl_class(int cls) { g_dcl_class = cls; }

// The screen-field accessor (registered by the user-interface layer; the
// built-in `type` reports its variables as 8). Null by default.
VarAccessor fld_acc();
void set_fld_acc(VarAccessor acc);

// ---- default lists (var_ref_lists.cpp) ----
// `kind` is 0..8 (7 means list 6); another kind fails with error 26 named
// by the routine. An instance is 1..65535.

// Copies up to n entries of the kind's list into out, stopping after its 0
// (which is copied when it fits). Returns the number of entries before the
// 0 that were copied.
int gt_dftl(int kind, uint16_t* out, int n);

// Replaces the list with the entries of `list` up to its 0 or kDftMax
// entries. Returns 0. Does not bump the symbol generation.
int st_dftl(int kind, const uint16_t* list);

// Moves the instance to the front of the list (inserting it when absent;
// a full list loses its last entry). Bumps the generation. Returns 0, or
// 26 "top_dftl" for a bad kind or an instance outside 1..65535.
inline int top_dftl(int kind, int inst);
// Removes every occurrence of the instance. Bumps the generation. 0 or 26.
int rmv_dftl(int kind, int inst);
// Replaces every occurrence of old by nw (nw 0 removes them). Bumps the
// generation. 0 or 26.
int rpl_dftl(int kind, int old, int nw);

// Puts the instance in front of the list in place of its first entry (as
// the only entry of an empty list). Does not bump the generation. Returns
// 0, or 26 "fr_dftl" for a bad kind or an instance outside 1..65535.
inline int fr_dftl(int kind, int inst);

// The front entry of the kind's list, 0 for an empty list or a kind
// outside 0..8.
int dft_first(int kind);

// The front entry of the kind's list, or error 7 named "[%c]" with the
// kind's letter ("[]" for a kind without letter) when it is empty.
inline int cur_dft(int kind);

// ---- lists kept by a call level (var_ref_lists.cpp) ----
// A call level keeps lists 0, 1, 2, 3, 5, 6 and 8 as it found them, to
// give them back when it ends. They are copied aside lazily: its mark
// (the lists' part of `CallMark`, below) links behind the marks already open; the first change of a kept
// list while the mark is the last one copies the list into it. The value a
// mark gives back for a list is its own copy, else the copy of the first
// later mark that has one, else the list as it stands.
// A first change that only puts another entry in front of a list (each
// call's class L stepping aside, `fr_dftl`) keeps just the entry it
// replaced (`front`), while the mark is the last one: any other change of
// that list, a mark opened after it, or its close out of order first turns
// it into a copy (the list as it stands with that entry back in front).
// A mark whose room fits its own entries is not opened when it is taken:
// it waits (pending, `linked` 2) for the first change of a list other than
// its own front change, a change the generations' marks must tell apart
// (var_class.h), or a close out of order, and the marks taken since the
// oldest pending one are then opened in the order they were taken, as
// they would have been (no list changed in between but their fronts, each
// kept in its own mark). A pending mark keeps list L's front from its
// taking (`front_j` L), whether or not its level changes it, and closed
// in order puts back that front and nothing else: most calls change no
// list but their class L's.

constexpr int kDftKept = 7;  // lists 0, 1, 2, 3, 5, 6, 8
constexpr int kDftOwn = 24;  // entries a mark holds in its record

// A mark reserves, when it is opened, room for every kept list as long as
// it is then (with its 0): the lists' total length is kept with the lists,
// so opening a mark reads one figure. A copy taken under the mark is never
// longer than its list was at the mark (the list is unchanged until its
// first change under the mark, and a later mark's copy handed down is the
// list as this mark found it), so the copies taken one after the other
// never need more than that room. Each copy takes its place in the room
// when it is taken. The room is the mark's own entries when they suffice,
// else `lent`: a block of the default zone the mark takes for the time it
// is open.
struct DftMark {
  DftMark* prev = nullptr;
  DftMark* next = nullptr;
  uint8_t copied = 0;  // bit j: the copy of kept list j is taken
  uint8_t linked = 0;  // 1 open, 2 pending (taken, not opened yet)
  int8_t front_j = -1;          // the kept list whose front entry alone changed
  uint16_t front = 0;           // that entry as the mark found it
  uint16_t room = 0;            // entries of buf
  uint16_t used = 0;            // entries of buf taken by the copies
  uint16_t at[kDftKept] = {};   // where the copy of list j starts in buf
  uint16_t len[kDftKept] = {};  // entries of that copy, its 0 not counted
  uint16_t* buf = nullptr;      // own, lent, or the block of the default zone
  uint16_t* lent = nullptr;     // freed when the mark closes
  uint16_t own[kDftOwn] = {};
};


// A call level's mark: the default lists' and the generations' (var_class.h
// SymMark) taken and given back as one. Pending, both parts, while it is
// linked from g_sym_pend: a change that either part must tell apart opens
// every pending mark, both parts, oldest first. So a level that changed
// nothing but its list's front gives its mark back in one step.
struct CallMark : SymMark {
  DftMark dft;
};

// Takes the mark after the open ones (a lists' part still open is first
// dropped). Returns 0, or error 31 when the room for its copies cannot be
// had (the mark is then not taken; a kept `lent` is left as it was).
inline int call_mark_save(CallMark* m);
// Puts back the lists as they were when the mark was taken and closes it
// (nothing for a lists' part not open), then gives the generations' mark
// back (sym_restore).
inline void call_mark_restore(CallMark* m);
// Closes the lists' part without putting anything back (nothing for a mark
// that is not open).
void dft_drop(DftMark* m);

// The lists' state, read and written by the short ways inline below and
// otherwise by var_ref_lists.cpp alone (its NOTES).
// Entries of each list before its 0, kept with every change, and their
// sum over the kept lists, so that a call level's mark reserves its room
// by reading one figure.
inline uint16_t g_dft_lists[kKindCount][kDftMax + 1];
inline uint16_t g_dft_len[kKindCount];
inline int g_dft_kept_len = 0;
// Each list's count of changes behind its front entry, and the list and
// count at which top_dftl last left an entry in front of a list with no
// later copy: while the count stays, putting that entry in front again
// changes nothing and needs no look at the rest of the list (a front
// replaced or given back leaves the rest as it was, and is not counted).
inline uint32_t g_dft_changes[kKindCount];
inline uint32_t g_dft_sole_at[kKindCount];
inline uint16_t g_dft_sole[kKindCount];
inline DftMark* g_dft_last = nullptr;  // the last open mark
// The index of a kind's list among the kept lists, -1 for list 4, and the
// kind of each kept list.
constexpr int8_t kDftKeptOf[kKindCount] = {0, 1, 2, 3, -1, 4, 5, 5, 6};
constexpr int kDftKeptKind[kDftKept] = {0, 1, 2, 3, 5, 6, 8};

// The general ways of the routines below (var_ref_lists.cpp).
int top_dftl_far(int kind, int inst);
int fr_dftl_far(int kind, int inst);
int cur_dft_far(int kind);
int call_mark_save_far(CallMark* m);
void call_mark_restore_far(CallMark* m);

inline int top_dftl(int kind, int inst) {
  if (kind >= 0 && kind < kKindCount && inst >= 1 && inst <= 65535) {
    int k = kind == kKindG ? kKindF : kind;
    const uint16_t* f = g_dft_lists[k];
    if (f[0] == inst) {  // already in front (each call's case)
      bool sole = g_dft_sole[k] == inst && g_dft_sole_at[k] == g_dft_changes[k];
      if (!sole) {
        int n = g_dft_len[k];
        int r = 1;
        while (r < n && f[r] != inst) ++r;
        sole = r >= n;
        if (sole) {  // noted for the next time
          g_dft_sole[k] = static_cast<uint16_t>(inst);
          g_dft_sole_at[k] = g_dft_changes[k];
        }
      }
      if (sole) {  // no later copy: nothing changes
        symgen_lst(kind);
        return 0;
      }
    }
  }
  return top_dftl_far(kind, inst);
}

inline int fr_dftl(int kind, int inst) {
  if (kind >= 0 && kind < kKindCount && inst >= 1 && inst <= 65535) {
    int k = kind == kKindG ? kKindF : kind;
    uint16_t* f = g_dft_lists[k];
    // (The last mark: a pending one, always the last, copies nothing
    // before it opens.)
    const bool pending = g_sym_pend != nullptr;
    DftMark* m = pending ? &static_cast<CallMark*>(g_sym_pend)->dft : g_dft_last;
    int j = kDftKeptOf[kind];
    if (f[0] != 0 && j >= 0 && m != nullptr && (pending || (m->copied & (1u << j)) == 0) &&
        (m->front_j < 0 || m->front_j == j)) {
      if (m->front_j < 0) {  // the first change under the mark (each call's case)
        m->front_j = static_cast<int8_t>(j);
        m->front = f[0];
      }
      f[0] = static_cast<uint16_t>(inst);
      return 0;
    }
  }
  return fr_dftl_far(kind, inst);
}

// top_dftl(0, kKindEntryL) after a call level's fr_dftl of its class L,
// the new generation both changes need left to the caller (*due, taken by
// gen_due) when the entry-L kind stands alone in front of list 0 already
// (each call's case): nothing else changes. The caller takes it before
// anything resolves a reference, or sets a generation of its own that
// stands for the change (a call bound again as its last call, replayed);
// a call whose binding fails leaves it to its level's mark, which puts
// the lists and the caller's generation back before anything resolves.
[[gnu::always_inline]] inline int entry_l_front(bool* due) {
  if (g_dft_lists[0][0] == kKindEntryL && g_dft_sole[0] == kKindEntryL &&
      g_dft_sole_at[0] == g_dft_changes[0]) {
    *due = true;
    return 0;
  }
  return top_dftl(0, kKindEntryL);
}
[[gnu::always_inline]] inline void gen_due(bool* due) {
  if (*due) symgen_lst(0);
  *due = false;
}

// lcl_take of h's class under a pending mark (which keeps list L's front
// as it was taken), fr_dftl of it to the front of list L and entry_l_front, in
// one step, when each would take its short way: h holds its class idle
// with its owner's last binding (*kept 1), the entry-L kind stands alone
// in front of list 0 (`known`: the caller knows the lists to be as when
// that held, by the generation it found then). The new generation is left
// to the caller (as entry_l_front leaves it). Returns the class, or 0 with
// nothing done.
[[gnu::always_inline]] inline int lcl_take_front(LclHeld* h, bool known) {
  uint16_t* f = g_dft_lists[kKindL];
  if (h->busy || !h->vars || g_sym_pend == nullptr ||
      (!known && (f[0] == 0 || g_dft_lists[0][0] != kKindEntryL || g_dft_sole[0] != kKindEntryL ||
                  g_dft_sole_at[0] != g_dft_changes[0])))
    return 0;
  const int zi = lcl_in_entry(h, h->cls);
  if (zi == 0) return 0;
  tmg_keep_at(zi);
  h->busy = true;
  h->took = h->c->changed;
  h->c->birth = ++g_sym_clock;
  f[0] = static_cast<uint16_t>(h->cls);  // (the pending mark keeps the front it found)
  return h->cls;
}

inline int cur_dft(int kind) {
  if (kind >= 0 && kind < kKindCount) {
    int first = g_dft_lists[kind == kKindG ? kKindF : kind][0];
    if (first != 0) return first;
  }
  return cur_dft_far(kind);
}

inline int call_mark_save(CallMark* m) {
  DftMark& d = m->dft;
  if (d.linked == 0 && g_dft_kept_len + kDftKept <= kDftOwn) {
    // Opened at the first change (most calls make none but their front):
    // its copies start then (link_open). It keeps list L's front as it
    // finds it, so that the level's own change, its class L put there,
    // asks nothing of the mark.
    d.front_j = kDftKeptOf[kKindL];
    d.front = g_dft_lists[kKindL][0];
    d.linked = 2;  // (its `next` is set when it opens)
    sym_take(m);
    return 0;
  }
  return call_mark_save_far(m);
}

inline void call_mark_restore(CallMark* m) {
  if (m == g_sym_pend) {  // nothing changed under it but list L's front
    g_dft_lists[kKindL][0] = m->dft.front;
    m->dft.linked = 0;
    g_sym_pend = m->prev;
    g_guard.gen = m->gen;
    return;
  }
  call_mark_restore_far(m);
}

// ---- instances (var_ref_lists.cpp) ----

// The instance named `name` of kind `kind` (0: any kind, through list 0)
// when kind `want` (0: none) is wanted: 0 when not found or the two kinds
// differ; a negative error from a resolver or from cur_dft (empty name:
// the current default of the kind). Without a wanted kind the result goes
// through the kind's hook (a class number); with one it is the raw
// instance.
int fnd_inst(int kind, const char* name, int want);
// fnd_inst, then the wanted kind's hook (when it has one) on a positive
// result: a class number either way.
int gt_inst(int kind, const char* name, int want);

// ---- display names (var_ref_names.cpp) ----
// Each returns a static buffer that the next call of any of them overwrites.

// "[" letter ":" name "]", "[" letter "]" or "[" name "]" (name cut to 255
// characters).
const char* fmt_clnm(int kind, const char* name);
// "[L:NAME]" for a class of a kind above 0, "[NAME]" for kind 0, "" for an
// invalid class or a class without name.
const char* dsp_class(int cls);
// The display name of a class reference given by its two words.
const char* nm_clref(const CodeUnit* u, int first, int second);

// ---- decoding references (var_ref_names.cpp) ----

// Decodes class reference `clref` (0: none) of the unit: returns its kind
// (0 for a named class or for none) and *name (may be null) the class name
// (a pointer into the identifier pool, "" when none). Error 7 (no name) for
// a number or an offset outside the pools; 7 named by the display name for
// a class name followed by a second name.
int inf_clref(const CodeUnit* u, int clref, const char** name);

// The class number of class reference `clref` for the wanted kind
// (gt_inst); error 7 named by the display name when there is none.
int res_clref(const CodeUnit* u, int clref, int want);

// Decodes a reference. `clarg` 0: `ref` is a VarRef number; `clarg` > 0:
// `ref` is a system variable's number and clarg - 1 its class reference.
// Writes the kind, the class name and the variable name (pointers into the
// pools; for a system variable the 3-byte token {2, number, 0} copied into
// `token` (4 bytes) when it is given, else its keyword text). Returns the
// kind, or error 7 as inf_clref, or 26 "var_inf" for a VarRef number
// outside the pool.
int inf_vref(const CodeUnit* u, int clarg, int ref, int* kind, const char** cname,
             const char** vname, char* token);

// ---- resolving references (var_ref_find.cpp) ----

// Finds the variable of a reference: 1 with *out, 0 when an unqualified
// name is held by no class (no error), or an error: 6 (the variable's name)
// for a qualified name not found, 7 (display name) for a class that cannot
// be resolved. A VarRef's result is cached with the generation.
int fnd_vref(CodeUnit* u, int clarg, int ref, VarDesc** out);

// fnd_vref; an unqualified name not found is declared in the current
// declaration class when `type` is not 0 (302 and 303 as decimal, 305,
// 307, 378 and 381 as UCS-2 text of size code 255; another type is error 10
// named by the name); with type 0 it is error 6 named by the name.
// Returns 0 with *out set, or an error.
int res_vref(CodeUnit* u, int clarg, int ref, VarDesc** out, int type);

// The variable that VarRef `ref` of the unit resolved in the current
// generation, or null when it has not (then fnd_vref decides). The short
// way of every variable access.
inline VarDesc* vref_hit(const CodeUnit* u, int ref) {
  if (u->cid.buf == nullptr || ref < 1 || ref > u->cid.count) return nullptr;
  const VarRef* r = reinterpret_cast<const VarRef*>(u->cid.buf) + ref;
  return r->desc != nullptr && r->gen == symgen() ? r->desc : nullptr;
}

// The variable of expression node `node` when it names a whole variable
// (no index) that its VarRef resolved in the current generation, else null.
inline VarDesc* vnode_hit(const CodeUnit* u, int node) {
  if (u->exp.buf == nullptr || node < 1 || node > u->exp.count) return nullptr;
  const ExprNode* n = gtep(u, node);
  return n->code == ND_VAR && n->first == 0 ? vref_hit(u, n->oper) : nullptr;
}

// The declaration of one element of storage type `type` and size code
// `sizecode` named by VarRef `ref` of unit u (a name of no class) in class
// cls, made by putting back the first descriptor lcl_undo kept there when
// it is that variable's at the end of the data in use and the name is not
// declared: its field cleared, a new stamp, and the generation its last
// declaration gave when made from the generation of now (VarDesc::made),
// else a new one. Returns 1 when done, 0 when dcl_var must decide.
int lcl_redo(int cls, const CodeUnit* u, int ref, int type, int sizecode);

// Records error `err` named by the reference's variable name (a system
// variable by its keyword). Returns -err.
int err_vref(const CodeUnit* u, int clarg, int ref, int err);

// ---- expression side (var_ref_eval.cpp) ----

// Decodes a variable node (309) or system-variable node (310) and
// evaluates its indexes (at most 4) into idx. Returns the index count, or
// 26 "var_inf" for another node, 50 (the variable's name) for an index
// outside -32768..32767, 55 (the name) for a fifth index, the evaluation's
// error.
int ev_vref(CodeUnit* u, int node, int* clarg, int* ref, int16_t idx[kVarMaxDims]);

// ev_vref, then res_vref of the reference with `type` into *d. Returns the
// index count, or the first error.
int ev_vdesc(CodeUnit* u, int node, int type, VarDesc** d, int16_t idx[kVarMaxDims]);

// Fills an argument record with the descriptor and the index ranges of a
// reference node (indexes, then upper bounds from the second-argument
// chain). Returns the index count, or an error (55 more than 4 bounds).
// The descriptor is the variable the argument reaches (vref_final).
int rg_vref(CodeUnit* u, int node, ArgRec* a);

// The reference records of `args` (ended by a record of mode 0) after an
// evaluation made while they were filled declared or deleted a variable,
// which moves the descriptors of its class (or their block): each one's
// variable found again by name in the class its reference found it in
// (ArgRec::cls), followed as rg_vref follows it, its range kept (no index
// evaluated again, no name resolved again). Returns 0, or error 6 named by
// the variable when that class no longer holds it, set_rng's when the range
// no longer lies in it.
int rg_again(ArgRec* args);

// Sets the range of an argument record: for each of the n given indexes
// first[i] and count[i] (checked against the dimension), the dimensions
// without index taking their whole extent. Returns the dimension count, or
// 55 (more indexes than dimensions), 50 (negative count), 8 (range out of
// bounds), 26 (broken dimension chain), all named by the variable.
int set_rng(VarDesc* d, const int32_t* first, const int32_t* count, int n, ArgRec* a);

// Binds an argument node's index ranges to a parameter's declared
// dimension sizes (`sizes`, kVarMaxDims entries, 0 = none): first index
// and count of each bound dimension, and in pos[k] the index position of
// the argument that dimension k takes (-1 when none). Returns the number
// of dimensions bound, or 26, 8, 55 (through err_vref).
int bind_dims(CodeUnit* u, int node, const int32_t* sizes, int32_t* first, int32_t* count,
              int32_t* pos);

// Evaluator of nodes 309 and 310 (the node table's signature): evaluates
// the indexes, resolves the variable (error 6 for an unknown name) and
// loads the element into v.
int ld_vref(TypedValue* v, CodeUnit* u, const ExprNode* n);

// Evaluates node `node` as a destination, for the built-ins evalue and
// parse. A variable reference with index ranges ("A(1..5)") gives 1, its
// descriptor and the storage positions (from 0, row-major) of its first
// and last elements; any other node is evaluated (calchk) into `value` and
// gives 0. Errors of the evaluation and of the resolution (6 unknown).
int ev_dest(CodeUnit* u, int node, VarDesc** d, int32_t* first, int32_t* last,
            TypedValue* value);

// Joins the texts of the elements at storage positions first..last of a
// variable (numbers and dates by their text form) into *out, a new WString
// made in `zone` (0: a zone of its own). Returns 0, or 8 (the name) for
// positions outside the variable, the loads' and the memory errors (*out
// is then null and nothing stays allocated).
int cat_elts(VarDesc* d, int32_t first, int32_t last, WString** out, ZoneHandle zone);

// ---- built-ins (var_ref_builtin.cpp) ----

// The language's type number of a storage type and size code (what the
// built-in `type` answers): 0 -> -1, 300 -> 1, 301 -> 2, 302 -> 4, 303 ->
// 7, 304 -> 5, 305 -> 6, 306, 370, 378 -> 10 + size code, 307 -> 3, 308 ->
// 9, 380 -> 522, 381 -> 523; error 26 "type_f" for another type.
int type_f(int type, int sizecode);

// Evaluators of the built-ins (node table signature; every evaluator's name
// ends in _f, so the evaluator of `type` shares its name with the helper
// above):
//   type_f  `type`(variable): the variable's type number, 8 for a screen
//            field, -1 when it cannot be resolved (error state cleared);
//            error 50 "type" when the argument is no variable.
//   dim_f   `dim`(variable [, d]): givedim(d) (d = 1 by default), -1 when
//            unresolved; error 50 "dim" for an argument that is no
//            variable or a dimension the variable does not have.
//   clafn_f  `clanam`(class): its display name; `clalev`(class): 1 when it
//            is valid. The class is a class reference or a class number
//            (0 or less: error 50 named by the keyword); an unknown class
//            gives "" and 0.
//   clafn2_f `clanbs`(class, p): inf_class(p); `clasiz`(class, p):
//            inf_class(p + 4); `clavar`(class, i): the i-th variable's name;
//            a negative p or i: error 50 named by the keyword.
int type_f(TypedValue* v, CodeUnit* u, const ExprNode* n);
int dim_f(TypedValue* v, CodeUnit* u, const ExprNode* n);
int clafn_f(TypedValue* v, CodeUnit* u, const ExprNode* n);
int clafn2_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

// ---- by-reference aliases (var_ref_alias.cpp) ----

// The targets found last, by alias descriptor. An entry is only a guess:
// it is used when the descriptor it names is still one of the target
// class's descriptors and carries the target's name, which is what a
// search by name would find.
struct TargetSeen {
  const VarDesc* alias;
  VarDesc* target;
};
constexpr size_t kTargetsSeen = 16;
inline TargetSeen g_alias_seen[kTargetsSeen];

inline TargetSeen& seen_slot(const VarDesc* d) {
  return g_alias_seen[(reinterpret_cast<uintptr_t>(d) / sizeof(VarDesc)) % kTargetsSeen];
}

// Declares in class `cls` a variable `name` served by `acc` (io_param, or
// a read-only form of it) whose alias entry is a copy of `target` with the
// argument record's range as its dimensions. The variable's own dimensions
// are `sizes` / `lowers` (ndims 0..4, lowers may be null). The types must
// be equal or both texts (306, 370, 378, 381 against 370, 378, 381) and the
// size codes equal, else error 10 (the name); 61 (the name) for an
// existing name; 34 "[class]" when a class that is not extensible has no
// alias room; 7, 8, 31 as dcl_var. Returns 0.
int add_vref(VarDesc* target, int cls, const char* name, int type, int sizecode,
             const int32_t* sizes, const int16_t* lowers, int ndims, VarAccessor acc,
             const ArgRec* a);

// Binds again an alias that add_vref declared (for an earlier call whose
// class was kept, var_class.h end_lclk) to `target` and the argument
// record's range, served by `acc`: what add_vref(target, d's class, d's
// name, type, sizecode, ...) would have made of the same declaration (the
// caller checked d with desc_fits), without declaring it again. Only for a
// target of one dimension. Returns 0, or 1 when the entry held another
// element of the same variable (one element each, the same accessor):
// only its index moved, and no generation was taken. Error 10 (d's name)
// when `type` and `sizecode` do not suit the target as for add_vref; 26
// "set_vref" when d has no alias entry or the target has several
// dimensions.
int set_vref(VarDesc* d, VarDesc* target, int type, int sizecode, VarAccessor acc,
             const ArgRec* a);

// Whether alias entry range a is what binding target b with the range
// (lower, dim) makes of it (set_vref): the same target, the same range.
inline bool alias_same(const VarDesc& a, const VarDesc& b, int16_t lower, uint16_t dim) {
  return a.acc == b.acc && a.addr == b.addr && a.offset == b.offset && a.cls == b.cls &&
         a.type == b.type && a.dim == dim && a.lower == lower && a.alias == b.alias &&
         a.sizecode == b.sizecode && a.ndims == b.ndims && a.flags == b.flags &&
         vname_same(a.name, b.name);
}

// set_vref for an alias whose entry already holds `target` with the
// argument's range, its first index `index` (an alias of one element: of
// the same variable, at this index or another), in class `c` (d's, live),
// served by the accessor it has: what set_vref would leave (the entry's
// look kept when it was made for this target, else the target remembered
// for find_target; an alias of one element, whose look keeps nothing,
// `seen` 0, takes the index) without copying and comparing the
// target again. The caller compared the entry. No change stamp or
// generation of its own: it serves a kept class L taken again (the call's
// default lists take a new generation before its run, unless the one its
// replay gives stands for it, and an entry bound to another target
// forgets its look).
// (Inline: each by-reference parameter of a kept call binds so.)
[[gnu::always_inline]] inline void vref_again(VarDesc* d, VarClass* c, const VarDesc* target, int16_t index) {
  AliasEntry& e = c->aliases[d->alias];
  if (e.seen != 0 && e.target == target) return;  // (an access takes the look's field first)
  e.target = nullptr;
  e.field = nullptr;
  e.seen = 0;
  e.gen = 0;
  e.field_cls = 0;
  seen_slot(d) = TargetSeen{d, const_cast<VarDesc*>(target)};
  e.range.lower = index;
  wire_put32(e.at, index);
}

// The variable an argument naming `d` reaches: for an alias served by
// io_param whose indexes are its target's own (one dimension, the
// alias's bounds those of its range, the target's type and length), the
// target, itself followed so; `d` for anything else (a Const alias, a
// part of a variable, a target missing or changed). The same indexes
// name the same elements in both.
VarDesc* vref_final(VarDesc* d);

// The accessor of a by-reference alias: finds the target again by class
// and name (6 when gone; 70 named by the alias's name when its type, size
// code or dimension count changed), translates the alias's indexes into
// the range and loads, stores or clears the target element; clearing the
// whole alias clears each element of the range. 26 "io_param" for a
// variable without alias entry; 55 (alias name) for more indexes than the
// range has free dimensions.
int io_param(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work);

}  // namespace tmr
