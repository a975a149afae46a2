// builtin_str_conv.cpp - conversions between texts, numbers and
// characters: val, ascii, chr$, num$, space$, string$.
//
// NOTES
// string$ builds its result in the value's own text object; a result
// longer than a text can hold fails with the text layer's memory error.
#include <cstdint>
#include <string>

#include "core/mem/mem.h"
#include "core/text/text.h"
#include "lang/builtins/builtin_frame.h"
#include "lang/builtins/builtin_str.h"

namespace tmr {

namespace {

constexpr int32_t kCharMax = 65535;
constexpr int32_t kBlanksMax = 255;
// The count of string$ when it does not fit 32 bits.
constexpr int32_t kRepeatOverflow = 255;

bool is_number(const TypedValue* v) {
  return v->type == VT_INT || v->type == VT_DECIMAL || v->type == VT_DOUBLE;
}

// The character code of v (0..65535, error 50 named by the call
// otherwise).
int char_code(TypedValue* v, const ExprNode* c, char16_t* out) {
  int32_t k = 0;
  int r = exintg(v, &k);
  if (r < 0) return r;
  if (k < 0 || k > kCharMax) return bi_err(E_BOUNDS, c);
  *out = static_cast<char16_t>(k);
  return 0;
}

}  // namespace

int val_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode c = *n;
  int r = bi_argtext(v, u, &c, 1);
  if (r < 0) return r;
  return strnum(v);
}

int ascii_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode c = *n;
  int r = bi_eval(v, u, &c, 1);
  if (r < 0) return r;
  if (v->type != VT_LONGTEXT) return bi_err(E_TYPE, &c);
  const char16_t* s = v->text != nullptr ? wst_buf(v->text) : nullptr;
  return val_setint(v, s != nullptr ? s[0] : 0);
}

int chr_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode c = *n;
  int r = bi_eval(v, u, &c, 1);
  if (r < 0) return r;
  char16_t ch = 0;
  r = char_code(v, &c, &ch);
  if (r < 0) return r;
  return val_settext(v, &ch, ch != 0 ? 1 : 0);
}

int num_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode c = *n;
  int r = bi_eval(v, u, &c, 1);
  if (r < 0) return r;
  r = valstr(v);
  return r < 0 ? r : 0;
}

int space_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode c = *n;
  int32_t k = 0;
  int r = bi_int(u, &c, 1, &k);
  if (r < 0) return r;
  if (k < 0) return bi_err(E_BOUNDS, &c);
  if (k > kBlanksMax) k = kBlanksMax;
  return val_settext8(v, blanks(k));
}

int string_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode c = *n;
  EvalTemp count;
  int r = bi_eval(&count.v, u, &c, 1);
  if (r < 0) return r;
  if (!is_number(&count.v) || sgnval(&count.v) < 0) return bi_err(E_BOUNDS, &c);
  int32_t times = kRepeatOverflow;
  r = islong(&count.v);
  if (r < 0) return r;
  if (r == 1) {
    r = exintg(&count.v, &times);
    if (r < 0) return r;
    if (times < 0) times = 0;  // a small negative double has the sign 0
  }
  r = bi_eval(v, u, &c, 2);
  if (r < 0) return r;
  std::u16string unit;
  if (v->type == VT_LONGTEXT || v->type == VT_DATE) {
    r = bi_astext(v, &c);
    if (r < 0) return r;
    unit = wst_buf(v->text);
  } else if (is_number(v)) {
    char16_t ch = 0;
    r = char_code(v, &c, &ch);
    if (r < 0) return r;
    unit.assign(1, ch);
  } else {
    return bi_err(E_TYPE, &c);
  }
  int64_t total = static_cast<int64_t>(times) * static_cast<int64_t>(unit.size());
  r = val_text(v, kValTextRoom);
  if (r < 0) return r;
  r = wst_grow(v->text, total < kWstMax ? static_cast<int>(total) + 1 : kWstMax + 1);
  if (r < 0) return r;
  char16_t* out = v->text->text;
  for (int64_t i = 0; i < total; ++i) out[i] = unit[static_cast<size_t>(i % unit.size())];
  out[total] = 0;
  v->text->len = static_cast<int32_t>(total);
  v->type = VT_LONGTEXT;
  return 0;
}

}  // namespace tmr
