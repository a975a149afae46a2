// builtin_str_map.cpp - texts matched and transformed character by
// character: pat, vireblc, toupper, tolower, ctrans.
//
// NOTES
// - These take texts only (a date is error 10 here, unlike the cutting
//   built-ins).
// - ctrans with exactly two arguments has no meaning (the compiler refuses
//   it); a unit that holds such a call fails with error 5.
#include <cstdint>

#include "core/mem/mem.h"
#include "core/text/text.h"
#include "lang/builtins/builtin_frame.h"
#include "lang/builtins/builtin_str.h"
#include "lang/parse/parse.h"

namespace tmr {

namespace {

constexpr int32_t kModeMax = 5;
constexpr char16_t kCaseShift = 32;

// Argument i into v, which must be a text (error 10 named by the call).
int text_arg(TypedValue* v, CodeUnit* u, const ExprNode* c, int i) {
  int r = bi_eval(v, u, c, i);
  if (r < 0) return r;
  if (v->type != VT_LONGTEXT) return bi_err(E_TYPE, c);
  return val_text(v, kValTextRoom);
}

}  // namespace

int pat_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode c = *n;
  int r = text_arg(v, u, &c, 1);
  if (r < 0) return r;
  EvalTemp p;
  r = text_arg(&p.v, u, &c, 2);
  if (r < 0) return r;
  int match = stupat(wst_buf(v->text), wst_buf(p.v.text)) != 0 ? 1 : 0;
  return val_setint(v, match ^ c.vtype);
}

int vireblc_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode c = *n;
  int r = text_arg(v, u, &c, 1);
  if (r < 0) return r;
  int32_t mode = 0;
  r = bi_int(u, &c, 2, &mode);
  if (r < 0) return r;
  if (mode < 0 || mode > kModeMax) return bi_err(E_BOUNDS, &c);
  WString* w = v->text;
  w->len = stutrm(w->text, w->text, mode);
  return 0;
}

int case_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode c = *n;
  int r = text_arg(v, u, &c, 1);
  if (r < 0) return r;
  const bool upper = c.code == FN_TOUPPER;
  const uint16_t from = upper ? CC_LOWER : CC_UPPER;
  WString* w = v->text;
  for (int32_t i = 0; i < w->len; ++i) {
    char16_t ch = w->text[i];
    if (is_classw(ch, from)) {
      w->text[i] = static_cast<char16_t>(upper ? ch - kCaseShift : ch + kCaseShift);
    }
  }
  return 0;
}

int ctrans_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode c = *n;
  int r = text_arg(v, u, &c, 1);
  if (r < 0) return r;
  WString* w = v->text;
  if (bi_arg(u, &c, 2) == 0) {
    w->len = wtrans(w->text, w->text, nullptr, nullptr);
    return 0;
  }
  if (bi_arg(u, &c, 3) == 0) return bi_err(E_SYNTAX, &c);
  EvalTemp from, to;
  r = text_arg(&from.v, u, &c, 2);
  if (r < 0) return r;
  r = text_arg(&to.v, u, &c, 3);
  if (r < 0) return r;
  w = v->text;
  w->len = wtrans(w->text, w->text, wst_buf(from.v.text), wst_buf(to.v.text));
  return 0;
}

}  // namespace tmr
