// expr_parser_context.cpp - compile contexts and the text entry point.
//
// ini_cmp gives a context its pools and the predefined entries that make
// the kind letters of class references resolve (see expr_parser.h);
// raz_cmp empties it for the next parse down to those entries; cmp_str
// parses one text in the mode of its first character.
//
// NOTES
// - The identifier pool starts with the 16 bytes V 0 S 0 C 0 0 0 M 0 F 0
//   G 0 L 0: the letters at offsets 1 3 5 9 11 13 15, an empty name (kind
//   4) at 7. The class-reference pool starts with (1,0) V, (5,0) C, (7,0)
//   kind 4, (13,0) G, (9,0) M, (11,0) F, (3,0) S, (15,0) L.
#include <cstring>

#include "core/units/units.h"
#include "core/mem/mem.h"
#include "lang/parse/expr_parser.h"
#include "lang/parse/expr_parser_internal.h"
#include "lang/parse/lexer.h"

namespace tmr {

namespace {

constexpr char kIde[kCmpIdeBytes] = {'V', 0, 'S', 0, 'C', 0, 0,   0,
                                     'M', 0, 'F', 0, 'G', 0, 'L', 0};
constexpr ClassRef kCla[kCmpClaCount] = {{1, 0},  {5, 0},  {7, 0}, {13, 0},
                                         {9, 0},  {11, 0}, {3, 0}, {15, 0}};

void empty(Container* c) {
  if (c->count > 0) c->count = 0;
}

void keep(Container* c, int n) {
  if (c->count > n) c->count = n;
}

}  // namespace

int ini_cmp(CodeUnit* u, ZoneHandle zone) {
  if (u == nullptr) return seterr(E_INVALID, "ini_cmp");
  std::memset(static_cast<void*>(u), 0, sizeof *u);
  bool own = zone == 0;
  if (own) {
    zone = tmg_new(nullptr, nullptr);
    if (zone == 0) return -E_NOMEM;  // recorded by the zone layer
  }
  u->zone = zone;
  ini_ctx(u);
  int r = gc_add(&u->ide, kIde, kCmpIdeBytes);
  if (r >= 0) {
    for (const ClassRef& c : kCla) {
      r = gc_add(&u->cla, &c, 1);
      if (r < 0) break;
    }
  }
  if (r >= 0) return 0;
  if (own && tmg_index(zone) != 0) tmg_free(zone);
  std::memset(static_cast<void*>(u), 0, sizeof *u);
  return r;
}

int raz_cmp(CodeUnit* u) {
  if (u == nullptr) return 0;
  empty(&u->stu);
  empty(&u->ints);
  empty(&u->dcb);
  empty(&u->cid);
  empty(&u->exp);
  empty(&u->est);
  empty(&u->ins);
  empty(&u->ist);
  empty(&u->lab);
  keep(&u->ide, kCmpIdeBytes);
  keep(&u->cla, kCmpClaCount);
  u->entry = 0;
  return 0;
}

int cmp_str(CodeUnit* u, const char* text) {
  if (u == nullptr || text == nullptr) return seterr(E_INVALID, "cmp_str");
  int mode = exp_is_mode(static_cast<unsigned char>(text[0])) ? text[0] : 0;
  lex_text(text, mode != 0 ? 1 : 0);
  exp_mode(mode);
  u->entry = 0;
  int r = cmp_run(u, nullptr);
  exp_mode(0);
  lex_text("", 0);  // the caller's text may go
  if (r < 0) return r;
  return u->entry;
}

}  // namespace tmr
