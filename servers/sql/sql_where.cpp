// sql_where.cpp - the Where translation: compiled conditions into SQL text
// (ana_wher) and the pre-selection of a table's formulas (bounds per
// column, then the translatable parts of the remaining conditions).
//
// The translation must select a superset of the rows the formulas keep:
//   - an And keeps the sides that translate (dropping a conjunct widens);
//   - an Or translates only when both sides do;
//   - a value expression translates only when it means the same in SQL:
//     numbers with + - * (no "/" over an integer: SQL truncates), texts
//     with "+" only where the dialect joins texts with it, no power or
//     exclusive or, functions only under a name the dialect gives (LENGTH
//     only where an empty text is not stored as a blank);
//   - comparisons only between values of the same family (numbers, texts,
//     dates);
//   - a constant is always a bound value of its own type, never a literal,
//     and never converted to the column's type (a cut text or a truncated
//     number could narrow the selection);
//   - the empty text is stored as one blank: a pattern that tells the
//     empty text from a blank takes the stored blank for the empty text.
// Everything else stays for the row test (fsrtst) every fetched row goes
// through.
//
// Results of the translators: kTrExact (the text says exactly the node),
// kTrPart (the text selects a superset), kTrNone (no text: text, binds and
// markers restored), or a negative error.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/text/text.h"
#include "data/server_formula/server_formula.h"
#include "lang/parse/parse.h"
#include "servers/sql/sql_internal.h"

