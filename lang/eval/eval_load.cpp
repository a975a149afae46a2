// eval_load.cpp - the operand nodes: constants from the unit's pools,
// identifiers as texts and sub-expressions.
//
// NOTES
// Pool indexes come from the unit (possibly read from a file): each load
// checks its index against the pool before reading. Texts of a unit read
// from outside end with a zero element (checked when the unit is loaded),
// so reading a text up to its terminator stays inside the pool.
#include "core/mem/mem.h"
#include "lang/eval/eval.h"

namespace tmr {

namespace {

// Room of the text object of a string constant and of an identifier.
constexpr int kStuRoom = 255;
constexpr int kIdeRoom = 256;

bool element_ok(const Container& c, int i) {
  return c.buf != nullptr && i >= 1 && i <= c.count;
}

}  // namespace

int loadint(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  if (!element_ok(u->ints, n->oper)) return seterr(E_INVALID, "loadint");
  v->integer = gtint(u, n->oper);
  v->type = VT_INT;
  return 0;
}

int loaddte(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  if (!element_ok(u->ints, n->oper)) return seterr(E_INVALID, "loaddte");
  v->date = gtint(u, n->oper);
  v->type = VT_DATE;
  return 0;
}

int loaddcb(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  if (!element_ok(u->dcb, n->oper)) return seterr(E_INVALID, "loaddcb");
  v->decimal = *static_cast<const Decimal*>(gc_item(&u->dcb, n->oper));
  v->type = VT_DECIMAL;
  return 0;
}

int loadstu(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  if (u->stu.buf == nullptr || n->oper > u->stu.count) {
    return seterr(E_INVALID, "loadstu");
  }
  int r = val_text(v, kStuRoom);
  if (r < 0) return r;
  r = wst_set(v->text, static_cast<const char16_t*>(gc_item(&u->stu, n->oper)));
  if (r < 0) return r;
  v->type = VT_LONGTEXT;
  return 0;
}

int liden(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  if (u->ide.buf == nullptr || n->oper > u->ide.count) {
    return seterr(E_INVALID, "liden");
  }
  int r = val_text(v, kIdeRoom);
  if (r < 0) return r;
  r = wst_seta(v->text, static_cast<const char*>(gc_item(&u->ide, n->oper)), 0);
  if (r < 0) return r;
  v->type = VT_LONGTEXT;
  return 0;
}

int loadexp(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  return calcul(v, u, n->oper);
}

}  // namespace tmr
