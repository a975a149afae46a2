// builtin_agg_steps.cpp - the steps of min, max, sum, prd, avg, var and
// find, and their evaluators.
//
// NOTES
// - An accumulator without type takes the first element as it is: the
//   init values are the extremes or the neutral values of every type, so
//   the first comparison or operation would give that element anyway.
// - Operands are compared and combined on copies: the arithmetic and the
//   comparison convert in place, and the element value is reused by the
//   walker.
#include <cstring>

#include "core/mem/mem.h"
#include "core/values/values.h"
#include "core/text/text.h"
#include "lang/builtins/builtin_agg.h"
#include "lang/builtins/builtin_frame.h"
#include "lang/eval/eval.h"

namespace tmr {
namespace {

// A deep copy of src into a fresh temporary.
int copy_of(TypedValue* dst, const TypedValue* src) { return cpyval(dst, src); }

// The accumulator set to the element: type and value.
int take(TypedValue* acc, const TypedValue* v) { return cpyval(acc, v); }

// Compares two values of min or max into *out; error 50 named `name` for
// types that do not compare.
int mm_cmp(const TypedValue* a, const TypedValue* b, const char* name, int* out) {
  bool ta = a->type == VT_LONGTEXT, tb = b->type == VT_LONGTEXT;
  if (ta || tb) {
    if (!(ta && tb)) return seterr(E_BOUNDS, name);
    const char16_t* p = a->text ? wst_buf(a->text) : u"";
    const char16_t* q = b->text ? wst_buf(b->text) : u"";
    while (*p != 0 && *p == *q) ++p, ++q;
    *out = *p < *q ? -1 : *p > *q ? 1 : 0;
    return 0;
  }
  auto number = [](uint16_t t) { return t == VT_INT || t == VT_DECIMAL || t == VT_DOUBLE; };
  if (a->type == VT_DOUBLE || b->type == VT_DOUBLE) {
    if (!number(a->type) || !number(b->type)) return seterr(E_BOUNDS, name);
    TypedValue x = *a, y = *b;
    x.text = y.text = nullptr;
    int r = todbl(&x);
    if (r >= 0) r = todbl(&y);
    if (r < 0) return r;
    *out = x.real < y.real ? -1 : x.real > y.real ? 1 : 0;
    return 0;
  }
  if (a->type == VT_DECIMAL || b->type == VT_DECIMAL) {
    if (!number(a->type) || !number(b->type)) return seterr(E_BOUNDS, name);
    TypedValue x = *a, y = *b;
    x.text = y.text = nullptr;
    int r = todcb(&x);
    if (r >= 0) r = todcb(&y);
    if (r < 0) return r;
    *out = dcbcmp(&x.decimal, &y.decimal);
    return 0;
  }
  if (a->type == VT_INT && b->type == VT_INT) {
    *out = a->integer < b->integer ? -1 : a->integer > b->integer ? 1 : 0;
    return 0;
  }
  if (a->type == VT_DATE && b->type == VT_DATE) {
    *out = a->date < b->date ? -1 : a->date > b->date ? 1 : 0;
    return 0;
  }
  return seterr(E_BOUNDS, name);
}

int mm_step(TypedValue* v, TypedValue* acc, int want, const char* name) {
  if (acc->type == VT_EMPTY) return take(acc, v);
  int c;
  int r = mm_cmp(v, acc, name, &c);
  if (r < 0) return r;
  return c == want ? take(acc, v) : 0;
}

// Init of min and max: the extreme of a set type (an empty range), else
// nothing (the first element is taken as it is).
int min_init(TypedValue* acc, AggWork*) { return acc->type != 0 ? maxval(acc, acc->type) : 0; }
int max_init(TypedValue* acc, AggWork*) { return acc->type != 0 ? minval(acc, acc->type) : 0; }
int min_elem(TypedValue* v, TypedValue* acc, AggWork*) { return mm_step(v, acc, -1, "min"); }
int max_elem(TypedValue* v, TypedValue* acc, AggWork*) { return mm_step(v, acc, 1, "max"); }

// The neutral value `one` (0 or 1) of the accumulator's evaluation type.
int neutral(TypedValue* acc, int one) {
  int type = 0;
  if (acc->type != 0) {
    type = typconv(acc->type);
    if (type < 0) return type;
  }
  acc->real = one;
  acc->integer = one;
  acc->date = 0;
  lngdcb(&acc->decimal, one);
  if (type == VT_LONGTEXT) {
    int r = val_text(acc, 1);
    if (r < 0) return r;
    wst_clr(acc->text);
  }
  acc->type = static_cast<uint16_t>(type);
  return 0;
}

// The first element fixes the type of a neutral accumulator.
int fix_type(TypedValue* acc, const TypedValue* v, int one) {
  if (acc->type != 0) return 0;
  if (v->type == VT_LONGTEXT) {
    int r = val_text(acc, 1);
    if (r < 0) return r;
    wst_clr(acc->text);
  }
  acc->type = v->type;
  acc->real = one;
  acc->integer = one;
  acc->date = 0;
  lngdcb(&acc->decimal, one);
  if (v->type == VT_BINARY) acc->binary = nullptr;
  return 0;
}

int prd_init(TypedValue* acc, AggWork* w) {
  w->count = 0;
  return neutral(acc, 1);
}

int prd_elem(TypedValue* v, TypedValue* acc, AggWork* w) {
  int r = fix_type(acc, v, 1);
  if (r < 0) return r;
  ++w->count;
  EvalTemp b;
  r = copy_of(&b.v, v);
  return r < 0 ? r : val_mul(acc, &b.v);
}

int avg_finish(TypedValue* result, TypedValue* acc, AggWork* w, int status) {
  if (status < 0) return status;
  if (w->count == 0) return seterr(E_DIVZERO, "avg");
  TypedValue n{};
  n.type = VT_INT;
  n.integer = w->count;
  int r = val_div(acc, &n);
  return r < 0 ? r : cpyval(result, acc);
}

int var_elem(TypedValue* v, TypedValue* acc, AggWork* w) {
  if (acc->type == 0) {
    int r = fix_type(acc, v, 0);
    if (r < 0) return r;
    r = fix_type(&w->second, v, 0);
    if (r < 0) return r;
  }
  ++w->count;
  EvalTemp a, b, c;
  int r = copy_of(&a.v, v);
  if (r >= 0) r = val_add(acc, &a.v);
  if (r >= 0) r = copy_of(&b.v, v);
  if (r >= 0) r = copy_of(&c.v, v);
  if (r >= 0) r = val_mul(&b.v, &c.v);
  if (r >= 0) r = val_add(&w->second, &b.v);
  return r < 0 ? r : 0;
}

int var_init(TypedValue* acc, AggWork* w) {
  int r = sum_init(acc, w);
  if (r < 0) return r;
  tmp_free(&w->second);
  w->second = TypedValue{};
  w->second.type = acc->type;
  return neutral(&w->second, 0);
}

// (sum of squares - A x A / n) / n.
int var_finish(TypedValue* result, TypedValue* acc, AggWork* w, int status) {
  if (status < 0) return status;
  if (w->count == 0) return seterr(E_DIVZERO, "var");
  TypedValue n{};
  n.type = VT_INT;
  n.integer = w->count;
  EvalTemp sq, a;
  int r = copy_of(&sq.v, acc);
  if (r >= 0) r = copy_of(&a.v, acc);
  if (r >= 0) r = val_mul(&sq.v, &a.v);
  TypedValue m = n;
  if (r >= 0) r = val_div(&sq.v, &m);
  if (r >= 0) r = val_sub(&w->second, &sq.v);
  m = n;
  if (r >= 0) r = val_div(&w->second, &m);
  return r < 0 ? r : cpyval(result, &w->second);
}

int find_init(TypedValue* acc, AggWork* w) {
  w->count = 0;
  acc->type = VT_INT;
  acc->integer = 0;
  return 0;
}

int find_elem(TypedValue* v, TypedValue* acc, AggWork* w) {
  if (++w->count == 1) return cpyval(&w->second, v);
  EvalTemp a;
  int r = copy_of(&a.v, &w->second);
  int c = 1;
  if (r >= 0) r = cmpval(&a.v, v, &c);
  if (r < 0) return r;
  if (c != 0) return 0;
  acc->type = VT_INT;
  acc->integer = w->count - 1;
  return 1;
}

}  // namespace

int sum_init(TypedValue* acc, AggWork* w) {
  w->count = 0;
  return neutral(acc, 0);
}

int sum_elem(TypedValue* v, TypedValue* acc, AggWork* w) {
  int r = fix_type(acc, v, 0);
  if (r < 0) return r;
  ++w->count;
  EvalTemp b;
  r = copy_of(&b.v, v);
  return r < 0 ? r : val_add(acc, &b.v);
}

int min_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  return agr_f(v, u, n, min_init, min_elem, nullptr);
}
int max_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  return agr_f(v, u, n, max_init, max_elem, nullptr);
}
int sum_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  return agr_f(v, u, n, sum_init, sum_elem, nullptr);
}
int prd_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  return agr_f(v, u, n, prd_init, prd_elem, nullptr);
}
int avg_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  return agr_f(v, u, n, sum_init, sum_elem, avg_finish);
}
int var_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  return agr_f(v, u, n, var_init, var_elem, var_finish);
}
int find_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  return agr_f(v, u, n, find_init, find_elem, nullptr);
}

}  // namespace tmr
