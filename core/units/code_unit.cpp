// code_unit.cpp - setting up and freeing the pools of a compiled unit.
//
// NOTES
// Freeing a pool's buffer leaves the pool set up and empty, so that a unit
// whose expression pools were freed can be filled again.
#include "core/units/code_unit.h"

#include <cstring>

#include "core/mem/mem.h"
#include "core/mem/zone_reuse.h"
#include "core/units/unit_pool.h"

namespace tmr {

namespace {

uint32_t g_unit_idents = 0;

// A new unit ident (never 0).
uint32_t new_unit_ident() {
  if (++g_unit_idents == 0) g_unit_idents = 1;
  return g_unit_idents;
}

}  // namespace

void ini_ctx(CodeUnit* u) {
  ZoneHandle z = u->zone;
#define TMR_POOL_INI(id, member, codec, stored, wire, element, step, unique, expr) \
  gc_ini(&u->member, z, sizeof(element), step, unique, 1);                         \
  u->member.flags |= kPoolOfUnit;
  TMR_UNIT_POOLS(TMR_POOL_INI)
#undef TMR_POOL_INI
  u->plans = nullptr;
  u->ident = new_unit_ident();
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

namespace {

// The blocks unit_spare marked, with the unit's zone and the zone state
// then (stamp 0: none).
struct Spare {
  CodeUnit* u;
  ZoneHandle zone;
  uint32_t stamp;
  void* after;
  void* block;
  uint32_t** ref;
  int32_t* count;
};
Spare g_spares[kUnitSpares];
uint32_t g_spares_made = 0;

// The shed hook: each block marked that is still chained right after its
// block `after` in its unit's plans (a unit of a live zone in the same
// zone state; fre_exp unmarks those it frees) is given back.
int shed_spares() {
  int gave = 0;
  for (Spare& s : g_spares) {
    const bool live = s.stamp == tmg_stamp() && tmg_index(s.zone) != 0 && s.u->zone == s.zone;
    void* at = live ? s.u->plans : nullptr;
    while (at != nullptr && at != s.after) at = *static_cast<void**>(at);
    if (at != nullptr && *static_cast<void**>(at) == s.block) {
      *static_cast<void**>(at) = *static_cast<void**>(s.block);
      tmg_memfree(s.zone, s.block);
      *s.ref = nullptr;
      *s.count = 0;
      gave = 1;
    }
    s = Spare{};
  }
  return gave;
}

}  // namespace

void unit_spare(CodeUnit* u, void* after, void* block, uint32_t** ref, int32_t* count) {
  g_spares[g_spares_made++ % kUnitSpares] = Spare{u, u->zone, tmg_stamp(), after, block, ref, count};
  tmg_add_shed_hook(shed_spares);
}

int fre_exp(CodeUnit* u) {
  for (Spare& s : g_spares) {
    if (s.u == u) s = Spare{};
  }
  u->ident = new_unit_ident();
  world_moved();  // (what was translated from the pools looks again: core/mem zone.h)
  int first = 0;
#define TMR_POOL_FREE_EXPR(id, member, codec, stored, wire, element, step, unique, expr) \
  if (expr) free_pool(&u->member, &first);
  TMR_UNIT_POOLS(TMR_POOL_FREE_EXPR)
#undef TMR_POOL_FREE_EXPR
  if (tmg_index(u->zone) == 0) u->plans = nullptr;  // (gone with its zone)
  while (u->plans != nullptr) {
    void* block = u->plans;
    u->plans = *static_cast<void**>(block);
    int r = tmg_memfree(u->zone, block);
    if (r < 0 && first == 0) first = r;
  }
  return first;
}

int fre_ctx(CodeUnit* u) {
  int first = 0;
#define TMR_POOL_FREE_REST(id, member, codec, stored, wire, element, step, unique, expr) \
  if (!(expr)) free_pool(&u->member, &first);
  TMR_UNIT_POOLS(TMR_POOL_FREE_REST)
#undef TMR_POOL_FREE_REST
  int r = fre_exp(u);
  if (first == 0) first = r;
  std::memset(static_cast<void*>(u), 0, sizeof(CodeUnit));
  return first;
}

int fre_unit(CodeUnit* u) {
  if (u == nullptr || u->zone == 0) return 0;
  ZoneHandle z = u->zone;
  int e = fre_ctx(u);
  int e2 = tmg_memfree(z, u);
  return e < 0 ? e : e2;
}

void raz_ctx(CodeUnit* u) {
  if (u->zone != 0 && tmg_index(u->zone) != 0) tmg_free(u->zone);
  u->zone = 0;
  u->plans = nullptr;  // (blocks of the zone)
#define TMR_POOL_MEMBER(id, member, ...) &u->member,
  Container* pools[] = {TMR_UNIT_POOLS(TMR_POOL_MEMBER)};
#undef TMR_POOL_MEMBER
  for (Container* c : pools) {
    c->zone = 0;
    c->buf = nullptr;
    c->cap = 0;
    c->count = 0;
  }
  u->ident = new_unit_ident();
}

}  // namespace tmr
