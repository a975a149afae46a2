// builtin_agg_uni.cpp - uni: the position of the first repeated value.
//
// The values seen so far are kept in ascending order (cmpval) in a table
// that grows by 50 values; each element is compared with the table from
// the start: an equal value stops the walk, otherwise the element is
// inserted before the first larger value.
//
// NOTES
// The table lives only during one walk; its values own their texts, all
// released by the finish step on every path.
#include <vector>

#include "core/mem/mem.h"
#include "lang/builtins/builtin_agg.h"
#include "lang/eval/eval.h"

namespace tmr {
namespace {

constexpr size_t kUniStep = 50;

using UniTable = std::vector<TypedValue>;

int uni_init(TypedValue* acc, AggWork* w) {
  acc->type = VT_INT;
  acc->integer = 0;
  w->count = 0;
  return 0;
}

int uni_elem(TypedValue* v, TypedValue* acc, AggWork* w) {
  if (w->table == nullptr) {
    w->table = new UniTable;
    static_cast<UniTable*>(w->table)->reserve(kUniStep);
  }
  auto* t = static_cast<UniTable*>(w->table);
  ++w->count;
  size_t at = 0;
  for (; at < t->size(); ++at) {
    EvalTemp a, b;
    int r = cpyval(&a.v, &(*t)[at]);
    if (r >= 0) r = cpyval(&b.v, v);
    int c = 0;
    if (r >= 0) r = cmpval(&a.v, &b.v, &c);
    if (r < 0) return r;
    if (c == 0) {
      acc->integer = w->count;
      return 1;
    }
    if (c > 0) break;
  }
  if (t->size() == t->capacity()) t->reserve(t->capacity() + kUniStep);
  TypedValue copy{};
  int r = cpyval(&copy, v);
  if (r < 0) {
    tmp_free(&copy);
    return r;
  }
  t->insert(t->begin() + static_cast<std::ptrdiff_t>(at), copy);
  w->room = static_cast<int32_t>(t->capacity());
  return 0;
}

int uni_finish(TypedValue* result, TypedValue* acc, AggWork* w, int status) {
  if (w->table != nullptr) {
    auto* t = static_cast<UniTable*>(w->table);
    for (TypedValue& x : *t) tmp_free(&x);
    delete t;
    w->table = nullptr;
  }
  if (status < 0) return status;
  result->type = VT_INT;
  result->integer = acc->integer;
  return 0;
}

}  // namespace

int uni_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  return agr_f(v, u, n, uni_init, uni_elem, uni_finish);
}

}  // namespace tmr
