// unit_check.cpp - the check of a unit read from outside.
//
// A unit read from a file, an archive or a channel is checked once, after
// its pools are read, so that the accessors and list walks that run on it
// afterwards can follow its references without checks.
//
// NOTES
// Only words whose meaning never depends on the node code or the opcode
// are checked here: list links, label targets and the words of class and
// variable references. Identifier offsets may point anywhere inside ide:
// the pool ends with a zero byte, so every offset starts a terminated name.
#include "core/mem/mem.h"
#include "core/units/unit_pool.h"

namespace tmr {

namespace {

bool nodes_ok(const CodeUnit* u) {
  for (int i = 1; i <= u->exp.count; ++i)
    if (gtep(u, i)->next > u->exp.count) return false;
  return true;
}

bool instrs_ok(const CodeUnit* u) {
  for (int i = 1; i <= u->ins.count; ++i)
    if (gtins(u, i)->next > u->ins.count) return false;
  return true;
}

bool labels_ok(const CodeUnit* u) {
  for (int i = 1; i <= u->lab.count; ++i) {
    const LabelRec* l = static_cast<const LabelRec*>(gc_item(&u->lab, i));
    if (l->name > u->ide.count || l->ins > u->ins.count) return false;
  }
  return true;
}

bool refs_ok(const CodeUnit* u) {
  for (int i = 1; i <= u->cla.count; ++i) {
    const ClassRef* c = gtcla(u, i);
    if (c->first > u->ide.count || c->second > u->ide.count) return false;
  }
  for (int i = 1; i <= u->cid.count; ++i) {
    const VarRef* v = gtcid(u, i);
    if (v->cla > u->cla.count || v->ide > u->ide.count) return false;
  }
  return true;
}

// The last element of a non-empty text pool is its terminator.
bool texts_ok(const CodeUnit* u) {
  if (u->stu.count > 0 &&
      *static_cast<const char16_t*>(gc_item(&u->stu, u->stu.count)) != 0)
    return false;
  if (u->ide.count > 0 &&
      *static_cast<const char*>(gc_item(&u->ide, u->ide.count)) != 0)
    return false;
  return true;
}

bool entry_ok(const CodeUnit* u) {
  return u->type != 't' || u->ins.count == 0 || u->entry <= u->ins.count;
}

}  // namespace

int unit_chk(const CodeUnit* u, int err, const char* name) {
  if (u == nullptr) return seterr(err, name);
  if (nodes_ok(u) && instrs_ok(u) && labels_ok(u) && refs_ok(u) &&
      texts_ok(u) && entry_ok(u))
    return 0;
  return seterr(err, name);
}

}  // namespace tmr