namespace tmr {

namespace {

constexpr int kTrExact = 0, kTrPart = 1, kTrNone = 2;

enum Fam : int { F_NONE = 0, F_NUM = 1, F_TEXT = 2, F_DATE = 3 };

struct Tr {
  SqlTable* st;
  CodeUnit* u;
  TextBuf* text;
  SqlBinds* b;
  int* markers;
  int link;
  int depth;
};

struct Mark {
  int len, n, nown, markers;
};
Mark mark(const Tr& t) { return {t.text->len, t.b->n, t.b->nown, *t.markers}; }
void restore(Tr& t, const Mark& m) {
  varcut(t.text, m.len);
  t.b->n = m.n;
  t.b->cell[m.n] = nullptr;
  t.b->nown = m.nown;
  *t.markers = m.markers;
}

int fam_of_type(int type) {
  switch (type) {
    case 300: case 301: case 302: case 303: case 304: case 305: case 308: return F_NUM;
    case 306: case 370: case 378: case 381: return F_TEXT;
    case 307: return F_DATE;
    default: return F_NONE;
  }
}

// 1 when node is of evaluation type integer (or may be: an unknown type
// counts as integer for the division rule).
int fam(const Tr& t, int node, int* integer, int depth = 0);

int fam(const Tr& t, int node, int* integer, int depth) {
  *integer = 0;
  const ExprNode* n = sql_node(t.u, node);
  if (n == nullptr || depth > kFsrDepthMax) return F_NONE;
  int i1 = 0, i2 = 0;
  switch (n->code) {
    case ND_FIELD:
      *integer = n->vtype >= 300 && n->vtype <= 302;
      return fam_of_type(n->vtype);
    case 302: *integer = 1; return F_NUM;
    case 303: return F_NUM;
    case 307: return F_DATE;
    case 306: case 378: case 381: return F_TEXT;
    case 256: {
      int f = fam(t, n->first, integer, depth + 1);
      return f == F_NUM ? f : F_NONE;
    }
    case 258: case 259: case 260: {
      int a = fam(t, n->first, &i1, depth + 1);
      int b = fam(t, n->second, &i2, depth + 1);
      if (a == F_NUM && b == F_NUM) {
        *integer = i1 && i2;
        return F_NUM;
      }
      if (n->code == 258 && a == F_TEXT && b == F_TEXT) return F_TEXT;
      return F_NONE;
    }
    case 261: return F_NUM;
    case 30: return fam(t, n->first, integer, depth + 1) == F_NUM ? F_NUM : F_NONE;
    case 37: case 115: *integer = 1; return F_NUM;
    case 47: case 95: case 96: return F_TEXT;
    default: return F_NONE;
  }
}

int cat(Tr& t, const char* s) { return varcat(t.text, s); }

int tr_value(Tr& t, int node);
int tr_bool(Tr& t, int node);

// A constant (or any expression the server evaluates now) as a bound
// value of its own type.
int bind_value(Tr& t, TypedValue* v) {
  int type = 0, k = 0;
  switch (v->type) {
    case VT_INT: type = 302; break;
    case VT_DECIMAL: type = 303; break;
    case VT_DOUBLE: type = 305; break;
    case VT_DATE: type = 307; break;
    case VT_LONGTEXT: {
      int len = v->text != nullptr ? v->text->len : 0;
      if (len > kValTextRoom) return seterr(E_TYPE, "ana_wher");
      type = 378;
      k = len;
      break;
    }
    default: return seterr(E_TYPE, "ana_wher");
  }
  int r = sql_dialect()->marker(t.text, *t.markers);
  if (r >= 0) r = sql_bindval(t.b, v, type, k);
  if (r < 0) return r;
  ++*t.markers;
  return kTrExact;
}

// A number compared with an integer column, made a whole number so that
// the database compares integers and selects exactly what the condition
// selects: dir > 0 rounds a fraction up (a lower bound), dir < 0 down (an
// upper bound). Returns 1 when v was whole (now VT_INT), 0 when it had a
// fraction (moved by dir, now VT_INT, unless dir is 0), -1 when it lies
// outside the integers (v unchanged).
int whole_value(TypedValue* v, int dir) {
  if (v->type == VT_INT) return 1;
  if (v->type != VT_DECIMAL && v->type != VT_DOUBLE) return -1;
  TypedValue d = *v;
  int32_t n = 0;
  if (todcb(&d) < 0) {
    raz_err();
    return -1;
  }
  int negative = dcbsgn(&d.decimal) < 0;
  int cut = dcbint(&d.decimal);
  if (dcblng(&d.decimal, &n) < 0) {
    raz_err();
    return -1;
  }
  if (cut && dir != 0) {
    if ((dir > 0 && !negative && n == INT32_MAX) || (dir < 0 && negative && n == -INT32_MAX)) return -1;
    if (dir > 0 && !negative) ++n;
    if (dir < 0 && negative) --n;
  }
  if (cut && dir == 0) return 0;
  *v = TypedValue{};
  v->type = VT_INT;
  v->integer = n;
  return cut ? 0 : 1;
}

bool int_column(const ExprNode* n) {
  return n != nullptr && n->code == ND_FIELD && n->vtype >= 300 && n->vtype <= 302;
}

int tr_const(Tr& t, int node) {
  TypedValue v{};
  int r = evafsr(&v, t.u, node);
  if (r >= 0) r = bind_value(t, &v);
  if (v.text != nullptr) tmg_free(v.text->zone);
  return r;
}

int tr_func(Tr& t, const ExprNode* n, int fn) {
  const char* name = sql_dialect()->fname[fn];
  if (name == nullptr) return kTrNone;
  if (fn == SF_LENGTH && (sql_dialect()->props & kDpLength) == 0) return kTrNone;
  int r = cat(t, name);
  if (r >= 0) r = cat(t, "( ");
  if (r < 0) return r;
  r = tr_value(t, n->first);
  if (r != kTrExact) return r;
  r = cat(t, " )");
  return r < 0 ? r : kTrExact;
}

int tr_value(Tr& t, int node) {
  const ExprNode* n = sql_node(t.u, node);
  if (n == nullptr) return seterr(E_INVALID, "ana_wher");
  if (++t.depth > kFsrDepthMax) return seterr(E_INVALID, "ana_wher");
  Mark m = mark(t);
  int r = kTrNone;
  int i1 = 0, i2 = 0;
  switch (n->code) {
    case 302: case 303: case 307: case 378: case 381: case 306:
      r = tr_const(t, node);
      break;
    case ND_FIELD: {
      char col[kSqlNameRoom];
      r = sql_colref(col, t.st, t.u, node, t.link, 0);
      if (r >= 0) r = cat(t, col);
      if (r >= 0) r = kTrExact;
      break;
    }
    case 256:
      if (fam(t, n->first, &i1) != F_NUM) break;
      r = cat(t, " - (");
      if (r >= 0) r = tr_value(t, n->first);
      if (r == kTrExact) r = cat(t, ")");
      break;
    case 258: case 259: case 260: case 261: {
      int fa = fam(t, n->first, &i1), fb = fam(t, n->second, &i2);
      bool ok = fa == F_NUM && fb == F_NUM;
      if (n->code == 261 && (i1 || i2)) ok = false;  // SQL truncates
      if (n->code == 258 && fa == F_TEXT && fb == F_TEXT)
        ok = (sql_dialect()->props & kDpTextPlus) != 0;
      if (!ok) break;
      static const char* ops[] = {" + ", " - ", " * ", " / "};
      r = cat(t, "(");
      if (r >= 0) r = tr_value(t, n->first);
      if (r == kTrExact) r = cat(t, ops[n->code - 258]);
      if (r >= 0 && r != kTrNone) r = tr_value(t, n->second);
      if (r == kTrExact) r = cat(t, ")");
      break;
    }
    case 30: r = tr_func(t, n, SF_ABS); break;
    case 37: r = tr_func(t, n, SF_LENGTH); break;
    case 47: r = tr_func(t, n, SF_CHR); break;
    case 95: r = tr_func(t, n, SF_UPPER); break;
    case 96: r = tr_func(t, n, SF_LOWER); break;
    case 115: r = tr_func(t, n, SF_ASCII); break;
    default: break;
  }
  --t.depth;
  if (r < 0) return r;
  if (r != kTrExact) {
    restore(t, m);
    return kTrNone;
  }
  return kTrExact;
}

// The integer constant c of a pattern or list comparison (a decimal is
// made an integer), or false.
bool int_const(Tr& t, int node, int32_t* c) {
  const ExprNode* n = sql_node(t.u, node);
  if (n == nullptr || (n->code != 302 && n->code != 303)) return false;
  TypedValue v{};
  if (evafsr(&v, t.u, node) < 0) {
    raz_err();
    return false;
  }
  if (v.type == VT_DECIMAL) {
    // Only a whole decimal keeps its meaning as an integer.
    TypedValue w = v;
    if (toint(&w) < 0) {
      raz_err();
      return false;
    }
    TypedValue back = w;
    int cmp = 1;
    if (todcb(&back) < 0 || cmpval(&back, &v, &cmp) < 0 || cmp != 0) {
      raz_err();
      return false;
    }
    v = w;
  }
  if (v.type != VT_INT) return false;
  *c = v.integer;
  return true;
}

bool holds(int op, int32_t x, int32_t c) {
  switch (op) {
    case 267: return x > c;
    case 268: return x >= c;
    case 269: return x < c;
    case 270: return x <= c;
    case 271: return x == c;
    default: return x != c;
  }
}

// "f(...) op c" where pat gives 1 (match) or 0, and find gives the
// position 1..m of the first equal value or 0. The test is written only
// when it splits exactly between "found" and "not found": 1 IN / LIKE,
// -1 NOT IN / NOT LIKE, 0 no text (the row test decides). The pattern
// node's value type inverts its result.
int sense(const Tr& t, const ExprNode* f, int op, int32_t c) {
  int32_t m = 1;
  if (f->code == 98) {
    m = 0;
    const ExprNode* sn = sql_node(t.u, f->first);
    for (int a = sn != nullptr ? sn->next : 0; a != 0 && m <= kFsrDepthMax; ++m) {
      const ExprNode* an = sql_node(t.u, a);
      if (an == nullptr) return 0;
      a = an->next;
    }
  }
  bool none = holds(op, 0, c);
  bool found = holds(op, 1, c);
  for (int32_t x = 2; x <= m; ++x)
    if (holds(op, x, c) != found) return 0;
  if (none == found) return 0;
  int s = found ? 1 : -1;
  if (f->code == 65 && (f->vtype & 1) != 0) s = -s;
  return s;
}

// 1 when node is a text as a column holds it: a text field, or upper or
// lower of one (the empty text is there one blank).
bool stored_text(const Tr& t, int node, int depth = 0) {
  const ExprNode* n = sql_node(t.u, node);
  if (n == nullptr || depth > kFsrDepthMax) return false;
  int ignore = 0;
  if (n->code == ND_FIELD) return fam(t, node, &ignore) == F_TEXT;
  return (n->code == 95 || n->code == 96) && stored_text(t, n->first, depth + 1);
}

int tr_special(Tr& t, const ExprNode* f, int op, int32_t c) {
  int s = sense(t, f, op, c);
  if (s == 0) return kTrNone;
  int subj = f->first;
  const ExprNode* sn = sql_node(t.u, subj);
  if (sn == nullptr) return seterr(E_INVALID, "ana_wher");
  int ignore = 0;
  if (f->code == 65) {
    if (sn->code != ND_FIELD && sn->code != 47 && sn->code != 95 && sn->code != 96 &&
        sn->code != 115)
      return kTrNone;
    if (fam(t, subj, &ignore) != F_TEXT) return kTrNone;
    const ExprNode* pn = sql_node(t.u, sn->next);
    if (pn == nullptr || (pn->code != 378 && pn->code != 306)) return kTrNone;
    TypedValue pv{};
    int r = evafsr(&pv, t.u, sn->next);
    if (r < 0 || pv.type != VT_LONGTEXT) {
      if (pv.text != nullptr) tmg_free(pv.text->zone);
      if (r < 0) return r;
      return kTrNone;
    }
    // The pattern in SQL form: * -> %, ? -> _, the escape character and
    // the SQL wildcards escaped; ! and # (a letter, a digit) have none.
    char16_t like[2 * kValTextRoom + 1];
    int k = 0;
    bool ok = true;
    const WString* w = pv.text;
    for (int i = 0; i < w->len && ok; ++i) {
      char16_t ch = w->text[i];
      if (ch == u'!' || ch == u'#') ok = false;
      else if (ch == u'*') like[k++] = u'%';
      else if (ch == u'?') like[k++] = u'_';
      else {
        if (ch == u'%' || ch == u'_' || ch == u'\\') like[k++] = u'\\';
        like[k++] = ch;
      }
    }
    like[k] = 0;
    // The empty text is stored as one blank, a text of one character for
    // the database: where the pattern tells the empty text from a blank,
    // the stored blank is taken for the empty text (added to the rows LIKE
    // selects, or taken out of them).
    std::u16string own(w->text, static_cast<size_t>(w->len));
    bool on_empty = stupat(u"", own.c_str()) != 0;
    int blank = 0;
    if (on_empty != (stupat(u" ", own.c_str()) != 0)) {
      if (!stored_text(t, subj)) ok = false;
      blank = (s > 0 ? on_empty : !on_empty) ? 1 : -1;
    }
    if (!ok || k > kValTextRoom) {
      tmg_free(pv.text->zone);
      return kTrNone;
    }
    r = val_settext(&pv, like, k);
    TypedValue one{};
    if (r >= 0 && blank != 0) r = val_settext(&one, u" ", 1);
    int rr = r;
    if (rr >= 0) rr = cat(t, "(");
    if (rr >= 0) rr = tr_value(t, subj);
    if (rr == kTrExact) rr = cat(t, s > 0 ? " LIKE " : " NOT LIKE ");
    if (rr >= 0 && rr != kTrNone) rr = bind_value(t, &pv);
    if (rr == kTrExact) rr = cat(t, " ESCAPE '\\'");
    if (rr == kTrExact && blank != 0) rr = cat(t, blank > 0 ? " OR " : " AND ");
    if (rr == kTrExact && blank != 0) rr = tr_value(t, subj);
    if (rr == kTrExact && blank != 0) rr = cat(t, blank > 0 ? " = " : " <> ");
    if (rr == kTrExact && blank != 0) rr = bind_value(t, &one);
    if (rr == kTrExact) rr = cat(t, ")");
    tmg_free(pv.text->zone);
    if (one.text != nullptr) tmg_free(one.text->zone);
    return rr < 0 ? rr : rr == kTrNone ? kTrNone : kTrExact;
  }
  // find(x, v1, v2, ...): x IN (v1, v2, ...)
  int fs = fam(t, subj, &ignore);
  if (fs == F_NONE || sn->next == 0) return kTrNone;
  int r = cat(t, "(");
  if (r >= 0) r = tr_value(t, subj);
  if (r == kTrExact) r = cat(t, s > 0 ? " IN " : " NOT IN ");
  if (r >= 0 && r != kTrNone) r = cat(t, " (");
  int steps = 0;
  for (int a = sn->next; a != 0 && r >= 0 && r != kTrNone; ++steps) {
    const ExprNode* an = sql_node(t.u, a);
    if (an == nullptr || steps > kFsrDepthMax) return seterr(E_INVALID, "ana_wher");
    if (fam(t, a, &ignore) != fs) return kTrNone;
    if (a != sn->next) r = cat(t, ", ");
    if (r >= 0) r = tr_value(t, a);
    a = an->next;
  }
  if (r == kTrExact) r = cat(t, ") )");
  return r < 0 ? r : r == kTrNone ? kTrNone : kTrExact;
}

int tr_cmp(Tr& t, int node, const ExprNode* n) {
  static const char* ops[] = {" > ", " >= ", " < ", " <= ", " = ", " != "};
  const ExprNode* a = sql_node(t.u, n->first);
  const ExprNode* b = sql_node(t.u, n->second);
  if (a == nullptr || b == nullptr) return seterr(E_INVALID, "ana_wher");
  int32_t c = 0;
  if ((a->code == 65 || a->code == 98) && int_const(t, n->second, &c))
    return tr_special(t, a, n->code, c);
  if ((b->code == 65 || b->code == 98) && int_const(t, n->first, &c)) {
    int op = n->code;
    switch (op) {
      case 267: op = 269; break;
      case 268: op = 270; break;
      case 269: op = 267; break;
      case 270: op = 268; break;
      default: break;
    }
    return tr_special(t, b, op, c);
  }
  (void)node;
  int i1 = 0, i2 = 0;
  int fa = fam(t, n->first, &i1), fb = fam(t, n->second, &i2);
  if (fa == F_NONE || fa != fb) return kTrNone;
  // An integer column against a decimal constant: the constant made whole
  // (K < 2.5 is K <= 2, K > 2.5 is K >= 3; = and != with a fraction are
  // left to the row test).
  bool left = int_column(a) && b->code == 303, right = int_column(b) && a->code == 303;
  if (left || right) {
    int op = n->code;
    if (right) op = op == 267 ? 269 : op == 268 ? 270 : op == 269 ? 267 : op == 270 ? 268 : op;
    TypedValue v{};
    int r = evafsr(&v, t.u, left ? n->second : n->first);
    if (r < 0) return r;
    int w = whole_value(&v, op == 267 || op == 268 ? 1 : op == 269 || op == 270 ? -1 : 0);
    if (w < 0 || (w == 0 && (op == 271 || op == 272))) return kTrNone;
    if (w == 0) op = op == 267 || op == 268 ? 268 : 270;
    r = tr_value(t, left ? n->first : n->second);
    if (r == kTrExact) r = cat(t, ops[op - 267]);
    if (r >= 0 && r != kTrNone) r = bind_value(t, &v);
    return r;
  }
  int r = tr_value(t, n->first);
  if (r == kTrExact) r = cat(t, ops[n->code - 267]);
  if (r >= 0 && r != kTrNone) r = tr_value(t, n->second);
  return r;
}

int tr_bool(Tr& t, int node) {
  const ExprNode* n = sql_node(t.u, node);
  if (n == nullptr) return seterr(E_INVALID, "ana_wher");
  if (++t.depth > kFsrDepthMax) return seterr(E_INVALID, "ana_wher");
  Mark m = mark(t);
  int r = kTrNone;
  if (n->code == 266 || n->code == 264) {
    bool is_and = n->code == 266;
    r = cat(t, "(");
    int ra = r < 0 ? r : tr_bool(t, n->first);
    Mark mid = mark(t);
    int rb = kTrNone;
    if (ra >= 0) {
      r = ra == kTrNone ? 0 : cat(t, is_and ? " And " : " Or ");
      rb = r < 0 ? r : tr_bool(t, n->second);
    }
    if (ra < 0 || rb < 0) {
      r = ra < 0 ? ra : rb;
    } else if (is_and) {
      if (ra == kTrNone && rb == kTrNone) {
        r = kTrNone;
      } else {
        if (rb == kTrNone) restore(t, mid);  // drops " And "
        r = cat(t, ")");
        if (r >= 0) r = ra == kTrExact && rb == kTrExact ? kTrExact : kTrPart;
      }
    } else {
      if (ra == kTrNone || rb == kTrNone) {
        r = kTrNone;
      } else {
        r = cat(t, ")");
        if (r >= 0) r = ra == kTrExact && rb == kTrExact ? kTrExact : kTrPart;
      }
    }
  } else if (n->code >= 267 && n->code <= 272) {
    r = tr_cmp(t, node, n);
  }
  --t.depth;
  if (r < 0) return r;
  if (r == kTrNone) restore(t, m);
  return r;
}

}  // namespace

int ana_wher(CodeUnit* u, TextBuf* text, SqlBinds* b, int* markers, SqlTable* st, int node,
             int link) {
  Tr t{st, u, text, b, markers, link, 0};
  int r = tr_bool(t, node);
  if (r < 0) return r;
  return r == kTrExact ? 0 : node;
}

// ---- column references ----

// The table of request `st` + `link` that a field reference names, or
// null.
SqlTable* ref_table(SqlTable* st, int id, int link) {
  if (id == st->handle) return st;
  if (link >= 1 && link <= kSqlLinks && st->links[link] != nullptr) {
    const SqlLink* l = st->links[link];
    for (int i = 0; i < l->n; ++i)
      if (l->handle[i] == id) return sql_state(id);
  }
  return nullptr;
}

int sql_colref(char* out, SqlTable* st, CodeUnit* u, int node, int link, int target) {
  const ExprNode* n = sql_node(u, node);
  if (n == nullptr || n->code != ND_FIELD) return seterr(E_INVALID, "CHAMFI");
  SqlTable* ft = ref_table(st, n->oper & 0xff, link);
  if (ft == nullptr) return seterr(E_INVALID, "CHAMFI");
  int len = valsiz(n->vtype, n->second);
  if (len <= 0 || n->first + len > ft->fsr->reclen) return seterr(E_INVALID, "CHAMFI");
  out[0] = '\0';
  SqlDialect* d = sql_dialect();
  int r = (target ? d->subcol2 : d->subcol)(out, ft->handle, n->first, len);
  return r < 0 ? r : 0;
}

// ---- pre-selection ----

namespace {

constexpr int kSqlExcluded = 8;   // excluded values of one column

struct Bound {
  SqlTable* t;
  int32_t off;
  int32_t len;
  int16_t vtype;
  uint8_t size;
  bool has_lo, lo_in, has_hi, hi_in;
  TypedValue lo, hi;
  int nex;
  TypedValue ex[kSqlExcluded];
};

struct Bounds {
  int n = 0;
  int values = 0;
  Bound b[kSqlBounds];
  ~Bounds() {
    for (int i = 0; i < n; ++i) {
      auto drop = [](TypedValue& v) {
        if (v.text != nullptr) tmg_free(v.text->zone);
        v.text = nullptr;
      };
      drop(b[i].lo);
      drop(b[i].hi);
      for (int k = 0; k < b[i].nex; ++k) drop(b[i].ex[k]);
    }
  }
};

int cmpv(TypedValue* a, TypedValue* b, int* c) {
  TypedValue x{}, y{};
  int r = cpyval(&x, a);
  if (r >= 0) r = cpyval(&y, b);
  if (r >= 0) r = cmpval(&x, &y, c);
  if (x.text != nullptr) tmg_free(x.text->zone);
  if (y.text != nullptr) tmg_free(y.text->zone);
  return r;
}

Bound* bound_of(Bounds& bs, SqlTable* t, const ExprNode* f) {
  for (int i = 0; i < bs.n; ++i)
    if (bs.b[i].t == t && bs.b[i].off == f->first && bs.b[i].vtype == f->vtype) return &bs.b[i];
  if (bs.n >= kSqlBounds) return nullptr;
  Bound* b = &bs.b[bs.n++];
  *b = Bound{};
  b->t = t;
  b->off = f->first;
  b->len = valsiz(f->vtype, f->second);
  b->vtype = static_cast<int16_t>(f->vtype);
  b->size = static_cast<uint8_t>(f->second);
  return b;
}

int set_val(TypedValue* dst, TypedValue* src) {
  if (dst->text != nullptr) tmg_free(dst->text->zone);
  *dst = TypedValue{};
  return cpyval(dst, src);
}

// A lower bound v (inclusive `in`): kept when tighter; at the same value
// it becomes strict when either is strict.
int add_lo(Bound* b, TypedValue* v, bool in) {
  if (!b->has_lo) {
    b->has_lo = true;
    b->lo_in = in;
    return set_val(&b->lo, v);
  }
  int c = 0;
  if (int r = cmpv(v, &b->lo, &c); r < 0) return r;
  if (c > 0) {
    b->lo_in = in;
    return set_val(&b->lo, v);
  }
  if (c == 0) b->lo_in = b->lo_in && in;
  return 0;
}

// An upper bound: kept when tighter; at the same value it becomes strict
// when either is strict (the comparisons are joined by And).
int add_hi(Bound* b, TypedValue* v, bool in) {
  if (!b->has_hi) {
    b->has_hi = true;
    b->hi_in = in;
    return set_val(&b->hi, v);
  }
  int c = 0;
  if (int r = cmpv(v, &b->hi, &c); r < 0) return r;
  if (c < 0) {
    b->hi_in = in;
    return set_val(&b->hi, v);
  }
  if (c == 0) b->hi_in = b->hi_in && in;
  return 0;
}

// A comparison of the chain as a bound or an excluded value of its
// column. One that gives none (a value of another family than the column,
// a text too long to bind, an excluded value or a bound beyond the room)
// is left to the row test, and *whole becomes false.
int collect_cmp(Bounds& bs, SqlTable* st, const SqlFrm& f, int k, int link, bool* whole) {
  const ExprNode* n = sql_node(f.unit, f.cmp[k]);
  if (n == nullptr) return seterr(E_INVALID, "ana_wher");
  const ExprNode* a = sql_node(f.unit, n->first);
  int fnode = n->first, cnode = n->second;
  if (a == nullptr || a->code != ND_FIELD) {
    fnode = n->second;
    cnode = n->first;
  }
  const ExprNode* fld = sql_node(f.unit, fnode);
  if (fld == nullptr) return seterr(E_INVALID, "ana_wher");
  SqlTable* t = ref_table(st, fld->oper & 0xff, link);
  if (t == nullptr) return seterr(E_INVALID, "CHAMFI");
  // Only values of the column's family give bounds (a text compared with
  // a number follows the server's conversions, not the database's).
  TypedValue v{};
  int r = evafsr(&v, f.unit, cnode);
  if (r < 0) return r;
  struct Drop {
    TypedValue* v;
    ~Drop() {
      if (v->text != nullptr) tmg_free(v->text->zone);
    }
  } drop{&v};
  int vf = v.type == VT_LONGTEXT ? F_TEXT : v.type == VT_DATE ? F_DATE
           : (v.type == VT_INT || v.type == VT_DECIMAL || v.type == VT_DOUBLE) ? F_NUM : F_NONE;
  int op = f.cmpop[k] + 256;
  Bound* b = nullptr;
  if (vf == F_NONE || vf != fam_of_type(fld->vtype) ||
      (v.type == VT_LONGTEXT && v.text != nullptr && v.text->len > kValTextRoom) ||
      bs.values >= kSqlBounds || (b = bound_of(bs, t, fld)) == nullptr ||
      (op == 272 && b->nex >= kSqlExcluded)) {
    *whole = false;
    return 0;
  }
  ++bs.values;
  switch (op) {
    case 271: r = add_lo(b, &v, true); if (r >= 0) r = add_hi(b, &v, true); break;
    case 267: r = add_lo(b, &v, false); break;
    case 268: r = add_lo(b, &v, true); break;
    case 269: r = add_hi(b, &v, false); break;
    case 270: r = add_hi(b, &v, true); break;
    case 272:
      b->ex[b->nex] = TypedValue{};
      r = cpyval(&b->ex[b->nex++], &v);
      break;
    default: *whole = false; break;
  }
  return r;
}

// Mode 5 read conditions: every part of the key equal to its value.
int collect_exact(Bounds& bs, SqlTable* st, const SqlFrm& f, int k, int link) {
  const ExprNode* n = sql_node(f.unit, f.exact[k]);
  if (n == nullptr) return seterr(E_INVALID, "ana_wher");
  if ((n->oper & kModeMask) != RM_EQ) return 0;
  SqlTable* t = ref_table(st, n->vtype & 0xff, link);
  const ExprNode* kn = sql_node(f.unit, n->second);
  if (t == nullptr || kn == nullptr) return 0;
  int key = kn->oper;
  if (key < 1 || key > kFsrKeys || t->keys[key].nparts == 0 || t->keys[key].computed) return 0;
  const SqlKey& sk = t->keys[key];
  int parts = kn->first > 0 && kn->first < sk.nparts ? kn->first : sk.nparts;
  int e = n->first;
  for (int p = 0; p < parts && e != 0; ++p) {
    const ExprNode* en = sql_node(f.unit, e);
    if (en == nullptr) return seterr(E_INVALID, "ana_wher");
    TypedValue v{};
    int r = evafsr(&v, f.unit, e);
    if (r < 0) return r;
    const SqlCell& c = t->cells[sk.col[p]];
    ExprNode fld{};
    fld.first = static_cast<uint16_t>(sk.off[p]);
    fld.vtype = static_cast<uint16_t>(c.type + 256);
    fld.second = c.size;
    int vf = v.type == VT_LONGTEXT ? F_TEXT : v.type == VT_DATE ? F_DATE : F_NUM;
    if (vf == fam_of_type(fld.vtype) &&
        !(v.type == VT_LONGTEXT && v.text != nullptr && v.text->len > kValTextRoom)) {
      Bound* b = bs.values < kSqlBounds ? bound_of(bs, t, &fld) : nullptr;
      if (b != nullptr) {
        ++bs.values;
        r = add_lo(b, &v, true);
        if (r >= 0) r = add_hi(b, &v, true);
      }
    }
    if (v.text != nullptr) tmg_free(v.text->zone);
    if (r < 0) return r;
    e = en->next;
  }
  return 0;
}

int bind_bound(TextBuf* text, SqlBinds* b, int* markers, TypedValue* v) {
  CodeUnit* none = nullptr;
  Tr t{nullptr, none, text, b, markers, 0, 0};
  return bind_value(t, v);
}

}  // namespace

int sql_presel(TextBuf* text, SqlBinds* b, int markers, SqlTable* st, int link, int* whole) {
  Bounds* bs = new Bounds();
  bool all = sql_exact(st, link) != 0;
  int r = 0;
  for (int n = 1; n <= kFsrFormulas && r >= 0; ++n) {
    const SqlFrm& f = st->frm[n];
    if (!f.used || (f.link != 0 && f.link != link)) continue;
    for (int k = 0; k < f.ncmp && r >= 0; ++k) r = collect_cmp(*bs, st, f, k, link, &all);
    for (int k = 0; k < f.nexact && r >= 0; ++k) r = collect_exact(*bs, st, f, k, link);
  }
  bool where = std::strstr(text->text, "\nWhere ") != nullptr;
  SqlDialect* d = sql_dialect();
  for (int i = 0; i < bs->n && r >= 0; ++i) {
    Bound& bd = bs->b[i];
    // An integer column compares with whole numbers: a lower bound with a
    // fraction is rounded up, an upper one down, both then inclusive; an
    // excluded value with a fraction excludes nothing; a bound beyond the
    // integers is dropped.
    bool skip[8] = {};
    if (bd.vtype >= 300 && bd.vtype <= 302) {
      int w = bd.has_lo ? whole_value(&bd.lo, 1) : 1;
      if (w < 0) bd.has_lo = false;
      if (w == 0) bd.lo_in = true;
      w = bd.has_hi ? whole_value(&bd.hi, -1) : 1;
      if (w < 0) bd.has_hi = false;
      if (w == 0) bd.hi_in = true;
      for (int k = 0; k < bd.nex; ++k) skip[k] = whole_value(&bd.ex[k], 0) != 1;
    }
    // Excluded values: on an inclusive bound it makes the bound strict,
    // outside the range it is dropped, else it is written as <>.
    bool keep[kSqlExcluded] = {};
    for (int k = 0; k < bd.nex && r >= 0; ++k) {
      if (skip[k]) continue;
      int cl = 1, ch = -1;
      if (bd.has_lo) r = cmpv(&bd.ex[k], &bd.lo, &cl);
      if (r >= 0 && bd.has_hi) r = cmpv(&bd.ex[k], &bd.hi, &ch);
      if (r < 0) break;
      if (bd.has_lo && cl == 0 && bd.lo_in) bd.lo_in = false;
      else if (bd.has_hi && ch == 0 && bd.hi_in) bd.hi_in = false;
      else if ((bd.has_lo && cl <= 0) || (bd.has_hi && ch >= 0)) continue;
      else keep[k] = true;
    }
    if (r < 0) break;
    char col[kSqlNameRoom] = "";
    r = d->subcol(col, bd.t->handle, bd.off, bd.len);
    if (r < 0) break;
    auto intro = [&]() {
      int rr = varcat(text, where ? "\nAnd " : "\nWhere ");
      where = true;
      return rr;
    };
    int eq = 1;
    if (bd.has_lo && bd.has_hi && bd.lo_in && bd.hi_in) r = cmpv(&bd.lo, &bd.hi, &eq);
    if (r < 0) break;
    if (bd.has_lo && bd.has_hi && bd.lo_in && bd.hi_in && eq == 0) {
      r = intro();
      if (r >= 0) r = varcat(text, col);
      if (r >= 0) r = varcat(text, " =");
      if (r >= 0) r = bind_bound(text, b, &markers, &bd.lo);
    } else {
      if (bd.has_lo) {
        r = intro();
        if (r >= 0) r = varcat(text, col);
        if (r >= 0) r = varcat(text, bd.lo_in ? " >=" : " >");
        if (r >= 0) r = bind_bound(text, b, &markers, &bd.lo);
      }
      if (r >= 0 && bd.has_hi) {
        r = intro();
        if (r >= 0) r = varcat(text, col);
        if (r >= 0) r = varcat(text, bd.hi_in ? " <=" : " <");
        if (r >= 0) r = bind_bound(text, b, &markers, &bd.hi);
      }
    }
    for (int k = 0; k < bd.nex && r >= 0; ++k) {
      if (!keep[k]) continue;
      r = intro();
      if (r >= 0) r = varcat(text, col);
      if (r >= 0) r = varcat(text, " <>");
      if (r >= 0) r = bind_bound(text, b, &markers, &bd.ex[k]);
    }
  }
  delete bs;
  // The remaining conjuncts that translate.
  for (int n = 1; n <= kFsrFormulas && r >= 0; ++n) {
    const SqlFrm& f = st->frm[n];
    if (!f.used || (f.link != 0 && f.link != link)) continue;
    for (int k = 0; k < f.nrest && r >= 0; ++k) {
      int len0 = text->len;
      r = varcat(text, where ? "\nAnd " : "\nWhere ");
      if (r < 0) break;
      Tr t{st, f.unit, text, b, &markers, link, 0};
      int res = tr_bool(t, f.rest[k]);
      if (res < 0) {
        r = res;
      } else if (res == kTrNone) {
        varcut(text, len0);
      } else {
        where = true;
      }
    }
  }
  if (whole != nullptr) *whole = all ? 1 : 0;
  return r < 0 ? r : markers;
}

}  // namespace tmr

namespace tmr {

int sql_exprtext(TextBuf* text, SqlTable* st, CodeUnit* u, int node, SqlBinds* b, int* markers,
                 int link, int* family, int* integer) {
  Tr t{st, u, text, b, markers, link, 0};
  *family = fam(t, node, integer);
  int r = tr_value(t, node);
  return r < 0 ? r : r == kTrExact ? 0 : 1;
}

int sql_jointext(TextBuf* text, SqlTable* st, CodeUnit* u, int node, SqlBinds* b, int* markers,
                 int link) {
  int family = 0, integer = 0;
  int r = sql_exprtext(text, st, u, node, b, markers, link, &family, &integer);
  if (r <= 0) return r;
  const ExprNode* n = sql_node(u, node);
  const char* word = n != nullptr ? kw_name(KW_FUNCTION, n->code) : "";
  return seterr(E_NOTAVAIL, word[0] != '\0' ? word : "Link");
}

}  // namespace tmr
