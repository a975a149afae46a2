// mask_functions.cpp - the built-ins that inspect screen pages and the
// mode of screen variables: varmode, varinit, maskcou, masknbf, masklev,
// masknam, maskabr, maskcla, maskrk, masksiz.
//
// A page argument is a screen abbreviation written as a class reference
// (resolved through the screen class list) or an integer page number; a
// negative number is error 50 naming the function. A page that is not
// live gives 0 or "".
#include <cstring>

#include "lang/eval/eval.h"
#include "lang/parse/parse.h"
#include "ui/screens/screens.h"
#include "ui/screens/screens_internal.h"

namespace tmr {
namespace {

int g_curpage = 0;  // the page a field operation is processing

bool node_at(const CodeUnit* u, int i, ExprNode* out) {
  if (i < 1 || i > u->exp.count) return false;
  *out = *gtep(u, i);
  return true;
}

const char* fn_name(const ExprNode* n) { return kw_name(KW_FUNCTION, n->code); }

// The page of the function's first argument (0 when none is live).
int page_arg(CodeUnit* u, const ExprNode* n) {
  if (n->vtype == ND_CLASS) {
    int cls = res_clref(u, n->first, kKindM);
    if (cls < 0) {
      raz_err();
      return 0;
    }
    return pg_bykey(cls);
  }
  int32_t page;
  int r = calint(u, n->first, &page);
  if (r < 0) return r;
  if (page < 0) return seterr(E_BOUNDS, fn_name(n));
  return page <= kPages ? page : 0;
}

// The variable and occurrence of varmode's and varinit's argument.
int var_arg(CodeUnit* u, const ExprNode* n, VarDesc** d, int* occ, int* page) {
  ExprNode a{};
  if (!node_at(u, n->first, &a) || a.code != ND_VAR) return seterr(E_BOUNDS, fn_name(n));
  int r = fnd_vref(u, 0, a.oper, d);
  if (r < 0) return r;
  if (r == 0 || (*d)->acc == nullptr || ((*d)->acc != scr_acc && (*d)->acc != blk_acc))
    return seterr(E_BOUNDS, fn_name(n));
  *occ = 0;
  if (a.first != 0) {
    int32_t i;
    r = calint(u, a.first, &i);
    if (r < 0) return r;
    *occ = i - (*d)->lower;
  }
  *page = pg_bykey((*d)->cls);
  return 1;
}

// A protected format: "P" or "p" among its options, or a format (its
// picture when it has options) that begins with "-".
bool protected_format(const char* fmt) {
  const char* colon = std::strchr(fmt, ':');
  if (colon != nullptr) {
    for (const char* c = fmt; c < colon; ++c)
      if (*c == 'P' || *c == 'p') return true;
    return colon[1] == '-';
  }
  return fmt[0] == '-';
}

}  // namespace

void scr_set_curpage(int page) { g_curpage = page; }

int varfn_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  VarDesc* d = nullptr;
  int occ = 0, page = 0;
  int r = var_arg(u, n, &d, &occ, &page);
  if (r < 0) return r;
  if (n->code == FN_VARINIT) {
    r = chk_set(page, d->name, occ, 1);
    return r < 0 ? r : val_setint(v, 1 - r);
  }
  r = chk_set(page, d->name, occ, 0);
  if (r < 0) return r;
  if (r == 0) return val_setint(v, 1);
  int f = zon_num(page, d->name, occ);
  ScreenPage* p = pg_at(page);
  if (f > 0 && p->fields[f - 1].block == 0 && protected_format(p->fields[f - 1].format))
    return val_setint(v, 1);
  r = chk_set(page, d->name, occ, 2);
  return r < 0 ? r : val_setint(v, r == 0 ? 2 : 0);
}

int maskfn_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  if (n->code == FN_MASKCOU) {
    ScreenPage* p = pg_get(g_curpage) != 0 ? pg_at(g_curpage) : nullptr;
    return val_settext8(v, p != nullptr ? p->abbr : "");
  }
  if (n->code < FN_MASKNBF || n->code > FN_MASKSIZ) return seterr(E_INVALID, "maskfn_f");
  int page = page_arg(u, n);
  if (page < 0) return page;
  ScreenPage* p = pg_get(page) != 0 ? pg_at(page) : nullptr;
  switch (n->code) {
    case FN_MASKNAM: return val_settext8(v, p != nullptr ? p->name : "");
    case FN_MASKABR: return val_settext8(v, p != nullptr ? p->abbr : "");
    case FN_MASKNBF: return val_setint(v, p != nullptr ? p->nfields : 0);
    case FN_MASKLEV: return val_setint(v, p != nullptr ? p->lock_key : 0);
    case FN_MASKCLA: return val_setint(v, p != nullptr ? p->class_key : 0);
    case FN_MASKSIZ: return val_setint(v, p != nullptr ? static_cast<int32_t>(tmg_size(p->zone)) : 0);
    default: break;
  }
  // maskrk(page, n): the first field's line for n > 0, the last's for n < 0.
  int32_t k = 0;
  if (n->second != 0) {
    int r = calint(u, n->second, &k);
    if (r < 0) return r;
  }
  if (p == nullptr || k == 0) return val_setint(v, 0);
  return val_setint(v, pg_info(page, k > 0 ? 2 : 1));
}

int mask_nodes(NodeTable* t) {
  const int codes[] = {FN_MASKCOU, FN_MASKNBF, FN_MASKLEV, FN_MASKNAM,
                       FN_MASKABR, FN_MASKCLA, FN_MASKRK,  FN_MASKSIZ};
  for (int c : codes) {
    int r = node_set(t, c, maskfn_f);
    if (r < 0) return r;
  }
  int r = node_set(t, FN_VARMODE, varfn_f);
  if (r >= 0) r = node_set(t, FN_VARINIT, varfn_f);
  return r;
}

}  // namespace tmr
