// sql_keyq.cpp - key queries: the conditions that position a read on a
// key value, the order of a key, the sub-query plan of a selection and the
// key range a selection derives from its formulas ("build Key").
//
// A key's parts are the chain of its declaration (the open block's keys
// and DRV_KEYDCL's, core's FsrTable): a field reference, or an expression,
// wrapped in a descending item for a descending part.
//
// Key query of a values with read mode m (ModeBits: 1 backwards, 2
// forwards, 4 positioned, 8 key value), level L (1..a) or 0:
//   equality (no direction bit):  ( K1 = v1 And ... Ka = va )
//   level L:                      ( K1 = v1 And ... KL op vL )
//   no level:                     ( (a parts) \nOr (a-1 parts) ... (1) )
// op is >= / <= on the last part of a full-length conjunct of a
// positioned mode, > / < otherwise; > when the read direction (inverted
// for a descending key) equals the part's own direction.
#include <cstring>

#include "data/server_formula/server_formula.h"
#include "servers/sql/sql_internal.h"

namespace tmr {

namespace {

struct KeyPart {
  CodeUnit* u;
  int expr;   // the part's expression node
  int desc;   // the part is descending (declaration and derived key)
};

// The parts of key k of st (at most 16). Returns the count or an error.
int key_parts(SqlTable* st, int k, KeyPart* out) {
  CodeUnit* u = nullptr;
  int first = 0;
  int root = keyroot(st->fsr, k, &u, &first);
  if (root < 0) return root;
  int flip = st->fsr->kdir[k] != 0 ? 1 : 0;
  int n = 0;
  for (int node = first; node != 0 && n < kKeyParts;) {
    const ExprNode* p = sql_node(u, node);
    if (p == nullptr) return seterr(E_INVALID, "sqlKeyQry");
    KeyPart kp{u, node, flip};
    if (p->code == ND_DESC) {
      kp.expr = p->first;
      kp.desc ^= 1;
    }
    out[n++] = kp;
    node = p->next;
  }
  int want = st->fsr->kparts[k];
  return want > 0 && want < n ? want : n;
}

// The text of a key part: its column, or its expression when it has an
// exact SQL form. Error 4 "sqlKeyQry" for a part without one.
int part_text(TextBuf* text, SqlTable* st, const KeyPart& p, SqlBinds* b, int* markers,
              int link) {
  const ExprNode* n = sql_node(p.u, p.expr);
  if (n == nullptr) return seterr(E_INVALID, "sqlKeyQry");
  if (n->code == ND_FIELD) {
    char col[kSqlNameRoom];
    int r = sql_colref(col, st, p.u, p.expr, link, 0);
    return r < 0 ? r : varcat(text, col);
  }
  int len0 = text->len;
  int r = ana_wher(p.u, text, b, markers, st, p.expr, link);
  if (r < 0) return r;
  if (r > 0) {
    varcut(text, len0);
    return seterr(E_NOTAVAIL, "sqlKeyQry");
  }
  return 0;
}

// Binds part i of key value kv (type, size code, stored bytes).
int bind_part(SqlBinds* b, const uint8_t* kv, int i) {
  int pos = 1;
  for (int k = 0; k <= i; ++k) {
    if (pos + 2 > kKeyValSize) return seterr(E_INVALID, "stkcel");
    int type = kv[pos] + 256, size = kv[pos + 1];
    int len = valsiz(type, size);
    if (len <= 0 || len > kSqlValRoom || pos + 2 + len > kKeyValSize)
      return seterr(E_INVALID, "stkcel");
    if (k == i) {
      TypedValue v{};
      int r = ld_val(&v, kv + pos + 2, type, size, 0, static_cast<size_t>(len));
      if (r >= 0) r = sql_bindval(b, &v, type, size);
      if (v.text != nullptr) tmg_free(v.text->zone);
      return r;
    }
    pos += 2 + len;
  }
  return seterr(E_INVALID, "stkcel");
}

int conjunct(TextBuf* text, SqlTable* st, const KeyPart* parts, const uint8_t* kv, int L,
             int a, int mode, int rdir, SqlBinds* b, int* markers, int link) {
  int mb = ModeBits[mode];
  bool eq = (mb & (kMbBelow | kMbAbove)) == 0;
  bool positioned = (mb & kMbEqual) != 0;
  int r = varcat(text, "( ");
  SqlDialect* d = sql_dialect();
  for (int p = 0; p < L && r >= 0; ++p) {
    TextBuf col{};
    r = varinit(st->zone, &col, 255);
    if (r < 0) break;
    r = part_text(&col, st, parts[p], b, markers, link);
    int code = kKcEq;
    if (p == L - 1 && !eq) {
      int mag = L == a && positioned ? 1 : 2;
      code = rdir == parts[p].desc ? mag : -mag;
    }
    if (r >= 0) r = d->keycmp(text, col.text, code, *markers);
    var_freetext(&col);
    if (r >= 0) r = bind_part(b, kv, p);
    if (r >= 0) ++*markers;
    if (r >= 0 && p < L - 1) r = varcat(text, " And ");
  }
  return r < 0 ? r : varcat(text, " )");
}

}  // namespace

int sql_keyqry(TextBuf* text, SqlTable* st, const uint8_t* kv, int key, int parts, int mode,
               SqlBinds* b, int* markers, int level, int link) {
  if (kv == nullptr || key < 1) return 0;
  KeyPart kp[kKeyParts];
  int n = key_parts(st, key, kp);
  if (n < 0) return n;
  int a = kv[0];
  if (n < a) a = n;
  if (parts > 0 && parts < a) a = parts;
  if (a == 0) return 0;
  if (level > a) level = a;
  int mb = ModeBits[mode & kModeMask];
  bool eq = (mb & (kMbBelow | kMbAbove)) == 0;
  // The read goes backwards for the modes with the "below" bit.
  int rdir = (mb & kMbBelow) != 0 ? 1 : 0;
  int r = varcat(text, std::strstr(text->text, "\nWhere ") != nullptr ? "\nAnd " : "\nWhere ");
  if (r < 0) return r;
  if (level > 0 || eq) {
    int L = level > 0 ? level : a;
    r = conjunct(text, st, kp, kv, L, a, mode & kModeMask, rdir, b, markers, link);
    return r < 0 ? r : L;
  }
  r = varcat(text, "( ");
  for (int L = a; L >= 1 && r >= 0; --L) {
    r = conjunct(text, st, kp, kv, L, a, mode & kModeMask, rdir, b, markers, link);
    if (r >= 0 && L > 1) r = varcat(text, "\nOr ");
  }
  if (r >= 0) r = varcat(text, " )");
  return r < 0 ? r : 0;
}

int sql_orderby(TextBuf* text, SqlTable* st, int key, int desc) {
  if (key < 1) return 0;
  KeyPart kp[kKeyParts];
  int n = key_parts(st, key, kp);
  if (n <= 0) return n;
  int r = varcat(text, "\nOrder by ");
  SqlBinds* scratch = nullptr;
  for (int p = 0; p < n && r >= 0; ++p) {
    if (p > 0) r = varcat(text, ",");
    const ExprNode* e = sql_node(kp[p].u, kp[p].expr);
    if (r >= 0 && (e == nullptr || e->code != ND_FIELD)) {
      // An expression key is ordered by its text; its constants are not
      // bound again in the order clause.
      if (scratch == nullptr) scratch = new SqlBinds();
      int m = 0;
      sql_binds_clear(scratch);
      r = part_text(text, st, kp[p], scratch, &m, 0);
    } else if (r >= 0) {
      char col[kSqlNameRoom];
      r = sql_colref(col, st, kp[p].u, kp[p].expr, 0, 0);
      if (r >= 0) r = varcat(text, col);
    }
    if (r >= 0 && (kp[p].desc ^ desc) != 0) r = varcat(text, " Desc");
  }
  delete scratch;
  return r;
}

// ---- joins of a link ----

namespace {

// The root node of linked table i of link l (a node 0 whose operand is
// the outer marker and whose arguments are the values), or null.
const ExprNode* join_root(const SqlTable* st, int l, int i) {
  if (l < 1 || l > kSqlLinks || st->links[l] == nullptr) return nullptr;
  const SqlLink* lk = st->links[l];
  if (i < 0 || i >= lk->n) return nullptr;
  const ExprNode* n = sql_node(lk->unit, lk->root[i]);
  return n != nullptr && n->code == 0 ? n : nullptr;
}

}  // namespace

int sql_joinouter(const SqlTable* st, int link, int i) {
  const ExprNode* n = join_root(st, link, i);
  return n != nullptr && n->oper == 1 ? 1 : 0;
}

int sql_joinon(TextBuf* text, SqlBinds* b, SqlTable* st, int link, int i, const char* outer,
               int* markers) {
  const ExprNode* root = join_root(st, link, i);
  if (root == nullptr) return seterr(E_INVALID, "link");
  const SqlLink* lk = st->links[link];
  SqlTable* o = sql_state(lk->handle[i]);
  if (o == nullptr) return seterr(E_NOTFOUND, "tbl_ok");
  KeyPart kp[kKeyParts];
  int n = key_parts(o, lk->key[i], kp);
  if (n < 0) return n;
  if (n == 0) return seterr(E_NOKEY, "");  // a key the linked table does not have
  const bool out = outer != nullptr && root->oper == 1;
  int r = 0, steps = 0;
  int value = root->first;
  for (int p = 0; p < n && value != 0 && r >= 0 && ++steps < 65536; ++p) {
    const ExprNode* v = sql_node(lk->unit, value);
    if (v == nullptr) return seterr(E_INVALID, "SQL_FROM");
    if (p > 0) r = varcat(text, " AND ");
    if (r >= 0) r = varcat(text, "(");
    if (r >= 0) {
      r = part_text(text, o, kp[p], b, markers, 0);
      if (r == -E_NOTAVAIL) r = seterr(E_NOTAVAIL, "SQL_FROM");
    }
    if (r >= 0 && out) r = varcat(text, outer);
    if (r >= 0) r = varcat(text, " = ");
    if (r >= 0) r = sql_jointext(text, st, lk->unit, value, b, markers, link);
    if (r >= 0) r = varcat(text, ")");
    value = v->next;
  }
  return r < 0 ? r : 0;
}

// ---- sub-query plan ----

namespace {

// Byte extent of part i of a key value (from its type and size code), or
// -1.
int part_span(const uint8_t* kv, int i, int* at) {
  int pos = 1;
  for (int k = 0; k <= i; ++k) {
    if (pos + 2 > kKeyValSize) return -1;
    int len = valsiz(kv[pos] + 256, kv[pos + 1]);
    if (len <= 0 || pos + 2 + len > kKeyValSize) return -1;
    if (k == i) {
      *at = pos;
      return 2 + len;
    }
    pos += 2 + len;
  }
  return -1;
}

}  // namespace

int sql_mkplan(SqlPlan* p, SqlTable* st, int key, const uint8_t* lo, const uint8_t* hi) {
  p->n = 0;
  p->pos = 0;
  int kparts = key >= 1 && key <= kFsrKeys ? st->fsr->kparts[key] : 0;
  int a = lo != nullptr ? lo[0] : 0;
  int e = hi != nullptr ? hi[0] : 0;
  if (a > kparts) a = kparts;
  if (e > kparts) e = kparts;
  int i = 0;
  while (i < a && i < e) {
    int pa = 0, pb = 0;
    int la = part_span(lo, i, &pa), lb = part_span(hi, i, &pb);
    if (la < 0 || lb < 0) return seterr(E_INVALID, "sqlCanKeyQry");
    if (la != lb || std::memcmp(lo + pa, hi + pb, static_cast<size_t>(la)) != 0) break;
    ++i;
  }
  auto add = [&](int l, int h) {
    if (p->n < kSqlPlanMax) {
      p->lo[p->n] = static_cast<uint8_t>(l);
      p->hi[p->n] = static_cast<uint8_t>(h);
      ++p->n;
    }
  };
  if (a == 0 && e == 0) return 0;
  if (a == e && e == i) {
    add(17, 17);
  } else if (e == i) {
    for (int l = a; l >= i + 1; --l) add(l, 0);
  } else if (a == i) {
    for (int h = i + 1; h <= e; ++h) add(0, h);
  } else {
    for (int l = a; l >= i + 2; --l) add(l, 0);
    add(i + 1, i + 1);
    for (int h = i + 2; h <= e; ++h) add(0, h);
  }
  return 0;
}

// ---- key range from the formulas ----

int sql_buildkey(SqlTable* st, int key, uint8_t* lo, uint8_t* hi, int link, int* lomode,
                 int* himode) {
  std::memset(lo, 0, kKeyValSize);
  std::memset(hi, 0, kKeyValSize);
  *lomode = RM_GE;
  *himode = RM_LE;
  int lowest_lo = 99, lowest_hi = 99;
  for (int n = 1; n <= kFsrFormulas; ++n) {
    const SqlFrm& f = st->frm[n];
    if (!f.used || (f.link != 0 && f.link != link)) continue;
    for (int k = 0; k < f.nexact; ++k) {
      const ExprNode* c = sql_node(f.unit, f.exact[k]);
      if (c == nullptr) return seterr(E_INVALID, "build Key");
      const ExprNode* kn = sql_node(f.unit, c->second);
      if (kn == nullptr || kn->oper != key || (c->vtype & 0xff) != st->handle) continue;
      int mode = c->oper & kModeMask;
      if (mode == RM_EQ) break;
      uint8_t* out;
      if (mode == RM_LT || mode == RM_LE) out = hi;
      else if (mode == RM_GT || mode == RM_GE) out = lo;
      else return seterr(E_INVALID, "sqlCanKeyQry");
      // The key value, part by part, evaluated now.
      uint8_t kv[kKeyValSize] = {};
      int pos = 1, parts = 0;
      for (int e = c->first; e != 0 && parts < kKeyParts;) {
        const ExprNode* en = sql_node(f.unit, e);
        if (en == nullptr) return seterr(E_INVALID, "build Key");
        TypedValue v{};
        int r = evafsr(&v, f.unit, e);
        if (r >= 0 && v.type == VT_LONGTEXT && v.text != nullptr && v.text->len >= 256)
          r = seterr(E_NOTAVAIL, "CLOB");
        int type = 0, size = 0;
        if (r >= 0) {
          switch (v.type) {
            case VT_INT: type = 302; break;
            case VT_DECIMAL: type = 303; size = 17; break;
            case VT_DOUBLE: type = 305; break;
            case VT_DATE: type = 307; size = 3; break;
            case VT_LONGTEXT: type = 378; size = v.text != nullptr ? v.text->len : 0; break;
            default: r = seterr(E_TYPE, "build Key"); break;
          }
        }
        int len = r >= 0 ? valsiz(type, size) : 0;
        if (r >= 0 && pos + 2 + len > kKeyValSize) r = seterr(E_INVALID, "build Key");
        if (r >= 0) {
          kv[pos] = static_cast<uint8_t>(type - 256);
          kv[pos + 1] = static_cast<uint8_t>(size);
          r = st_val(kv + pos + 2, type, size, &v, 0);
        }
        if (v.text != nullptr) tmg_free(v.text->zone);
        if (r < 0) return r;
        pos += 2 + len;
        ++parts;
        e = en->next;
      }
      kv[0] = static_cast<uint8_t>(parts);
      // A later condition replaces an earlier one only when tighter.
      bool take = out[0] == 0;
      if (!take) {
        int cmp = std::memcmp(kv + 1, out + 1, kKeyValSize - 1);
        take = out == lo ? cmp > 0 : cmp < 0;
      }
      if (take) std::memcpy(out, kv, kKeyValSize);
      if (out == lo && mode < lowest_lo) lowest_lo = mode;
      if (out == hi && mode < lowest_hi) lowest_hi = mode;
    }
  }
  if (lowest_lo != 99) *lomode = lowest_lo;
  if (lowest_hi != 99) *himode = lowest_hi;
  return 0;
}

}  // namespace tmr
