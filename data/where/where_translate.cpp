// where_translate.cpp - the translation of one node (ana_wher) and the
// hooks of the operators, built-ins and variables.
//
// Every hook returns the node it built in the new unit, or 0 with the
// value it computed here in *v, or an error. A value computed here enters
// the new unit only as a constant node (whr_cst), so a program value never
// changes what the server reads.
//
// NOTES
// - Operators over two constants are computed on the constants alone (a
//   scratch unit in the table's zone), never by evaluating the source node
//   again, so a side folded away (and, or, an empty substring) is not read
//   from the program's copy of the record.
// - A call whose arguments read fields must be one the servers evaluate
//   (the server node table): otherwise error 4 named by its keyword.
#include <cstring>
#include <string>

#include "core/mem/mem.h"
#include "core/text/text.h"
#include "data/server_formula/server_formula.h"
#include "data/table_slots/table_slots.h"
#include "data/where/where.h"
#include "data/where/where_internal.h"
#include "lang/eval/eval.h"
#include "lang/parse/parse.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

// A unit set up in `zone` for a computation, its pools freed when it goes
// (the zone is not freed).
struct Scratch {
  CodeUnit u{};
  explicit Scratch(ZoneHandle zone) {
    u.zone = zone;
    ini_ctx(&u);
  }
  ~Scratch() { fre_exp(&u); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
};

// A compile context in a zone of its own, freed when it goes.
struct TrCompiled {
  CodeUnit u{};
  ~TrCompiled() {
    if (u.zone != 0 && tmg_index(u.zone) != 0) tmg_free(u.zone);
  }
};

int here(CodeUnit* src, int node, TypedValue* v) {
  int r = calchk(v, src, node);
  return r < 0 ? r : 0;
}

// Computes operator `code` over constants a (and b) into v.
int fold(ZoneHandle zone, const ExprNode& n, TypedValue* a, TypedValue* b, TypedValue* v) {
  Scratch s(zone);
  int x = whr_cst(&s.u, a);
  int y = (x >= 0 && b != nullptr) ? whr_cst(&s.u, b) : 0;
  if (x < 0) return x;
  if (y < 0) return y;
  int z = newep(&s.u, n.code, n.oper, x, y, n.vtype, 0);
  if (z < 0) return z;
  return here(&s.u, z, v);
}

// Truth of a constant: 1, 0 or an error.
int truth(const TypedValue* a) {
  TypedValue t{};
  int r = cpyval(&t, a);
  if (r >= 0) r = tobool(&t);
  if (t.type == VT_LONGTEXT) tmp_free(&t);
  if (r < 0) return r;
  return r == 1 ? 0 : 1;
}

// ---- hooks ----

int h_none(CodeUnit*, int, CodeUnit* src, int node, TypedValue* v) { return here(src, node, v); }

int h_unary(CodeUnit* nu, int slot, CodeUnit* src, int node, TypedValue* v) {
  const ExprNode n = *whr_node(src, node);
  EvalTemp a;
  int r = ana_wher(nu, slot, src, n.first, &a.v);
  if (r < 0) return r;
  if (r == 0) return fold(nu->zone, n, &a.v, nullptr, v);
  return newep(nu, n.code, n.oper, r, 0, n.vtype, 0);
}

// 1 when node `node` of nu is a reference to an 8-bit text field.
bool text8_field(CodeUnit* nu, int node) {
  if (node <= 0) return false;
  const ExprNode* f = gtep(nu, node);
  return f->code == ND_FIELD && f->vtype == VT_TEXT8;
}

int h_binary(CodeUnit* nu, int slot, CodeUnit* src, int node, TypedValue* v) {
  const ExprNode n = *whr_node(src, node);
  EvalTemp a, b;
  int ra = ana_wher(nu, slot, src, n.first, &a.v);
  if (ra < 0) return ra;
  int rb = ana_wher(nu, slot, src, n.second, &b.v);
  if (rb < 0) return rb;
  if (ra == 0 && rb == 0) return fold(nu->zone, n, &a.v, &b.v, v);
  // A text compared with an 8-bit field is compared as the field would
  // hold it.
  if (n.code >= ND_GT && n.code <= ND_NE) {
    if (ra == 0 && text8_field(nu, rb)) fit_text8(&a.v);
    if (rb == 0 && text8_field(nu, ra)) fit_text8(&b.v);
  }
  if (ra == 0) ra = whr_cst(nu, &a.v);
  if (ra < 0) return ra;
  if (rb == 0) rb = whr_cst(nu, &b.v);
  if (rb < 0) return rb;
  return newep(nu, n.code, n.oper, ra, rb, n.vtype, 0);
}

// Or and and: a constant side equal to `absorbing` (1 for or, 0 for and)
// decides the whole; a constant side of the other value gives the other
// side's result.
int logic(CodeUnit* nu, int slot, CodeUnit* src, int node, TypedValue* v, int absorbing) {
  const ExprNode n = *whr_node(src, node);
  EvalTemp a, b;
  int ra = ana_wher(nu, slot, src, n.first, &a.v);
  if (ra < 0) return ra;
  if (ra == 0) {
    int t = truth(&a.v);
    if (t < 0) return t;
    if (t == absorbing) return val_setint(v, absorbing);
  }
  int rb = ana_wher(nu, slot, src, n.second, &b.v);
  if (rb < 0) return rb;
  if (rb == 0) {
    int t = truth(&b.v);
    if (t < 0) return t;
    if (t == absorbing || ra == 0) return val_setint(v, t);
    return ra;
  }
  if (ra == 0) return rb;  // a left side that does not decide
  return newep(nu, n.code, n.oper, ra, rb, n.vtype, 0);
}

int h_or(CodeUnit* nu, int slot, CodeUnit* src, int node, TypedValue* v) {
  return logic(nu, slot, src, node, v, 1);
}

int h_and(CodeUnit* nu, int slot, CodeUnit* src, int node, TypedValue* v) {
  return logic(nu, slot, src, node, v, 0);
}

// Error 4 named by the built-in when the servers cannot evaluate it.
int srv_can(int code) {
  ini_fsr();
  NodeFn fn = code >= 0 && code < kNodeCodes ? fsr_nodes()->fn[code] : nullptr;
  if (fn != nullptr && fn != bad_node) return 0;
  const char* word = kw_name(KW_FUNCTION, code);
  if (word == nullptr || word[0] == '\0') return seterr(E_NOTAVAIL, std::to_string(code).c_str());
  return seterr(E_NOTAVAIL, word);
}

// Appends `node` (a chain) to the argument chain *head.
int chain_add(CodeUnit* nu, int* head, int node) {
  if (*head == 0) {
    *head = node;
    return 0;
  }
  int r = upepnx(nu, *head, node);
  return r < 0 ? r : 0;
}

// Storage position pos (row-major) of d into its indexes.
int pos_idx(const VarDesc* d, int32_t pos, int16_t* idx) {
  int32_t sizes[kVarMaxDims], lowers[kVarMaxDims];
  int nd = give_vrange(d, sizes, lowers, kVarMaxDims);
  if (nd < 0) return nd;
  for (int k = nd - 1; k >= 0; --k) {
    int32_t s = sizes[k] > 0 ? sizes[k] : 1;
    idx[k] = static_cast<int16_t>(lowers[k] + pos % s);
    pos /= s;
  }
  return nd;
}

// An argument of an aggregate that is a program array with index ranges:
// one constant node per element, chained onto *head. Returns 1 when it
// was expanded, 0 when it is no such argument.
int expand(CodeUnit* nu, int slot, CodeUnit* src, int arg, int* head) {
  const ExprNode* p = whr_node(src, arg);
  if (p == nullptr || p->code != ND_VAR || p->second == 0) return 0;
  int f = isgfld(slot, src, arg);
  if (f != 0) return f < 0 ? f : 0;
  VarDesc* d = nullptr;
  int32_t first = 0, last = 0;
  EvalTemp val;
  int r = ev_dest(src, arg, &d, &first, &last, &val.v);
  if (r < 0) return r;
  if (r == 0) return 0;
  for (int32_t pos = first; pos <= last; ++pos) {
    int16_t idx[kVarMaxDims] = {};
    int nd = pos_idx(d, pos, idx);
    if (nd < 0) return nd;
    EvalTemp e;
    r = ld_var(d, idx, nd, &e.v);
    if (r < 0) return r;
    int c = whr_cst(nu, &e.v);
    if (c < 0) return c;
    r = chain_add(nu, head, c);
    if (r < 0) return r;
  }
  return 1;
}

int call_common(CodeUnit* nu, int slot, CodeUnit* src, int node, TypedValue* v, bool agg) {
  const ExprNode n = *whr_node(src, node);
  int head = 0;
  bool fields = false;
  // find(field, values...) of an 8-bit field compares the values as the
  // field would hold them.
  bool text8 = false;
  int steps = 0;
  for (int a = n.first; a != 0; ++steps) {
    const ExprNode* p = whr_node(src, a);
    if (p == nullptr || steps > src->exp.count) return seterr(E_INVALID, "ana_wher");
    int next = p->next;
    int r = agg ? expand(nu, slot, src, a, &head) : 0;
    if (r < 0) return r;
    if (r == 0) {
      EvalTemp t;
      r = ana_wher(nu, slot, src, a, &t.v);
      if (r < 0) return r;
      if (r > 0) fields = true;
      if (n.code == FN_FIND && a == n.first) text8 = text8_field(nu, r);
      if (r == 0 && text8) fit_text8(&t.v);
      if (r == 0) r = whr_cst(nu, &t.v);
      if (r < 0) return r;
      r = chain_add(nu, &head, r);
      if (r < 0) return r;
    }
    a = next;
  }
  if (!fields) return here(src, node, v);
  int r = srv_can(n.code);
  if (r < 0) return r;
  return newep(nu, n.code, n.oper, head, 0, n.vtype, 0);
}

int h_call(CodeUnit* nu, int slot, CodeUnit* src, int node, TypedValue* v) {
  return call_common(nu, slot, src, node, v, false);
}

int h_agg(CodeUnit* nu, int slot, CodeUnit* src, int node, TypedValue* v) {
  return call_common(nu, slot, src, node, v, true);
}

bool text_type(int t) {
  return t == VT_TEXT8 || t == VT_TEXTZ || t == VT_TEXT16 || t == VT_LONGTEXT;
}

int h_substr(CodeUnit* nu, int slot, CodeUnit* src, int node, TypedValue* v) {
  const ExprNode n = *whr_node(src, node);
  const ExprNode* a1 = whr_node(src, n.first);
  if (a1 == nullptr) return seterr(E_INVALID, "ana_wher");
  int n2 = a1->next;
  const ExprNode* a2 = whr_node(src, n2);
  int n3 = a2 != nullptr ? a2->next : 0;
  int32_t x = 0, y = 0;
  int r = n2 != 0 ? calint(src, n2, &x) : 0;
  if (r >= 0 && n3 != 0) r = calint(src, n3, &y);
  if (r < 0) return r;
  int32_t start = 1, len = 255;
  switch (n.code) {
    case FN_LEFT_S: len = x; break;
    case FN_RIGHT_S: start = x <= 1 ? 1 : x; break;
    case FN_MID_S: start = x; len = n3 != 0 ? y : 255; break;
    default: start = x; len = y - x + 1; break;  // seg$
  }
  EvalTemp t;
  int rt = ana_wher(nu, slot, src, n.first, &t.v);
  if (rt < 0) return rt;
  if (rt == 0) return here(src, node, v);
  ExprNode* f = gtep(nu, rt);
  if (f->code == ND_FIELD && f->next == 0) {
    if (!text_type(f->vtype)) return seterr(E_TYPE, kw_name(KW_FUNCTION, n.code));
    if (f->vtype != VT_LONGTEXT) {
      int chars = f->second;
      int unit = f->vtype == VT_TEXT16 ? 2 : 1;
      if (start < 1 || start > chars || len <= 0) return whr_settext(v, "", 0);
      f->first = static_cast<uint16_t>(f->first + (start - 1) * unit);
      int rest = chars - start + 1;
      f->second = static_cast<uint16_t>(rest < len ? rest : len);
      return rt;
    }
  }
  // An expression over fields: the server cuts it itself.
  TypedValue p{};
  val_setint(&p, x);
  int c2 = n2 != 0 ? whr_cst(nu, &p) : 0;
  val_setint(&p, y);
  int c3 = (c2 >= 0 && n3 != 0) ? whr_cst(nu, &p) : 0;
  if (c2 < 0) return c2;
  if (c3 < 0) return c3;
  int head = rt;
  if (c2 != 0) r = chain_add(nu, &head, c2);
  if (r >= 0 && c3 != 0) r = chain_add(nu, &head, c3);
  if (r < 0) return r;
  return newep(nu, n.code, n.oper, head, 0, n.vtype, 0);
}

int h_evalue(CodeUnit* nu, int slot, CodeUnit* src, int node, TypedValue* v) {
  const ExprNode n = *whr_node(src, node);
  EvalTemp t;
  int r = calchk(&t.v, src, n.first);
  if (r < 0) return r;
  if (t.v.type != VT_LONGTEXT) return seterr(E_TYPE, "evalue");
  std::string text = "@";
  if (t.v.text != nullptr) {
    char buf[4096];
    restostr(buf, sizeof buf, &t.v);
    text += buf;
  }
  TrCompiled c;
  r = ini_cmp(&c.u, 0);
  if (r < 0) return r;
  int root = cmp_str(&c.u, text.c_str());
  if (root < 0) return root;
  if (root == 0) return seterr(E_SYNTAX, "evalue");
  return ana_wher(nu, slot, &c.u, root, v);
}

int h_var(CodeUnit* nu, int slot, CodeUnit* src, int node, TypedValue* v) {
  const ExprNode n = *whr_node(src, node);
  if (n.second != 0 || nbepnx(src, n.first, 0) > 1) return here(src, node, v);
  int f = isgfld(slot, src, node);
  if (f < 0) return f;
  if (f == 0) return here(src, node, v);
  int fslot = f >> 8;
  FilDesc* d = gt_fil(fslot);
  if (d == nullptr) return -err_last();
  const FldDesc& fd = d->fields[(f & 0xff) - 1];
  VarDesc* vd = nullptr;
  int r = fnd_vref(src, 0, n.oper, &vd);
  if (r < 0) return r;
  int first = 0, count = fd.dim > 0 ? fd.dim : 1;
  if (n.first != 0) {
    int32_t i = 0;
    r = calint(src, n.first, &i);
    if (r < 0) return r;
    first = i - (vd != nullptr && vd->ndims == 1 ? vd->lower : 0);
    count = 1;
  }
  if (first < 0 || first + count > (fd.dim > 0 ? fd.dim : 1)) return seterr(E_INDEX, fd.name);
  int esize = valsiz(fd.type, fd.size);
  int type = fd.type == VT_TEXTZ ? static_cast<int>(VT_TEXT8) : fd.type;
  int h = whr_handle(fslot);
  int next = 0;
  for (int e = first + count - 1; e >= first; --e) {
    int64_t off = int64_t{fd.offset} + int64_t{esize} * e;
    if (off > 0xffff) return seterr(E_INDEX, fd.name);
    next = newep(nu, ND_FIELD, h, static_cast<int>(off), fd.size, type, next);
    if (next < 0) return next;
  }
  return next;
}

int h_subexp(CodeUnit* nu, int slot, CodeUnit* src, int node, TypedValue* v) {
  return ana_wher(nu, slot, src, whr_node(src, node)->oper, v);
}

int h_proc(CodeUnit* nu, int slot, CodeUnit* src, int node, TypedValue*) {
  return wanpro(nu, slot, src, node);
}

// ---- the table ----

WherHookFn g_hooks[kNodeCodes];
bool g_ready = false;

void put(int from, int to, WherHookFn fn) {
  for (int c = from; c <= to; ++c) g_hooks[c] = fn;
}

}  // namespace

