// var_ref_builtin.cpp - the built-ins that inspect variables and classes:
// type, dim, clanam, clalev, clanbs, clasiz, clavar.
//
// A built-in's node: code = its function number, first = its first
// argument, the further arguments chained by their next word; for the
// class built-ins the value-type word says whether the first argument is a
// class reference (ND_CLASS, first = the ClassRef number) or an
// expression giving a class number (ND_SUBEXP), and the second argument of
// the two-argument ones is in the second word.
#include "core/mem/mem.h"
#include "lang/eval/eval.h"
#include "lang/parse/parse.h"
#include "lang/vars/var_access.h"
#include "lang/vars/var_class.h"
#include "lang/vars/var_class_internal.h"
#include "lang/vars/var_ref.h"

namespace tmr {
namespace {

bool node_at(const CodeUnit* u, int i, ExprNode* out) {
  if (u->exp.buf == nullptr || i < 1 || i > u->exp.count) return false;
  *out = *reinterpret_cast<const ExprNode*>(u->exp.buf + static_cast<size_t>(i) * sizeof(ExprNode));
  return true;
}

// The variable of the built-in's first argument: 1 with *d, 0 when it
// cannot be resolved (error state cleared), or error 50 named by the
// keyword when the argument is no variable.
int arg_var(CodeUnit* u, const ExprNode* n, VarDesc** d) {
  ExprNode a;
  if (!node_at(u, n->first, &a) || (a.code != ND_VAR && a.code != ND_SYSVAR))
    return seterr(E_BOUNDS, kw_name(KW_FUNCTION, n->code));
  int r = fnd_vref(u, a.code == ND_SYSVAR ? a.vtype + 1 : 0, a.oper, d);
  if (r == 1) return 1;
  raz_err();
  return 0;
}

// The class of a class built-in's first argument: > 0 a class number, 0
// unknown, or an error.
int arg_class(CodeUnit* u, const ExprNode* n) {
  const char* keyword = kw_name(KW_FUNCTION, n->code);
  if (n->vtype == ND_CLASS) {
    const char* name;
    int kind = inf_clref(u, n->first, &name);
    if (kind < 0) return kind;
    int cls = fnd_inst(kind, name, 0);
    return cls < 0 ? cls : cls_exists(cls) != 0 ? cls : 0;
  }
  int32_t cls;
  int r = calint(u, n->first, &cls);
  if (r < 0) return r;
  if (cls <= 0) return seterr(E_BOUNDS, keyword);
  return cls_exists(cls) != 0 ? cls : 0;
}

}  // namespace

int type_f(int type, int sizecode) {
  switch (type) {
    case VT_EMPTY: return -1;
    case VT_BYTE: return 1;
    case VT_SHORT: return 2;
    case VT_INT: return 4;
    case VT_DECIMAL: return 7;
    case VT_FLOAT: return 5;
    case VT_DOUBLE: return 6;
    case VT_TEXT8:
    case VT_TEXTZ:
    case VT_TEXT16: return 10 + sizecode;
    case VT_DATE: return 3;
    case VT_PACKED: return 9;
    case VT_BINARY: return 522;
    case VT_LONGTEXT: return 523;
    default: return seterr(E_INVALID, "type_f");
  }
}

int type_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  VarDesc* d;
  int r = arg_var(u, n, &d);
  if (r <= 0) return r < 0 ? r : val_setint(v, -1);
  if (d->acc != nullptr && d->acc == fld_acc()) return val_setint(v, 8);
  r = type_f(d->type, d->sizecode);
  return r < -1 ? r : val_setint(v, r);
}

int dim_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  RefDepth depth;
  if (depth.too_deep()) return seterr(E_INVALID, "dim");
  VarDesc* d;
  int r = arg_var(u, n, &d);
  if (r <= 0) return r < 0 ? r : val_setint(v, -1);
  ExprNode a{};
  node_at(u, n->first, &a);
  int32_t dim = 1;
  if (a.next != 0) {
    r = calint(u, a.next, &dim);
    if (r < 0) return r;
  }
  if ((dim < -1 && d->ndims < -static_cast<int64_t>(dim)) || (dim > 1 && d->ndims < dim))
    return seterr(E_BOUNDS, "dim");
  int32_t out;
  r = givedim(d, dim, &out);
  return r < 0 ? r : val_setint(v, out);
}

int clafn_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  uint16_t code = n->code;
  RefDepth depth;
  if ((code != FN_CLANAM && code != FN_CLALEV) || depth.too_deep()) return seterr(E_INVALID, "clafn_f");
  int cls = arg_class(u, n);
  if (cls < 0) return cls;
  if (code == FN_CLALEV) return val_setint(v, cls > 0 ? 1 : 0);
  return val_settext8(v, cls > 0 ? dsp_class(cls) : "");
}

int clafn2_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  RefDepth depth;
  if ((n->code != FN_CLANBS && n->code != FN_CLASIZ && n->code != FN_CLAVAR) || depth.too_deep())
    return seterr(E_INVALID, "clafn2_f");
  uint16_t code = n->code, second = n->second;
  int cls = arg_class(u, n);
  if (cls < 0) return cls;
  int32_t p;
  int r = calint(u, second, &p);
  if (r < 0) return r;
  if (p < 0) return seterr(E_BOUNDS, kw_name(KW_FUNCTION, code));
  if (code == FN_CLAVAR) return val_settext8(v, cls_varnm(cls, p));
  return val_setint(v, inf_class(cls, code == FN_CLANBS ? p : p + 4));
}

}  // namespace tmr
