// builtin_env_eval.cpp - parse and evalue: a text compiled as an
// expression at run time (routine cmp_txt), checked or evaluated.
//
// The text is the first argument's value, or the texts of a range of
// elements joined ("evalue(T(1..3))"). It is handed to the expression
// parser as UTF-8 after the mode byte "@"; with a second argument of 0 its
// keyword tokens are first replaced by the keywords' names.
//
// NOTES
// The compile context lives in a zone of its own, freed on every path; the
// value of evalue is computed into the caller's result before that.
#include <string>

#include "core/units/units.h"
#include "core/mem/mem.h"
#include "core/text/text.h"
#include "lang/builtins/builtin_env.h"
#include "lang/builtins/builtin_frame.h"
#include "lang/eval/eval.h"
#include "lang/parse/parse.h"
#include "lang/vars/vars.h"

namespace tmr {
namespace {

// UCS-2 to UTF-8; with `raw_tokens` a token byte (1 to 5) and the byte
// after it are copied as they are (the keyword expansion reads them).
std::string to_utf8(const char16_t* s, bool raw_tokens) {
  std::string out;
  for (; *s != 0; ++s) {
    if (raw_tokens && *s >= 1 && *s <= 5 && s[1] != 0) {
      out += static_cast<char>(*s);
      out += static_cast<char>(s[1] & 0xff);
      ++s;
      continue;
    }
    char b[4];
    int k = u8put(b, 4, *s);
    out.append(b, static_cast<size_t>(k));
  }
  return out;
}

// The text of the first argument into *text (UTF-8, expanded as asked).
int arg_text(CodeUnit* u, const ExprNode& call, std::string* text) {
  int node = bi_arg(u, &call, 1);
  if (node == 0) return bi_err(E_SYNTAX, &call);
  bool expand = false;
  if (bi_arg(u, &call, 2) != 0) {
    int32_t k;
    int r = bi_int(u, &call, 2, &k);
    if (r < 0) return r;
    expand = k == 0;
  }
  VarDesc* d = nullptr;
  int32_t first = 0, last = 0;
  EvalTemp value;
  int r = ev_dest(u, node, &d, &first, &last, &value.v);
  if (r < 0) return r;
  std::string raw;
  if (r == 1) {
    WString* ws = nullptr;
    r = cat_elts(d, first, last, &ws, 0);
    if (r < 0) return r;
    raw = to_utf8(wst_buf(ws), expand);
    tmg_free(ws->zone);
  } else {
    if (value.v.type != VT_LONGTEXT) return seterr(E_TYPE, "evalue");
    raw = to_utf8(value.v.text != nullptr ? wst_buf(value.v.text) : u"", expand);
  }
  if (!expand) {
    *text = raw;
    return 0;
  }
  std::string out(raw.size() * 4 + 64, '\0');
  for (;;) {
    r = kw_exp8(out.data(), static_cast<int>(out.size()), raw.c_str());
    if (r >= 0) break;
    if (out.size() > (1u << 24)) return r;
    raz_err();
    out.resize(out.size() * 2);
  }
  out.resize(static_cast<size_t>(r));
  *text = out;
  return 0;
}

// A compile context in a zone of its own, freed when it goes.
struct Context {
  CodeUnit unit{};
  ~Context() {
    if (unit.zone != 0 && tmg_index(unit.zone) != 0) tmg_free(unit.zone);
  }
};

// Compiles the call's text: the root node, or a negative error; *compiled
// tells whether the error is the compiler's (the argument was read).
int cmp_txt(CodeUnit* u, const ExprNode& call, Context* ctx, bool* compiled) {
  *compiled = false;
  std::string text;
  int r = arg_text(u, call, &text);
  if (r < 0) return r;
  *compiled = true;
  r = ini_cmp(&ctx->unit, 0);
  if (r < 0) return r;
  return cmp_str(&ctx->unit, ("@" + text).c_str());
}

}  // namespace

int parse_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode call = *n;
  Context ctx;
  bool compiled;
  int root = cmp_txt(u, call, &ctx, &compiled);
  if (root < 0 && !compiled) return root;
  if (root < 0) {
    raz_err();
    return val_setint(v, -root);
  }
  int code = root > 0 ? gtep(&ctx.unit, root)->code : 0;
  raz_err();
  set_err_last(static_cast<int16_t>(code));
  return val_setint(v, 0);
}

int evalue_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode call = *n;
  Context ctx;
  bool compiled;
  int root = cmp_txt(u, call, &ctx, &compiled);
  if (root < 0) return root;
  if (root == 0) return bi_err(E_SYNTAX, &call);
  return calcul(v, &ctx.unit, root);
}

}  // namespace tmr
