// compile_context_pool.cpp - instructions, labels and the checked word
// accessors of the compile context's pools.
//
// NOTES
// - These return errors instead of aborting: the post-parse pass and the
//   mail sender call them outside a parse.
#include <cstring>

#include "core/mem/mem.h"
#include "devtools/compiler/compile_context.h"

namespace tmr {

namespace {

bool in_pool(const Container* c, int i) { return i >= 1 && i <= gc_len(c); }

}  // namespace

int add_ins(CodeUnit* u, int op, int a1, int a2, int a3, int flags, int next) {
  InstrRec r;
  r.opcode = static_cast<uint16_t>(op);
  r.variant = static_cast<uint16_t>(flags);
  r.next = static_cast<uint16_t>(next);
  r.op1 = static_cast<uint16_t>(a1);
  r.op2 = static_cast<uint16_t>(a2);
  r.op3 = static_cast<uint16_t>(a3);
  return gc_add(&u->ins, &r, 1);
}

int upiflg(CodeUnit* u, int n, int flags) {
  if (!in_pool(&u->ins, n)) return seterr(E_INVALID, "upiflg");
  gtins(u, n)->variant = static_cast<uint16_t>(flags);
  return 0;
}

int upinxt(CodeUnit* u, int n, int a) {
  int count = gc_len(&u->ins);
  if (n < 1 || n > count || a < 0 || a > count) return seterr(E_INVALID, "upinxt");
  for (int steps = 0; steps <= count; ++steps) {
    InstrRec* r = gtins(u, n);
    if (r->next == 0) {
      r->next = static_cast<uint16_t>(a);
      return 0;
    }
    n = r->next;
    if (n > count) break;
  }
  return seterr(E_INVALID, "upinxt");
}

int lab_find(const CodeUnit* u, int name) {
  int count = gc_len(&u->lab);
  for (int i = 1; i <= count; ++i) {
    if (static_cast<const LabelRec*>(gc_item(&u->lab, i))->name == name) return i;
  }
  return 0;
}

int lab_add(CodeUnit* u, int name, int ins) {
  LabelRec r{static_cast<uint16_t>(name), static_cast<uint16_t>(ins)};
  return gc_add(&u->lab, &r, 1);
}

int gtepcod(const CodeUnit* u, int i) {
  if (!in_pool(&u->exp, i)) return seterr(E_INVALID, "gtepcod");
  return gtep(u, i)->code;
}

int gtephe(const CodeUnit* u, int i) {
  if (!in_pool(&u->exp, i)) return seterr(E_INVALID, "gtephe");
  return gtep(u, i)->first;
}

int gtepta(const CodeUnit* u, int i) {
  if (!in_pool(&u->exp, i)) return seterr(E_INVALID, "gtepta");
  return gtep(u, i)->second;
}

int gticod(const CodeUnit* u, int i) {
  if (!in_pool(&u->ins, i)) return seterr(E_INVALID, "gticod");
  return gtins(u, i)->opcode;
}

}  // namespace tmr
