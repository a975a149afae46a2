// table_fns.cpp - the table built-ins stored in the runtime's node table
// at start-up (nbrecord, rowcount, uniqid, tmrtrans, filelev, filecla,
// filetyp), and the resolvers of the table class kinds F and G.
//
// A table argument is a class reference (value-type word 314, first = the
// ClassRef number) resolved as an instance of kind F: its abbreviation
// names the open table, whose slot the built-in uses.
#include "core/mem/mem.h"
#include "data/table_builtins/table_builtins.h"
#include "data/table_client/table_client.h"
#include "data/table_slots/table_slots.h"
#include "lang/builtins/builtins.h"
#include "lang/eval/eval.h"
#include "lang/parse/parse.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

int count_f(TypedValue* v, CodeUnit* u, const ExprNode* n, int formulas) {
  if (n->vtype != ND_CLASS) return seterr(E_INVALID, "nbrecord_f");
  // The open table the abbreviation names, a Link's own slot among them
  // (its count joins its tables); the table of the class otherwise.
  const char* name = nullptr;
  int kind = inf_clref(u, n->first, &name);
  if (kind < 0) return kind;
  int slot = name != nullptr && name[0] != '\0' ? fnd_inst(kKindF, name, kKindF) : 0;
  if (slot <= 0 || gt_fil(slot) == nullptr) slot = ref_slot(u, n->first);
  if (slot < 0) return slot;
  int32_t count = 0;
  int r = nbrecord(slot, formulas, &count);
  return r < 0 ? r : val_setint(v, count);
}

int filinf_f(TypedValue* v, CodeUnit* u, const ExprNode* n, int prop) {
  const char* keyword = kw_name(KW_FUNCTION, n->code);
  int32_t slot = 0;
  if (n->vtype == ND_CLASS) {
    slot = ref_slot(u, n->first);
    if (slot < 0) return slot;
  } else if (n->vtype == ND_SUBEXP) {
    int r = calint(u, n->first, &slot);
    if (r < 0) return r;
    if (slot < 0) return seterr(E_BOUNDS, keyword);
  } else {
    return seterr(E_SYNTAX, keyword);
  }
  return val_setint(v, gt_filprop(slot, prop));
}

}  // namespace

int fil_resolve(const char* name) { return fnd_abr(name); }
int fil_hook_f(int slot) { return gt_filcla(slot); }
int fil_hook_g(int slot) { return gt_filgcl(slot); }

int tmrtrans_f(TypedValue* v, CodeUnit*, const ExprNode*) { return val_setint(v, in_trans()); }
int nbrecord_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  return count_f(v, u, n, n->code == FN_ROWCOUNT ? 1 : 0);
}
int uniqid_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  if (n->vtype != ND_CLASS) return seterr(E_SYNTAX, "uniqid_f");
  int slot = ref_slot(u, n->first);
  if (slot < 0) return slot;
  int32_t id = 0;
  int r = gt_uniqid(slot, &id);
  return r < 0 ? r : val_setint(v, id);
}
int filelev_f(TypedValue* v, CodeUnit* u, const ExprNode* n) { return filinf_f(v, u, n, 9); }
int filecla_f(TypedValue* v, CodeUnit* u, const ExprNode* n) { return filinf_f(v, u, n, 1); }
int filetyp_f(TypedValue* v, CodeUnit* u, const ExprNode* n) { return filinf_f(v, u, n, 4); }

int tbl_builtins_reg() {
  static const struct {
    int code;
    NodeFn fn;
  } kRows[] = {{FN_TMRTRANS, tmrtrans_f}, {FN_NBRECORD, nbrecord_f}, {FN_ROWCOUNT, nbrecord_f},
               {FN_UNIQID, uniqid_f},     {FN_FILELEV, filelev_f},   {FN_FILECLA, filecla_f},
               {FN_FILETYP, filetyp_f}};
  for (const auto& row : kRows) {
    int r = node_set(&node_std, row.code, row.fn);
    if (r < 0) return r;
  }
  return 0;
}

int tbl_kinds() {
  int r = set_kres(kKindF, fil_resolve, fil_hook_f);
  return r < 0 ? r : set_kres(kKindG, fil_resolve, fil_hook_g);
}

}  // namespace tmr
