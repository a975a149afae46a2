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

namespace {

// The labels of the unit being filled by name: open addressing over the
// label pool (a slot holds a label's number, 0 when free), each name once,
// at its first label. lab_add adds each label it appends while the index
// covers the pool; lab_find makes it again from the pool when it does not
// (another unit or zone, a pool emptied or grown by other means, more
// labels than half the slots). Labels are never renamed in place, and the
// compiler appends them through lab_add alone.
struct LabelIndex {
  const CodeUnit* unit = nullptr;
  ZoneHandle zone = 0;
  int indexed = 0;  // labels 1..indexed are in the slots
  int mask = 0;     // slot count - 1
  uint16_t slots[1 << 17] = {};
};
constinit LabelIndex g_lab_index;

const LabelRec* label_at(const CodeUnit* u, int i) {
  return static_cast<const LabelRec*>(gc_item(&u->lab, i));
}

bool label_index_covers(const CodeUnit* u, int count) {
  const LabelIndex& x = g_lab_index;
  return x.unit == u && x.zone == u->lab.zone && x.indexed == count && 2 * count + 2 <= x.mask + 1;
}

// The slot of `name`: the one holding its label, or the free one ending
// its run.
uint32_t label_probe(const CodeUnit* u, int name) {
  const LabelIndex& x = g_lab_index;
  uint32_t mask = static_cast<uint32_t>(x.mask);
  uint32_t at = (static_cast<uint32_t>(name) * 2654435761u >> 15) & mask;
  while (x.slots[at] != 0 && label_at(u, x.slots[at])->name != name) at = (at + 1) & mask;
  return at;
}

// Label i (the one after the last indexed) into the index.
void label_index_add(const CodeUnit* u, int i) {
  LabelIndex& x = g_lab_index;
  uint32_t at = label_probe(u, label_at(u, i)->name);
  if (x.slots[at] == 0) x.slots[at] = static_cast<uint16_t>(i);
  x.indexed = i;
}

void label_index_make(const CodeUnit* u, int count) {
  LabelIndex& x = g_lab_index;
  int slots = 256;
  while (slots < 2 * count + 2) slots *= 2;
  if (slots > (1 << 17)) slots = 1 << 17;
  std::memset(x.slots, 0, sizeof x.slots[0] * static_cast<size_t>(slots));
  x.unit = u;
  x.zone = u->lab.zone;
  x.indexed = 0;
  x.mask = slots - 1;
  for (int i = 1; i <= count; ++i) label_index_add(u, i);
}

}  // namespace

int lab_find(const CodeUnit* u, int name) {
  int count = gc_len(&u->lab);
  if (!label_index_covers(u, count)) label_index_make(u, count);
  return g_lab_index.slots[label_probe(u, name)];
}

int lab_add(CodeUnit* u, int name, int ins) {
  LabelRec r{static_cast<uint16_t>(name), static_cast<uint16_t>(ins)};
  int n = gc_add(&u->lab, &r, 1);
  if (n > 0) {
    if (label_index_covers(u, n - 1) && 2 * n + 2 <= g_lab_index.mask + 1)
      label_index_add(u, n);
    else
      g_lab_index.unit = nullptr;  // made again at the next look
  }
  return n;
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
