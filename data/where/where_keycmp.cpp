// where_keycmp.cpp - the key comparison (335) and the server process call
// (350) of a condition translated for the server, and the helpers of the
// translation.
#include <cstring>

#include "core/mem/mem.h"
#include "core/text/text.h"
#include "data/table_slots/table_slots.h"
#include "data/where/where.h"
#include "data/where/where_internal.h"
#include "lang/eval/eval.h"
#include "lang/parse/parse.h"

namespace tmr {

// Gives null for node 0, for a node past the unit's count and for a unit with no node buffer, so
// callers can treat each of these as "no node".
const ExprNode* whr_node(const CodeUnit* u, int node) {
  if (u == nullptr || node < 1 || node > u->exp.count || u->exp.buf == nullptr) return nullptr;
  return gtep(u, node);
}

// Offset 0 is out of range, so it gives "", which callers read as no name; otherwise the name
// starts at byte `off` of the pool.
const char* whr_ide(const CodeUnit* u, int off) {
  if (u == nullptr || off < 1 || off > u->ide.count || u->ide.buf == nullptr) return "";
  return reinterpret_cast<const char*>(u->ide.buf) + off;
}

int whr_handle(int slot) { return gt_filnum(slot) & 0xff; }

int whr_mode(int op, const char* who) {
  switch (op) {
    case ND_EQ:
    case ST_CURR: return RM_EQ;
    case ND_GT: return RM_GT;
    case ND_GE: return RM_GE;
    case ND_LT: return RM_LT;
    case ND_LE: return RM_LE;
    default: return seterr(E_SYNTAX, who);
  }
}

// Matches at most 12 characters, the width grakey writes names in. Only the keys in force
// (1..nbind) are searched, so after key_use puts a dynamic key in force, the table's own keys are
// not found by name.
int whr_keyof(const FilDesc* d, const char* name) {
  for (int k = 1; k <= d->nbind && k <= kKeyParts; ++k)
    if (d->keyptr[k] != nullptr && std::strncmp(d->keyptr[k]->name, name, 12) == 0) return k;
  return 0;
}

int whr_settext(TypedValue* v, const char* s, int n) {
  int r = val_text(v, n > 255 ? n : 255);
  if (r < 0) return r;
  r = wst_seta(v->text, s, n);
  if (r < 0) return r;
  v->type = VT_LONGTEXT;
  return 0;
}

int whr_keycmp(CodeUnit* nu, int slot, CodeUnit* src, int node, TypedValue*) {
  const ExprNode n = *whr_node(src, node);
  FilDesc* d = gt_fil(slot);
  if (d == nullptr) return -err_last();
  int mode = whr_mode(n.oper, "335");
  if (mode < 0) return mode;
  const ExprNode* kp = whr_node(src, n.second);
  // With no key name, the key currently in use (currind) is compared.
  int key = d->currind;
  int32_t parts = 0;
  if (kp != nullptr && kp->oper != 0) {
    const char* name = whr_ide(src, kp->oper);
    key = whr_keyof(d, name);
    if (key == 0) return seterr(E_NOKEY, name);
  }
  if (kp != nullptr && kp->second != 0) {
    EvalTemp t;
    int r = ana_wher(nu, slot, src, kp->second, &t.v);
    if (r < 0) return r;
    if (r > 0) return seterr(E_SYNTAX, "335");
    int32_t out = 0;
    r = exintg(&t.v, &out);
    if (r < 0) return r;
    parts = out;
  }
  if (key < 1 || key > d->nbind || d->keyptr[key] == nullptr) return seterr(E_NOKEY, d->abbr);
  const FilKey* k = d->keyptr[key];
  // Clamps the part count: a count of 0 or less becomes 0, and one above the key's parts becomes
  // its part count. For example, with nparts 3, a count of 5 becomes 3 and -1 becomes 0.
  if (parts <= 0 || parts > k->nparts) parts = parts <= 0 ? 0 : k->nparts;
  // The values: the node's expressions computed here, or the current
  // record's key parts.
  int head = 0;
  // Explicit values are computed here, at most kKeyParts of them, and later ones are dropped. Each
  // value's text fitting follows the type of the key part at the same position.
  if (n.first != 0) {
    int count = 0;
    for (int a = n.first; a != 0 && count < kKeyParts; ++count) {
      const ExprNode* p = whr_node(src, a);
      if (p == nullptr) return seterr(E_INVALID, "ana_wher");
      int next = p->next;
      EvalTemp t;
      int r = calchk(&t.v, src, a);
      // A value for an 8-bit text part: as the field would hold it.
      int pt = count < k->nparts ? k->ptype[count] : 0;
      if (r >= 0 && (pt == VT_TEXT8 || pt == VT_TEXTZ)) fit_text8(&t.v);
      if (r >= 0) r = whr_cst(nu, &t.v);
      // The first constant becomes the head of the chain, and each later one is appended to that
      // head's chain in order.
      if (r >= 0) r = head == 0 ? (head = r) : upepnx(nu, head, r);
      if (r < 0) return r;
      a = next;
    }
  } else {
    // With no values given, the current record's key parts 1..want are read, and a part count of 0
    // means all of the key's parts.
    int want = parts > 0 ? parts : k->nparts;
    for (int p = 1; p <= want; ++p) {
      EvalTemp t;
      int r = gt_keyprt(slot, key, p, &t.v);
      if (r >= 0) r = whr_cst(nu, &t.v);
      if (r >= 0) r = head == 0 ? (head = r) : upepnx(nu, head, r);
      if (r < 0) return r;
    }
  }
  // The key part node carries the server's key id and the part count. The comparison node adds the
  // mode, the value chain and the handle of the base table when the slot has one.
  int kn = newep(nu, ND_KEYPART, k->srvkey, parts, 0, 0, 0);
  if (kn < 0) return kn;
  int base = d->base > 0 ? d->base : slot;
  return newep(nu, ND_KEYCMP, mode, head, kn, whr_handle(base), 0);
}

int wanpro(CodeUnit* nu, int slot, CodeUnit* src, int node) {
  const ExprNode* pn = whr_node(src, node);
  if (pn == nullptr) return seterr(E_INVALID, "wanpro");
  const ExprNode n = *pn;
  const ExprNode* cp = whr_node(src, n.first);
  if (cp == nullptr) return seterr(E_INVALID, "wanpro");
  const ExprNode call = *cp;
  int mode = whr_mode(n.oper, "wanpro");
  if (mode < 0) return mode;
  // The label: the identifier of the call; the process: the From name,
  // computed here (a text).
  TypedValue lab{};
  const char* label = whr_ide(src, call.oper);
  // `lab` is freed whether or not its constant node was made.
  int r = whr_settext(&lab, label, static_cast<int>(std::strlen(label)));
  int ln = r < 0 ? r : whr_cst(nu, &lab);
  tmp_free(&lab);
  if (ln < 0) return ln;
  EvalTemp proc;
  // Without a From name, the process is an empty text.
  if (call.second != 0) {
    r = calchk(&proc.v, src, call.second);
    if (r < 0) return r;
    if (proc.v.type != VT_LONGTEXT) return seterr(E_INVALID, "wanpro");
  } else {
    r = whr_settext(&proc.v, "", 0);
    if (r < 0) return r;
  }
  int pnode = whr_cst(nu, &proc.v);
  if (pnode < 0) return pnode;
  r = upepnx(nu, ln, pnode);
  if (r < 0) return r;
  // The argument list is appended after the process node, and 0 means there are no arguments.
  int args = ana_lwher(nu, slot, src, call.first);
  if (args < 0) return args;
  if (args != 0) {
    r = upepnx(nu, ln, args);
    if (r < 0) return r;
  }
  // The call's result is compared, using the read mode, with the translated `n.second`.
  int want = whr_tr(nu, slot, src, n.second);
  if (want < 0) return want;
  FilDesc* d = gt_fil(slot);
  int base = d != nullptr && d->base > 0 ? d->base : slot;
  return newep(nu, ND_PROCCALL, mode, want, ln, whr_handle(base), 0);
}

}  // namespace tmr