int ini_wher() {
  put(0, kNodeCodes - 1, h_none);
  put(256, 257, h_unary);
  put(258, 263, h_binary);
  put(265, 265, h_binary);
  put(267, 272, h_binary);
  put(264, 264, h_or);
  put(266, 266, h_and);
  static const int kCalls[][2] = {{9, 50},  {53, 54},   {59, 59},   {64, 66},  {68, 69},
                                  {81, 82}, {86, 86},   {91, 91},   {93, 96},  {99, 102},
                                  {105, 108}, {111, 111}, {114, 115}};
  for (const auto& r : kCalls) put(r[0], r[1], h_call);
  put(73, 79, h_agg);
  put(98, 98, h_agg);
  put(55, 58, h_substr);
  put(89, 89, h_evalue);
  put(ND_VAR, ND_VAR, h_var);
  put(ND_SUBEXP, ND_SUBEXP, h_subexp);
  put(ND_KEYCMP, ND_KEYCMP, whr_keycmp);
  put(ND_PROCCALL, ND_PROCCALL, h_proc);
  g_ready = true;
  return 0;
}

WherHookFn whr_hook(int code) {
  if (!g_ready) ini_wher();
  return code >= 0 && code < kNodeCodes ? g_hooks[code] : h_none;
}

int ana_wher(CodeUnit* nu, int slot, CodeUnit* src, int node, TypedValue* v) {
  if (src == nullptr || nu == nullptr || whr_node(src, node) == nullptr)
    return seterr(E_INVALID, "ana_wher");
  return whr_hook(whr_node(src, node)->code)(nu, slot, src, node, v);
}

