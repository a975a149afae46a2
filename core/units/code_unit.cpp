// code_unit.cpp - setting up and freeing the pools of a compiled unit.
//
// NOTES
// Freeing a pool's buffer leaves the pool set up and empty, so that a unit
// whose expression pools were freed can be filled again.
#include "core/units/code_unit.h"

#include <cstring>

#include "core/mem/error.h"

namespace tmr {

void ini_ctx(CodeUnit* u) {
  ZoneHandle z = u->zone;
  gc_ini(&u->ints, z, sizeof(int32_t), 32, 1, 1);
  gc_ini(&u->dcb, z, sizeof(Decimal), 16, 0, 1);
  gc_ini(&u->stu, z, sizeof(char16_t), 256, 0, 1);
  gc_ini(&u->ide, z, 1, 256, 0, 1);
  gc_ini(&u->cla, z, sizeof(ClassRef), 64, 1, 1);
  gc_ini(&u->cid, z, sizeof(VarRef), 64, 1, 1);
  gc_ini(&u->lab, z, sizeof(LabelRec), 32, 0, 1);
  gc_ini(&u->exp, z, sizeof(ExprNode), 64, 0, 1);
  gc_ini(&u->est, z, sizeof(SrcPos), 64, 0, 1);
  gc_ini(&u->ins, z, sizeof(InstrRec), 64, 0, 1);
  gc_ini(&u->ist, z, sizeof(SrcPos), 64, 0, 1);
}

// Frees the pool's buffer (when it has one) and empties the pool. Keeps
// the first error in *first.
static void free_pool(Container* c, int* first) {
  if (c->buf != nullptr) {
    int r = tmg_memfree(c->zone, c->buf);
    if (r < 0 && *first == 0) *first = r;
  }
  c->buf = nullptr;
  c->cap = 0;
  c->count = 0;
}

int fre_exp(CodeUnit* u) {
  int first = 0;
  Container* pools[] = {&u->exp, &u->ints, &u->dcb, &u->stu,
                        &u->ide, &u->est,  &u->cla, &u->cid};
  for (Container* c : pools) free_pool(c, &first);
  return first;
}

int fre_ctx(CodeUnit* u) {
  int first = 0;
  free_pool(&u->ins, &first);
  free_pool(&u->ist, &first);
  free_pool(&u->lab, &first);
  int r = fre_exp(u);
  if (first == 0) first = r;
  std::memset(static_cast<void*>(u), 0, sizeof(CodeUnit));
  return first;
}

void raz_ctx(CodeUnit* u) {
  if (u->zone != 0 && tmg_index(u->zone) != 0) tmg_free(u->zone);
  u->zone = 0;
  Container* pools[] = {&u->ints, &u->dcb, &u->stu, &u->ide,
                        &u->cla,  &u->cid, &u->lab, &u->exp,
                        &u->est,  &u->ins, &u->ist};
  for (Container* c : pools) {
    c->zone = 0;
    c->buf = nullptr;
    c->cap = 0;
    c->count = 0;
  }
}

}  // namespace tmr
