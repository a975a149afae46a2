// var_ref_lists.cpp - the default lists, the kind resolvers and hooks, the
// current declaration class, and the lookup of class instances.
//
// NOTES
// - Kind 7 (G) reads and writes the list of kind 6 (F): a G class is
//   reached through the open table, by its own hook.
// - Every list keeps a terminating 0 after its last entry.
#include <cstdio>

#include "core/mem/mem.h"
#include "lang/vars/var_class.h"
#include "lang/vars/var_class_internal.h"
#include "lang/vars/var_ref.h"

namespace tmr {
namespace {

uint16_t g_lists[kKindCount][kDftMax + 1];
KindResolver g_resolvers[kKindCount];
KindHook g_hooks[kKindCount];
int g_dcl_class = 0;
VarAccessor g_fld_acc = nullptr;

// The list of a kind, or null for a kind outside 0..8.
uint16_t* list_of(int kind) {
  if (kind < 0 || kind >= kKindCount) return nullptr;
  return g_lists[kind == kKindG ? kKindF : kind];
}

int list_len(const uint16_t* l) {
  int n = 0;
  while (n < kDftMax && l[n] != 0) ++n;
  return n;
}

// The list, or error 26 named by the routine for a bad kind or instance.
uint16_t* checked(int kind, int inst, const char* routine) {
  uint16_t* l = list_of(kind);
  if (l == nullptr || inst < 1 || inst > 65535) {
    seterr(E_INVALID, routine);
    return nullptr;
  }
  return l;
}

// Drops every entry equal to `inst`.
void remove_all(uint16_t* l, int inst) {
  int w = 0;
  for (int r = 0; r < kDftMax && l[r] != 0; ++r)
    if (l[r] != inst) l[w++] = l[r];
  l[w] = 0;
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

int dcl_class() { return g_dcl_class; }
void set_dcl_class(int cls) { g_dcl_class = cls; }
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
  uint16_t* l = list_of(kind);
  if (l == nullptr) return seterr(E_INVALID, "st_dftl");
  int n = 0;
  for (; list != nullptr && n < kDftMax && list[n] != 0; ++n) l[n] = list[n];
  l[n] = 0;
  return 0;
}

int top_dftl(int kind, int inst) {
  uint16_t* l = checked(kind, inst, "top_dftl");
  if (l == nullptr) return -E_INVALID;
  if (l[0] == inst) {  // already in front (each call's case): later copies go
    int w = 1;
    for (int r = 1; r < kDftMax && l[r] != 0; ++r)
      if (l[r] != inst) l[w++] = l[r];
    l[w] = 0;
    symgen_lst(kind);
    return 0;
  }
  remove_all(l, inst);
  int len = list_len(l);
  if (len == kDftMax) --len;
  for (int i = len; i > 0; --i) l[i] = l[i - 1];
  l[0] = static_cast<uint16_t>(inst);
  l[len + 1] = 0;
  symgen_lst(kind);
  return 0;
}

int rmv_dftl(int kind, int inst) {
  uint16_t* l = checked(kind, inst, "rmv_dftl");
  if (l == nullptr) return -E_INVALID;
  remove_all(l, inst);
  symgen_lst(kind);
  return 0;
}

int rpl_dftl(int kind, int old, int nw) {
  uint16_t* l = checked(kind, old, "rpl_dftl");
  if (l == nullptr) return -E_INVALID;
  if (nw < 0 || nw > 65535) return seterr(E_INVALID, "rpl_dftl");
  if (nw == 0) {
    remove_all(l, old);
  } else {
    for (int i = 0; i < kDftMax && l[i] != 0; ++i)
      if (l[i] == old) l[i] = static_cast<uint16_t>(nw);
  }
  symgen_lst(kind);
  return 0;
}

int cur_dft(int kind) {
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