int whr_tr(CodeUnit* nu, int slot, CodeUnit* src, int node) {
  EvalTemp t;
  int r = ana_wher(nu, slot, src, node, &t.v);
  if (r == 0) r = whr_cst(nu, &t.v);
  return r;
}

int ana_lwher(CodeUnit* nu, int slot, CodeUnit* src, int first) {
  int head = 0;
  int steps = 0;
  for (int a = first; a != 0; ++steps) {
    const ExprNode* p = whr_node(src, a);
    if (p == nullptr || steps > src->exp.count) return seterr(E_INVALID, "ana_wher");
    int next = p->next;
    int r = whr_tr(nu, slot, src, a);
    if (r >= 0) r = chain_add(nu, &head, r);
    if (r < 0) return r;
    a = next;
  }
  return head;
}

int whr_cst(CodeUnit* nu, TypedValue* v) {
  if (v->type == VT_DOUBLE) {
    int r = todcb(v);
    if (r < 0) return r;
  }
  if (v->type == VT_EMPTY) {
    TypedValue e{};
    e.type = VT_LONGTEXT;
    return stfcst(nu, &e);
  }
  return stfcst(nu, v);
}

int tr_lst(CodeUnit* nu, int slot, CodeUnit* src, int first, int flag) {
  int head = 0;
  int count = 0;
  for (int a = first; a != 0;) {
    const ExprNode* p = whr_node(src, a);
    if (p == nullptr) return seterr(E_INVALID, "tr_lst");
    if (++count > kDynParts) return seterr(E_INVALID, "tr_lst");
    int next = p->next;
    bool desc = p->code == ND_DESC;
    int r = whr_tr(nu, slot, src, desc ? p->first : a);
    if (r >= 0 && desc) r = newep(nu, ND_DESC, 0, r, 0, flag, 0);
    if (r >= 0) r = chain_add(nu, &head, r);
    if (r < 0) return r;
    a = next;
  }
  return head;
}

