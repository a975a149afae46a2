// var_ref_lists.cpp - the default lists, the kind resolvers and hooks, the
// current declaration class, and the lookup of class instances.
//
// NOTES
// - Kind 7 (G) reads and writes the list of kind 6 (F): a G class is
//   reached through the open table, by its own hook.
// - Every list keeps a terminating 0 after its last entry.
// - Every change of a list goes through `writable`, which copies a kept
//   list into the last open mark the first time it changes under it.
// - A mark closed in order (the last one) needs only its own copies put
//   back; one closed out of order also hands its copies to the mark
//   before it, which had counted on finding them there.
#include <bit>
#include <cstdio>
#include <cstring>

#include "core/mem/mem.h"
#include "lang/vars/var_class.h"
#include "lang/vars/var_class_internal.h"
#include "lang/vars/var_ref.h"

namespace tmr {
namespace {

uint16_t (&g_lists)[kKindCount][kDftMax + 1] = g_dft_lists;
uint16_t (&g_len)[kKindCount] = g_dft_len;
int& g_kept_len = g_dft_kept_len;
uint32_t (&g_lchanges)[kKindCount] = g_dft_changes;
KindResolver g_resolvers[kKindCount];
KindHook g_hooks[kKindCount];
VarAccessor g_fld_acc = nullptr;
DftMark*& g_last = g_dft_last;

constexpr const int8_t (&kKeptOf)[kKindCount] = kDftKeptOf;
constexpr const int (&kKeptKind)[kDftKept] = kDftKeptKind;

// The list of a kind, or null for a kind outside 0..8.
uint16_t* list_of(int kind) {
  if (kind < 0 || kind >= kKindCount) return nullptr;
  return g_lists[kind == kKindG ? kKindF : kind];
}

// Sets the length kept for the list of a valid kind (and the kept lists'
// sum).
void set_len(int kind, int n) {
  int k = kind == kKindG ? kKindF : kind;
  if (kKeptOf[k] >= 0) g_kept_len += n - g_len[k];
  g_len[k] = static_cast<uint16_t>(n);
}

// Copies n entries (a call's lists hold a few: no library call for them).
inline void copy_entries(uint16_t* dst, const uint16_t* src, int n) {
  if (n > 8) {
    std::memcpy(dst, src, static_cast<size_t>(n) * sizeof(uint16_t));
    return;
  }
  for (int i = 0; i < n; ++i) dst[i] = src[i];
}

// The copy of kept list j in mark m.
uint16_t* copy_of(DftMark* m, int j) { return m->buf + m->at[j]; }

// Takes the copy of kept list j in m, which has none, from src of n
// entries before its 0: in the next free entries of the mark's room (never
// past it: a list longer than it was when the mark was opened would be
// cut, and one finding no room at all left unkept).
void copy_into(DftMark* m, int j, const uint16_t* src, int n) {
  int at = m->used;
  if (at + n + 1 > m->room) {
    n = m->room - at - 1;
    if (n < 0) return;
  }
  uint16_t* dst = m->buf + at;
  copy_entries(dst, src, n);
  dst[n] = 0;
  m->at[j] = static_cast<uint16_t>(at);
  m->len[j] = static_cast<uint16_t>(n);
  m->used = static_cast<uint16_t>(at + n + 1);
  m->copied = static_cast<uint8_t>(m->copied | (1u << j));
}

// The list whose front alone changed under the mark turned into a copy:
// the list as it stands with the entry the mark found in front.
void settle(DftMark* m) {
  if (m == nullptr || m->front_j < 0) return;
  int j = m->front_j;
  m->front_j = -1;
  copy_into(m, j, g_lists[kKeptKind[j]], g_len[kKeptKind[j]]);
  if ((m->copied & (1u << j)) != 0 && m->len[j] > 0) m->buf[m->at[j]] = m->front;
}

// Kept list j copied into the last open mark unless it holds it already.
void keep_aside(int j) {
  DftMark* m = g_last;
  if (m == nullptr || (m->copied & (1u << j)) != 0) return;
  if (m->front_j == j) {
    settle(m);
    return;
  }
  copy_into(m, j, g_lists[kKeptKind[j]], g_len[kKeptKind[j]]);
}

// Puts the copy of kept list j in m back as the list.
void put_back(const DftMark* m, int j) {
  int n = m->len[j];
  int k = kKeptKind[j];
  copy_entries(g_lists[k], m->buf + m->at[j], n + 1);
  ++g_lchanges[k];
  g_kept_len += n - g_len[k];
  g_len[k] = static_cast<uint16_t>(n);
}

// The list of a valid kind (0..8), about to change.
uint16_t* writable(int kind) {
  sym_open();  // (the pending marks, both parts)
  int j = kKeptOf[kind];
  if (j >= 0) keep_aside(j);
  int k = kind == kKindG ? kKindF : kind;
  ++g_lchanges[k];
  return g_lists[k];
}

// A closing mark gives back its room: lent.
void release_room(DftMark* m) {
  if (m->lent != nullptr) {
    tmg_dmemfree(m->lent);
    m->lent = nullptr;
  }
  m->buf = nullptr;
}

// Takes the mark out of the chain.
void unlink_mark(DftMark* m) {
  if (m->prev != nullptr) m->prev->next = m->next;
  if (m->next != nullptr) m->next->prev = m->prev;
  if (g_last == m) g_last = m->prev;
  m->prev = m->next = nullptr;
  m->linked = 0;
  release_room(m);
}

// The mark before m gets m's copies of the lists it has none of.
void hand_down(DftMark* m) {
  DftMark* p = m->prev;
  if (p == nullptr) return;
  for (int j = 0; j < kDftKept; ++j) {
    unsigned bit = 1u << j;
    if ((m->copied & bit) == 0 || (p->copied & bit) != 0) continue;
    copy_into(p, j, copy_of(m, j), m->len[j]);
  }
}

// Opens m after the open marks in the room it has (`buf` set), keeping
// the front entry it found (front_j, front) when it has one.
void link_open(DftMark* m, int room) {
  m->room = static_cast<uint16_t>(room);
  m->used = 0;
  if (g_last != nullptr && g_last->front_j >= 0) settle(g_last);  // only the last mark keeps a front alone
  m->copied = 0;
  m->linked = 1;
  m->next = nullptr;
  m->prev = g_last;
  if (g_last != nullptr) g_last->next = m;
  g_last = m;
}

// The list, or error 26 named by the routine for a bad kind or instance.
uint16_t* checked(int kind, int inst, const char* routine) {
  if (kind < 0 || kind >= kKindCount || inst < 1 || inst > 65535) {
    seterr(E_INVALID, routine);
    return nullptr;
  }
  return writable(kind);
}

// Drops every entry equal to `inst`. Returns the new length.
int remove_all(uint16_t* l, int inst) {
  int w = 0;
  for (int r = 0; r < kDftMax && l[r] != 0; ++r)
    if (l[r] != inst) l[w++] = l[r];
  l[w] = 0;
  return w;
}

// Step 4 of the lookup: an unqualified class name, through list 0. Sets
// *kind to the kind whose resolver answered (0 for a class entry).
int search_order(const char* name, int* kind) {
  const uint16_t* l = g_lists[0];
  for (int i = 0; i < kDftMax && l[i] != 0; ++i) {
    int e = l[i];
    if (e <= kClassCount) {
      if (cls_exists(e) && vname_cmp(cls_name(e), name) == 0) {
        *kind = 0;
        return e;
      }
      continue;
    }
    int k = 1023 - e;
    if (k < 1 || k >= kKindCount || g_resolvers[k] == nullptr) continue;
    int r = g_resolvers[k](name);
    if (r > 0) {
      *kind = k;
      return r;
    }
    if (r < 0) raz_err();
  }
  return 0;
}

}  // namespace

char kind_letter(int kind) {
  static const char kLetters[kKindCount] = {0, 'V', 'S', 'C', 0, 'M', 'F', 'G', 'L'};
  return kind >= 0 && kind < kKindCount ? kLetters[kind] : 0;
}

int set_kres(int kind, KindResolver resolver, KindHook hook) {
  if (kind < 1 || kind >= kKindCount) return seterr(E_INVALID, "set_kres");
  g_resolvers[kind] = resolver;
  g_hooks[kind] = hook;
  return kind;
}

int hook_inst(int kind, int inst) {
  if (inst <= 0 || kind < 1 || kind >= kKindCount || g_hooks[kind] == nullptr) return inst;
  return g_hooks[kind](inst);
}

VarAccessor fld_acc() { return g_fld_acc; }
void set_fld_acc(VarAccessor acc) { g_fld_acc = acc; }

// ---- lists ----

int gt_dftl(int kind, uint16_t* out, int n) {
  const uint16_t* l = list_of(kind);
  if (l == nullptr) return seterr(E_INVALID, "gt_dftl");
  int i = 0;
  for (; i < n && i < kDftMax && l[i] != 0; ++i) out[i] = l[i];
  if (i < n) out[i] = 0;
  return i;
}

int st_dftl(int kind, const uint16_t* list) {
  if (kind < 0 || kind >= kKindCount) return seterr(E_INVALID, "st_dftl");
  uint16_t* l = writable(kind);
  int n = 0;
  for (; list != nullptr && n < kDftMax && list[n] != 0; ++n) l[n] = list[n];
  l[n] = 0;
  set_len(kind, n);
  return 0;
}

// top_dftl past its short way (var_ref.h).
int top_dftl_far(int kind, int inst) {
  uint16_t* l = checked(kind, inst, "top_dftl");
  if (l == nullptr) return -E_INVALID;
  if (l[0] == inst) {  // already in front: later copies go
    int w = 1;
    for (int r = 1; r < kDftMax && l[r] != 0; ++r)
      if (l[r] != inst) l[w++] = l[r];
    l[w] = 0;
    set_len(kind, w);
    symgen_lst(kind);
    return 0;
  }
  int len = remove_all(l, inst);
  if (len == kDftMax) --len;
  for (int i = len; i > 0; --i) l[i] = l[i - 1];
  l[0] = static_cast<uint16_t>(inst);
  l[len + 1] = 0;
  set_len(kind, len + 1);
  symgen_lst(kind);
  return 0;
}

int rmv_dftl(int kind, int inst) {
  uint16_t* l = checked(kind, inst, "rmv_dftl");
  if (l == nullptr) return -E_INVALID;
  set_len(kind, remove_all(l, inst));
  symgen_lst(kind);
  return 0;
}

int rpl_dftl(int kind, int old, int nw) {
  uint16_t* l = checked(kind, old, "rpl_dftl");
  if (l == nullptr) return -E_INVALID;
  if (nw < 0 || nw > 65535) return seterr(E_INVALID, "rpl_dftl");
  if (nw == 0) {
    set_len(kind, remove_all(l, old));
  } else {
    for (int i = 0; i < kDftMax && l[i] != 0; ++i)
      if (l[i] == old) l[i] = static_cast<uint16_t>(nw);
  }
  symgen_lst(kind);
  return 0;
}

// fr_dftl past its short way (var_ref.h).
int fr_dftl_far(int kind, int inst) {
  uint16_t* l = checked(kind, inst, "fr_dftl");
  if (l == nullptr) return -E_INVALID;
  if (l[0] == inst) return 0;
  if (l[0] == 0) {
    l[1] = 0;
    set_len(kind, 1);
  }
  l[0] = static_cast<uint16_t>(inst);
  return 0;
}

// ---- lists kept by a call level ----

int call_mark_save_far(CallMark* cm) {
  DftMark* m = &cm->dft;
  if (m->linked != 0) dft_drop(m);
  int room = g_kept_len + kDftKept;
  if (room <= kDftOwn) return call_mark_save(cm);
  sym_open();
  // (A mark not open holds no room: release_room.)
  void* p = tmg_dmalloc(sizeof(uint16_t) * static_cast<size_t>(room));
  if (p == nullptr) {
    int e = err_last();
    return e > 0 ? -e : seterr(E_NOMEM, "dft_save");
  }
  m->lent = static_cast<uint16_t*>(p);
  m->buf = m->lent;
  m->front_j = -1;
  link_open(m, room);
  // Its generations' part opened at once too: a pending mark is pending
  // in both.
  sym_take(cm);
  sym_open_far();
  return 0;
}

// Opens the lists' part of the pending marks, oldest first, as if each had
// been opened when it was taken: since the oldest was taken no list
// changed but by their own fronts (each kept in its mark), so the lists'
// lengths, and the room each reserves in its own entries, are what they
// were then. (Called by sym_open_far, which opens their generations' part
// next.)
void dft_open_pending() {
  DftMark* first = nullptr;  // the chain turned to run oldest first
  for (SymMark* s = g_sym_pend; s != nullptr; s = s->prev) {
    DftMark* m = &static_cast<CallMark*>(s)->dft;
    if (m->linked != 2) continue;  // (opened at its taking: long lists)
    m->next = first;
    first = m;
  }
  int room = g_kept_len + kDftKept;
  for (DftMark* m = first; m != nullptr;) {
    DftMark* n = m->next;
    m->buf = m->own;
    link_open(m, room);
    m = n;
  }
}

namespace {

// Puts back the lists as they were when the mark was taken and closes it
// (nothing for a mark that is not open).
void dft_restore_far(DftMark* m) {
  if (m->linked == 0) return;
  sym_open();
  if (m == g_last) {  // closed in order: its copies are the whole answer
    for (unsigned b = m->copied; b != 0; b &= b - 1) put_back(m, std::countr_zero(b));
    if (m->front_j >= 0) g_lists[kKeptKind[m->front_j]][0] = m->front;
    g_last = m->prev;
    if (g_last != nullptr) g_last->next = nullptr;
    m->prev = nullptr;
    m->linked = 0;
    release_room(m);
    return;
  }
  settle(g_last);  // a front kept alone is a copy for the marks before
  for (int j = 0; j < kDftKept; ++j) {
    DftMark* from = m;
    while (from != nullptr && (from->copied & (1u << j)) == 0) from = from->next;
    if (from == nullptr) continue;  // unchanged since the mark
    keep_aside(j);                  // the last mark still needs the list as it is
    put_back(from, j);
  }
  hand_down(m);
  unlink_mark(m);
}

}  // namespace

// call_mark_restore past a pending mark on top.
void call_mark_restore_far(CallMark* m) {
  dft_restore_far(&m->dft);
  sym_restore(m);
}

void dft_drop(DftMark* m) {
  if (m->linked == 0) return;
  sym_open();
  settle(g_last);
  hand_down(m);
  unlink_mark(m);
}

int dft_first(int kind) {
  const uint16_t* l = list_of(kind);
  return l != nullptr ? l[0] : 0;
}

int cur_dft_far(int kind) {
  const uint16_t* l = list_of(kind);
  if (l == nullptr || l[0] == 0) {
    char name[4] = {'[', kind_letter(kind), ']', 0};
    if (name[1] == 0) {
      name[1] = ']';
      name[2] = 0;
    }
    return seterr(E_NOCLASS, name);
  }
  return l[0];
}

// ---- instances ----

int fnd_inst(int kind, const char* name, int want) {
  if (kind != 0 && want != 0 && kind != want) return 0;
  if (kind == 0) kind = want;
  if (kind < 0 || kind >= kKindCount) return 0;
  int r;
  if (name == nullptr || name[0] == 0) {
    r = cur_dft(kind);
    if (r < 0) return r;
  } else if (kind != 0) {
    r = g_resolvers[kind] != nullptr ? g_resolvers[kind](name) : 0;
  } else {
    r = search_order(name, &kind);
  }
  if (want != 0 || r <= 0) return r;
  return hook_inst(kind, r);
}

int gt_inst(int kind, const char* name, int want) {
  int r = fnd_inst(kind, name, want);
  if (r <= 0 || want == 0) return r;
  return hook_inst(want, r);
}

}  // namespace tmr
