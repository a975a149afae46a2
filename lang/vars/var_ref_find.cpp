// var_ref_find.cpp - resolving the variable references of a compiled unit:
// the search through the default lists, the per-reference cache and the
// implicit declaration of assigned names.
//
// Unqualified names are searched through list 0 in its order: a class
// entry is searched itself, the kind entries of L, F and M search every
// class of their kind's list. A kind letter alone searches the classes of
// that kind's list; a class name resolves the one class.
//
// NOTES
// A VarRef keeps the descriptor it resolved with the symbol generation of
// that moment; any change of the variable set gives a new generation, which
// invalidates every cache at once. A call that changed only its own local
// classes and the default lists gives its caller back the generation of
// the call (var_class.h), so the caller's caches survive it. A cache of
// another generation is still taken when the search would find the same
// descriptor at its first probe (a callee's own variables, in the class
// L that the next call of the label reuses).
#include "core/mem/mem.h"
#include "lang/parse/parse.h"
#include "lang/vars/var_class.h"
#include "lang/vars/var_class_internal.h"
#include "lang/vars/var_ref.h"

namespace tmr {
namespace {

// Searches every class of the kind's list (each instance through the
// kind's hook).
int search_kind(int kind, const char* name, VarDesc** out) {
  uint16_t list[kDftMax + 1];
  int n = gt_dftl(kind, list, kDftMax + 1);
  for (int i = 0; i < n; ++i) {
    int cls = hook_inst(kind, list[i]);
    if (cls > 0 && fnd_var(cls, name, out) == 1) return 1;
  }
  return 0;
}

// Searches the order of unqualified names (list 0).
int search_order(const char* name, VarDesc** out) {
  uint16_t list[kDftMax + 1];
  int n = gt_dftl(0, list, kDftMax + 1);
  for (int i = 0; i < n; ++i) {
    int e = list[i];
    int found = 0;
    if (e <= kClassCount) {
      found = fnd_var(e, name, out);
    } else if (e == kKindEntryL || e == kKindEntryF || e == kKindEntryM) {
      found = search_kind(1023 - e, name, out);
    }
    if (found == 1) return 1;
  }
  return 0;
}

// The descriptor a reference found last, when the search of an unqualified
// name would find it again at its first probe: the front class of the
// search order (a class, or the front class L) still holds it under the
// name. Null when the search must decide.
VarDesc* first_probe(const CodeUnit* u, const VarRef* r) {
  if (r->cla != 0 || r->desc == nullptr) return nullptr;
  int e = dft_first(0);
  int cls = e >= 1 && e <= kClassCount ? e : e == kKindEntryL ? hook_inst(kKindL, dft_first(kKindL)) : 0;
  const VarClass* c = cls_live(cls);
  if (c == nullptr || r->desc < c->desc || r->desc >= c->desc + c->count) return nullptr;
  const Container& ide = u->ide;
  if (ide.buf == nullptr || r->ide < 1 || r->ide > ide.count) return nullptr;
  const char* name = reinterpret_cast<const char*>(ide.buf) + r->ide;
  return vname_cmp(name, r->desc->name) == 0 ? r->desc : nullptr;
}

// The name by which a reference's errors are reported: a system variable
// by its keyword, a variable by its name in the unit.
const char* display_name(const CodeUnit* u, int clarg, int ref) {
  if (clarg > 0) return kw_name(KW_SYSVAR, ref);
  const VarRef* r = u->cid.buf != nullptr && ref >= 1 && ref <= u->cid.count
                        ? reinterpret_cast<const VarRef*>(u->cid.buf) + ref
                        : nullptr;
  const Container& ide = u->ide;
  if (r == nullptr || ide.buf == nullptr || r->ide < 1 || r->ide > ide.count) return "";
  return reinterpret_cast<const char*>(ide.buf) + r->ide;
}

VarRef* cache_of(CodeUnit* u, int clarg, int ref) {
  if (clarg != 0 || u->cid.buf == nullptr || ref < 1 || ref > u->cid.count) return nullptr;
  return reinterpret_cast<VarRef*>(u->cid.buf) + ref;
}

// Storage type and size code of an implicit declaration for a value type;
// false for a type that cannot be declared so.
bool implicit_type(int type, int* t, int* k) {
  switch (type) {
    case VT_INT:
    case VT_DECIMAL: *t = VT_DECIMAL; *k = 0; return true;
    case VT_DOUBLE: *t = VT_DOUBLE; *k = 0; return true;
    case VT_DATE: *t = VT_DATE; *k = 0; return true;
    case VT_TEXT16:
    case VT_LONGTEXT: *t = VT_TEXT16; *k = 255; return true;
    default: return false;
  }
}

}  // namespace

int err_vref(const CodeUnit* u, int clarg, int ref, int err) {
  return seterr(err, display_name(u, clarg, ref));
}

int fnd_vref(CodeUnit* u, int clarg, int ref, VarDesc** out) {
  if (clarg == 0) {
    if (VarDesc* d = vref_hit(u, ref)) {
      *out = d;
      return 1;
    }
  }
  *out = nullptr;
  VarRef* cache = cache_of(u, clarg, ref);
  if (cache != nullptr && cache->desc != nullptr) {
    if (cache->gen == symgen() || first_probe(u, cache) != nullptr) {
      cache->gen = symgen();
      *out = cache->desc;
      return 1;
    }
  }
  char token[4];
  int kind;
  const char* cname;
  const char* vname;
  int r = inf_vref(u, clarg, ref, &kind, &cname, &vname, token);
  if (r < 0) return r;
  VarDesc* d = nullptr;
  if (cname[0] == 0 && kind > 0) {
    if (search_kind(kind, vname, &d) == 0) return err_vref(u, clarg, ref, E_NOVAR);
  } else if (cname[0] == 0) {
    if (search_order(vname, &d) == 0) return 0;
  } else {
    int cls = gt_inst(kind, cname, 0);
    if (cls <= 0) {
      const ClassRef* c = reinterpret_cast<const ClassRef*>(u->cla.buf) +
                          (clarg > 0 ? clarg - 1 : cache_of(u, 0, ref)->cla);
      return seterr(E_NOCLASS, nm_clref(u, c->first, c->second));
    }
    if (fnd_var(cls, vname, &d) == 0) return err_vref(u, clarg, ref, E_NOVAR);
  }
  if (cache != nullptr) {
    cache->desc = d;
    cache->gen = symgen();
  }
  *out = d;
  return 1;
}

int res_vref(CodeUnit* u, int clarg, int ref, VarDesc** out, int type) {
  int r = fnd_vref(u, clarg, ref, out);
  if (r != 0) return r < 0 ? r : 0;
  int t, k;
  if (type == 0) return err_vref(u, clarg, ref, E_NOVAR);
  if (!implicit_type(type, &t, &k)) return err_vref(u, clarg, ref, E_TYPE);
  char token[4];
  const char* vname;
  r = inf_vref(u, clarg, ref, nullptr, nullptr, &vname, token);
  if (r < 0) return r;
  int cls = dcl_class();
  r = dcl_var(cls, vname, t, k, nullptr, nullptr, 0, nullptr);
  if (r < 0) return r;
  if (fnd_var(cls, vname, out) == 0) return err_vref(u, clarg, ref, E_NOVAR);
  return 0;
}

}  // namespace tmr
