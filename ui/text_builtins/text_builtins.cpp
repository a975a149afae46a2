// text_builtins.cpp - graph$, tab$, xcrypt (text_builtins.h).
#include "ui/text_builtins/text_builtins.h"

#include <cstring>
#include <vector>

#include "core/mem/mem.h"
#include "core/text/text.h"
#include "lang/builtins/builtins.h"
#include "lang/eval/eval.h"

namespace tmr {

namespace {

constexpr char16_t kGraphBase = 0xFF95;
constexpr int kGraphCodeMax = 10;
constexpr int kGraphCountMax = 255;
constexpr int kClearMax = 255;

}  // namespace

int graph_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode call = *n;
  int32_t count = 1, code = 0;
  int r;
  // With two or more arguments the first is the count and the second the code; with one argument
  // it is the code and the count stays 1.
  if (bi_nargs(&call) >= 2) {
    if ((r = bi_int(u, &call, 1, &count)) < 0) return r;
    if ((r = bi_int(u, &call, 2, &code)) < 0) return r;
  } else if ((r = bi_int(u, &call, 1, &code)) < 0) {
    return r;
  }
  // These bounds keep the count within text's kGraphCountMax + 1 slots; a count of 0 gives an
  // empty text.
  if (code < 0 || code > kGraphCodeMax || count < 0 || count > kGraphCountMax)
    return bi_err(E_BOUNDS, &call);
  char16_t text[kGraphCountMax + 1];
  // For example, graph$(3, 10) gives three U+FF9F characters.
  for (int i = 0; i < count; ++i) text[i] = static_cast<char16_t>(kGraphBase + code);
  return val_settext(v, text, count);
}

int tab_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode call = *n;
  if (bi_nargs(&call) == 0) {
    const char16_t tab[] = {9};
    return val_settext(v, tab, 1);
  }
  int32_t count = 0;
  int r = bi_int(u, &call, 1, &count);
  if (r < 0) return r;
  if (count < 0) return bi_err(E_BOUNDS, &call);
  // Every slot starts as 9 and the first two are then overwritten, so tab$(2) gives 11, 6, 9, 9, a
  // text of length 4.
  std::vector<char16_t> text(static_cast<size_t>(count) + 2, 9);
  text[0] = 11;
  text[1] = 6;
  return val_settext(v, text.data(), count + 2);
}

int xcrypt_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode call = *n;
  int r = bi_eval(v, u, &call, 1);
  if (r < 0) return r;
  if (v->type != VT_LONGTEXT) return bi_err(E_TYPE, &call);
  char clear[kClearMax + 1];
  // A null text counts as empty, and a longer text is cut at kClearMax (255) characters.
  int len = v->text != nullptr ? wst_len(v->text) : 0;
  if (len > kClearMax) len = kClearMax;
  const char16_t* w = v->text != nullptr ? wst_buf(v->text) : nullptr;
  // Only the low byte of each UTF-16 unit is kept, so U+0141 becomes 0x41.
  for (int i = 0; i < len; ++i) clear[i] = static_cast<char>(w[i] & 0xFF);
  clear[len] = 0;
  char out[6 + kPwSize] = "CRYPT:";
  // pwcode writes its result directly after the six-character prefix.
  r = pwcode(clear, nullptr, out + 6);
  // The plain copy is zeroed before either return path.
  std::memset(clear, 0, sizeof clear);
  if (r < 0) return r;
  return val_settext8(v, out);
}

}  // namespace tmr