int tr_upd(CodeUnit* nu, int slot, CodeUnit* src, int first) {
  // Collected first, built last to first.
  int ins[256];
  int n = 0;
  for (int i = first; i != 0;) {
    if (i < 1 || i > src->ins.count || n >= 256) return seterr(E_INVALID, "tr_upd");
    ins[n++] = i;
    i = gtins(src, i)->next;
  }
  int next = 0;
  for (int k = n - 1; k >= 0; --k) {
    const InstrRec a = *gtins(src, ins[k]);
    const ExprNode* target = whr_node(src, a.op1);
    if (target == nullptr || target->code != ND_VAR) return seterr(E_SYNTAX, "tr_upd");
    int f = isgfld(slot, src, a.op1);
    if (f < 0) return f;
    if (f == 0) return err_vref(src, 0, target->oper, E_SYNTAX);
    EvalTemp t;
    int fld = ana_wher(nu, slot, src, a.op1, &t.v);
    if (fld < 0) return fld;
    if (fld == 0 || gtep(nu, fld)->code != ND_FIELD) return seterr(E_SYNTAX, "tr_upd");
    int val = whr_tr(nu, slot, src, a.op2);
    if (val < 0) return val;
    next = newep(nu, a.opcode, 0, fld, val, a.variant, next);
    if (next < 0) return next;
  }
  return next;
}

int isgfld(int slot, CodeUnit* src, int node) {
  const ExprNode* n = whr_node(src, node);
  if (n == nullptr || (n->code != ND_VAR && n->code != ND_SYSVAR)) return seterr(E_INVALID, "isgfld");
  if (n->code == ND_SYSVAR) return 0;
  FilDesc* d = gt_fil(slot);
  if (d == nullptr) return -err_last();
  VarDesc* vd = nullptr;
  int r = fnd_vref(src, 0, n->oper, &vd);
  if (r < 0) {
    raz_err();
    return 0;
  }
  if (r == 0 || vd == nullptr) return 0;
  int slots[1 + 255];
  int count = 0;
  slots[count++] = slot;
  for (int i = 0; i < d->nlinked && i < 255 && d->linked[i] != 0; ++i) slots[count++] = d->linked[i];
  for (int i = 0; i < count; ++i) {
    FilDesc* t = gt_fil(slots[i]);
    if (t == nullptr || t->fcla == 0 || t->fcla != vd->cls) continue;
    int fld = fld_bynam(t, vd->name);
    if (fld > 0) return slots[i] * 256 + fld;
  }
  raz_err();
  return 0;
}

}  // namespace tmr
