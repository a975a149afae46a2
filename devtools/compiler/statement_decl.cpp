// statement_decl.cpp - subprogram headers, declarations and parameters of
// the process grammar.
//
// NOTES
// - A subprogram's name is also a label of the unit (so that Call finds it
//   and a second definition is refused).
#include "core/files/files.h"
#include "devtools/compiler/compile_context.h"
#include "devtools/compiler/statement.h"
#include "lang/parse/parse.h"
#include "lang/eval/eval.h"

namespace tmr {

namespace {

constexpr int kParamType = 1;  // type word of a parameter's node

}  // namespace

bool stm_subprog(const PrcVal& kw, const PrcVal& name, const PrcVal& params,
                 PrcVal* out) {
  CodeUnit* u = pu();
  int n = ins_stmt(u, kw.t.value, name.t.value, params.t.value, 0, kw.t);
  if (lab_def(u, name.t.value, n) < 0) {
    cmp_errm(kMessChapterParser, 17, &name.t);
    return false;
  }
  *out = pv(n, kw.t);
  return true;
}

PrcVal stm_decl(int ext, const PrcVal& scope, const PrcVal& type,
                const PrcVal& items) {
  CodeUnit* u = pu();
  int n = ins_stmt(u, type.t.value, ext, scope.t.value, items.t.value, type.t);
  ins_flag(u, n, dcl_type(type.t.value));
  return pv(n, type.t);
}

PrcVal param_node(const PrcVal& name, const PrcVal* dims) {
  CodeUnit* u = pu();
  int ref = mk_vref(u, 0, name.t.value);
  int first = dims != nullptr ? dims->t.value : 0;
  int second = dims != nullptr && dims->range ? dims->aux : 0;
  int n = pnode(ND_VAR, ref, first, second, name.t);
  ty_ep(u, n, kParamType);
  return pv(n, name.t);
}

PrcVal dim_item(const PrcVal* lo, const PrcVal* hi, bool range) {
  LexValue at = lo != nullptr ? lo->t : LexValue{0, 0, 0, 0};
  PrcVal item = lo != nullptr ? *lo : pv(pnode(ND_NONE, 0, 0, 0, at), at);
  item.range = range ? 1 : 0;
  item.aux = 0;
  if (range) {
    item.aux = static_cast<uint16_t>(hi != nullptr ? hi->t.value
                                                   : pnode(ND_NONE, 0, 0, 0, at));
  }
  return item;
}

}  // namespace tmr
