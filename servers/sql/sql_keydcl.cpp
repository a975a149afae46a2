// sql_keydcl.cpp - keys declared by the client (DRV_KEYDCL) and their
// release (DRV_KEYREL). A declared key keeps its compiled parts in the
// table's key units (core's FsrTable): the key queries and the order
// clauses read them from there, like the keys of the open block.
//
// The type of a computed part (sqlKeyAnalyse):
//   field, constant          its own type (texts with their length)
//   int abs ar2 toupper tolower ctrans   the type of their argument
//   + -                      integers 302; texts 370 (lengths summed, +1
//                            for -); date +- integer a date; date - date 302
//   * /                      integers 303
//   any double 305, any decimal 303 (300, 301 count as 302, 304 as 305)
//   comparisons, logic, power, val num$ min max sum prd avg   no key type
//   any other combination error 10; another node error 4
#include "core/text/text.h"
#include "data/server_formula/server_formula.h"
#include "lang/parse/parse.h"
#include "servers/sql/sql_internal.h"

namespace tmr {

namespace {

int base_type(int t) {
  if (t == VT_BYTE || t == VT_SHORT) return VT_INT;
  if (t == VT_FLOAT) return VT_DOUBLE;
  return t;
}

bool is_key_text(int t) { return t == VT_TEXT8 || t == VT_TEXTZ || t == VT_TEXT16 || t == VT_LONGTEXT; }
bool is_num(int t) { return t == VT_INT || t == VT_DECIMAL || t == VT_DOUBLE; }

int analyse(const CodeUnit* u, int node, int depth, int* type, int* len) {
  const ExprNode* n = sql_node(u, node);
  if (n == nullptr || depth > kFsrDepthMax) return seterr(E_INVALID, "sqlKeyAnalyse");
  *type = 0;
  *len = 0;
  switch (n->code) {
    case ND_FIELD:
      *type = base_type(n->vtype);
      if (is_key_text(*type)) *len = valsiz(n->vtype, n->second);
      return 0;
    case ND_INT: *type = VT_INT; return 0;
    case ND_DCB: *type = VT_DECIMAL; return 0;
    case ND_DATE: *type = VT_DATE; return 0;
    case ND_STR:
    case ND_STR16: {
      TypedValue v{};
      int r = evafsr(&v, const_cast<CodeUnit*>(u), node);
      if (r < 0) return r;
      *type = n->code == ND_STR ? VT_TEXT8 : VT_TEXT16;
      *len = v.text != nullptr ? wst_len(v.text) : 0;
      if (v.text != nullptr) tmg_free(v.text->zone);
      return 0;
    }
    case FN_INT: case FN_ABS: case FN_AR2: case FN_TOUPPER: case FN_TOLOWER: case FN_CTRANS:
      return analyse(u, n->first, depth + 1, type, len);
    case FN_VAL: case FN_NUM_S: case FN_MIN: case FN_MAX: case FN_SUM: case FN_PRD: case FN_AVG:
      return 0;
    case ND_ADD: case ND_SUB: case ND_MUL: case ND_DIV: {
      int ta = 0, la = 0, tb = 0, lb = 0;
      int r = analyse(u, n->first, depth + 1, &ta, &la);
      if (r >= 0) r = analyse(u, n->second, depth + 1, &tb, &lb);
      if (r < 0) return r;
      bool additive = n->code == ND_ADD || n->code == ND_SUB;
      if (is_num(ta) && is_num(tb)) {
        *type = ta == VT_DOUBLE || tb == VT_DOUBLE     ? VT_DOUBLE
                : ta == VT_DECIMAL || tb == VT_DECIMAL ? VT_DECIMAL
                : additive                             ? VT_INT
                                                       : VT_DECIMAL;
        return 0;
      }
      if (additive && is_key_text(ta) && is_key_text(tb)) {
        *type = VT_TEXTZ;
        *len = la + lb + (n->code == ND_SUB ? 1 : 0);
        return 0;
      }
      if (additive && ta == VT_DATE && tb == VT_INT) {
        *type = VT_DATE;
        return 0;
      }
      if (n->code == ND_SUB && ta == VT_DATE && tb == VT_DATE) {
        *type = VT_INT;
        return 0;
      }
      return seterr(E_TYPE, "sqlKeyAnalyse");
    }
    default:
      if (n->code >= ND_POW && n->code <= ND_NE) return 0;
      return seterr(E_NOTAVAIL, "sqlKeyAnalyse");
  }
}

}  // namespace

int sqlKeyAnalyse(const CodeUnit* u, int node, int* type, int* len) {
  return analyse(u, node, 0, type, len);
}

int sql_keydcl(int h, CodeUnit* u, const uint8_t* roots, int n, int link, uint8_t* out16) {
  SqlTable* st = sql_state(h);
  if (st == nullptr) {
    fre_unit(u);
    return seterr(E_NOTFOUND, "tbl_ok");
  }
  if (link < 0 || link > kSqlLinks) {
    fre_unit(u);
    return seterr(E_INVALID, "link");
  }
  int slot = keydcl(st->fsr, u, roots, n, link, out16);
  if (slot < 0) {
    fre_unit(u);
    return slot;
  }
  for (int i = 0; i < n; ++i) {
    int k = out16[i];
    if (k < 1 || k > kFsrKeys) continue;
    SqlKey& key = st->keys[k];
    if (st->fsr->kparent[k] >= 0) {
      key = st->keys[st->fsr->kparent[k]];
      continue;
    }
    key = SqlKey{};
    key.nparts = st->fsr->kparts[k];
    // Its parts are read from the key unit (the key queries and orders);
    // the column table of the open block's keys has no entry for them, so
    // the pre-selection takes no bounds from its read conditions.
    key.computed = 1;
    // A part that is no field reference is computed by the database from
    // its expression's text; its type and length are those of the
    // expression.
    int node = st->fsr->kfirst[k];
    int r = 0;
    for (int p = 0; node != 0 && p < kKeyParts && r >= 0; ++p) {
      const ExprNode* e = sql_node(u, node);
      if (e == nullptr) break;
      int part = e->code == ND_DESC ? e->first : node;
      const ExprNode* x = sql_node(u, part);
      if (x == nullptr || x->code != ND_FIELD) key.computed = 2;
      int type = 0, len = 0;
      r = sqlKeyAnalyse(u, part, &type, &len);
      key.ptype[p] = static_cast<int16_t>(type);
      key.len[p] = len;
      node = e->next;
    }
    if (r < 0) {
      // The declaration is undone: its keys are given back with the unit.
      for (int j = 1; j <= kFsrKeys; ++j)
        if (st->fsr->kunit[j] == slot) st->keys[j] = SqlKey{};
      uint8_t freed[kFsrKeys] = {};
      keyrel(st->fsr, slot, freed);
      return r;
    }
  }
  return slot;
}

int sql_keyrel(int h, int slot) {
  SqlTable* st = sql_state(h);
  if (st == nullptr) return seterr(E_NOTFOUND, "tbl_ok");
  uint8_t freed[kFsrKeys] = {};
  for (int k = 1; k <= kFsrKeys; ++k)
    if (st->fsr->kunit[k] == slot) st->keys[k] = SqlKey{};
  int r = keyrel(st->fsr, slot, freed);
  if (r < 0) return r;
  if (st->fsr->opt[kOptKey] > 0 && st->fsr->kparts[st->fsr->opt[kOptKey]] == 0) sql_unposition(st, CK_READ);
  return 0;
}

}  // namespace tmr
