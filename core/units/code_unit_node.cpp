// code_unit_node.cpp - building and walking expression nodes.
//
// NOTES
// Every list walk is bounded by the node count: a list that is longer than
// the number of nodes has a cycle, and a walk that meets it fails instead
// of running for ever (a damaged or hostile unit must not hang a server).
#include "core/units/code_unit.h"
#include "core/mem/mem.h"

namespace tmr {

int newep(CodeUnit* u, int code, int oper, int first, int second, int vtype,
          int next) {
  ExprNode n;
  n.code = static_cast<uint16_t>(code);
  n.vtype = static_cast<uint16_t>(vtype);
  n.oper = static_cast<uint16_t>(oper);
  n.first = static_cast<uint16_t>(first);
  n.second = static_cast<uint16_t>(second);
  n.next = static_cast<uint16_t>(next);
  // Each argument is cut to a 16-bit word by the casts above, so only its low 16 bits are kept;
  // gc_add returns the new node's number (count after append) or its growth error.
  return gc_add(&u->exp, &n, 1);
}

int stfcst(CodeUnit* u, const TypedValue* v) {
  int el;
  // The node code defaults to the value type itself, e.g. an integer of type 302 gives node code
  // 302.
  int code = v->type;
  switch (v->type) {
    case VT_INT:
      el = stfint(u, v->integer);
      break;
    case VT_DECIMAL:
      el = stfdcb(u, &v->decimal);
      break;
    case VT_DATE:
      el = stfint(u, v->date);
      break;
    case VT_LONGTEXT:
      el = stfstu(u, v->text != nullptr && v->text->text != nullptr
                         ? v->text->text : u"");
      // Only the node code changes to the 16-bit text code (378); vtype below still gets v->type
      // (381).
      code = VT_TEXT16;
      break;
    default:
      return seterr(E_INVALID, "stfcst");
  }
  // A negative result from the pool store is passed on before any node is made, so a failed store
  // appends nothing to exp.
  if (el < 0) return el;
  return newep(u, code, el, 0, 0, v->type, 0);
}

static bool node_ok(const CodeUnit* u, int i) {
  return i >= 1 && i <= u->exp.count;
}

int addepnx(CodeUnit* u, uint16_t* head, int code, int oper, int first,
            int second, int vtype) {
  int last = 0;
  int steps = 0;
  for (int i = *head; i != 0; i = gtep(u, i)->next) {
    // Checked before the node is read. A list of count nodes takes count steps, so step count+1
    // means a node came back: with a→b→a and two nodes, the third step fails.
    if (!node_ok(u, i) || ++steps > u->exp.count)
      return seterr(E_INVALID, "addepnx");
    const ExprNode* n = gtep(u, i);
    if (n->code == static_cast<uint16_t>(code) &&
        n->oper == static_cast<uint16_t>(oper) &&
        n->first == static_cast<uint16_t>(first) &&
        n->second == static_cast<uint16_t>(second) &&
        n->vtype == static_cast<uint16_t>(vtype))
      return 0;
    last = i;
  }
  int k = newep(u, code, oper, first, second, vtype, 0);
  if (k < 0) return k;
  // An empty list has no last node to link from, so the new node becomes the head.
  if (last == 0)
    *head = static_cast<uint16_t>(k);
  else
    gtep(u, last)->next = static_cast<uint16_t>(k);
  return k;
}

int gtepnx(const CodeUnit* u, int i) {
  if (!node_ok(u, i)) return seterr(E_INVALID, "gtepnx");
  return gtep(u, i)->next;
}

int upepnx(CodeUnit* u, int a, int b) {
  // b may be 0, which writes a 0 next word and leaves the list as it was.
  if (a == 0 || b < 0 || b > u->exp.count) return seterr(E_INVALID, "upepnx");
  int i = a;
  for (int steps = 1;; ++steps) {
    if (!node_ok(u, i) || steps > u->exp.count)
      return seterr(E_INVALID, "upepnx");
    ExprNode* n = gtep(u, i);
    // The first node whose next word is 0 is the tail.
    if (n->next == 0) {
      n->next = static_cast<uint16_t>(b);
      return i;
    }
    i = n->next;
  }
}

int upetyp(CodeUnit* u, int i, int vtype) {
  if (!node_ok(u, i)) return seterr(E_INVALID, "upetyp");
  gtep(u, i)->vtype = static_cast<uint16_t>(vtype);
  return 0;
}

int upephe(CodeUnit* u, int i, int first) {
  if (!node_ok(u, i)) return seterr(E_INVALID, "upephe");
  gtep(u, i)->first = static_cast<uint16_t>(first);
  return 0;
}

int upepta(CodeUnit* u, int i, int second) {
  if (!node_ok(u, i)) return seterr(E_INVALID, "upepta");
  gtep(u, i)->second = static_cast<uint16_t>(second);
  return 0;
}

int nbepnx(const CodeUnit* u, int i, int stop) {
  int n = 0;
  while (i != 0) {
    // n nodes are already counted, so one more would exceed the pool: the list must have a cycle.
    if (!node_ok(u, i) || n >= u->exp.count) return seterr(E_INVALID, "nbepnx");
    const ExprNode* e = gtep(u, i);
    // Tested before counting, so the code-0 node itself is left out: a, b, code 0, d gives 2.
    if (stop && e->code == 0) break;
    ++n;
    i = e->next;
  }
  return n;
}

}  // namespace tmr
