// builtin_str_cut.cpp - lengths, cutting and searching: len, left$,
// right$, mid$, seg$, instr.
//
// NOTES
// The text argument is evaluated into the result value and cut in place
// in its own text object (len of a UCS-2 text variable counts its stored
// field instead, or takes its working form's length while one holds it); counts and positions are converted to integers
// (a double or Decimal truncated toward zero) and checked before any cut.
#include <cstdint>
#include <cstring>

#include "core/mem/mem.h"
#include "core/text/text.h"
#include "lang/builtins/builtin_frame.h"
#include "lang/builtins/builtin_str.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

// Keeps at most `count` characters of v's text from position `from`
// (1-based; the characters before it dropped).
int keep(TypedValue* v, int64_t from, int64_t count) {
  WString* w = v->text;
  int64_t drop = from - 1;
  if (drop >= w->len) return wst_clr(w);
  if (drop > 0) wst_del(w, static_cast<int>(drop));
  if (count < w->len) wst_trunc(w, static_cast<int>(count));
  return 0;
}

// The text argument 1 into v and the integers of arguments 2 .. 1 + k.
int text_ints(TypedValue* v, CodeUnit* u, const ExprNode* c, int k, int32_t* out) {
  int r = bi_argtext(v, u, c, 1);
  if (r < 0) return r;
  for (int i = 0; i < k; ++i) {
    r = bi_int(u, c, 2 + i, &out[i]);
    if (r < 0) return r;
  }
  return 0;
}

// The length of a whole UCS-2 text variable held in its storage (378, or
// 381 as UCS-2), counted in the stored field up to the first zero
// character as a load would, without loading the text. False when the
// variable must be loaded: not such a variable, not resolved yet, or a
// field the load would refuse (which then reports the error).
bool stored_text_len(CodeUnit* u, const ExprNode* c, int32_t* len) {
  int node = bi_arg(u, c, 1);
  if (node == 0) return false;
  const ExprNode* a = gtep(u, node);
  if (a->code != ND_VAR || a->first != 0) return false;
  const VarDesc* d = vref_hit(u, a->oper);
  if (d == nullptr || d->acc != nullptr) return false;
  if (d->type != VT_TEXT16 && d->type != VT_LONGTEXT) return false;
  int64_t max = d->sizecode;
  int size = valsiz(d->type, d->sizecode);
  if (size == 0) return false;
  const uint8_t* p = adr_var(d, nullptr, 0);
  if (p == nullptr) return false;
  if (d->type == VT_TEXT16) {
    *len = text_len(p, static_cast<int>(max));  // (held in working form: its slot's)
    return true;
  }
  if (d->type == VT_LONGTEXT) {
    int64_t count = wire_get32u(p);
    if (count > size - 4) return false;
    max = count / 2;
    p += 4;
  }
  int32_t n = stbnlen(p, static_cast<int>(max));
  *len = n;
  return true;
}

}  // namespace

int len_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode c = *n;
  int32_t stored = 0;
  if (stored_text_len(u, &c, &stored)) return val_setint(v, stored);
  int r = bi_eval(v, u, &c, 1);
  if (r < 0) return r;
  if (v->type == VT_LONGTEXT) return val_setint(v, v->text != nullptr ? v->text->len : 0);
  if (v->type == VT_BINARY) {
    const uint8_t* b = v->binary;
    uint32_t len = b == nullptr ? 0 : wire_get32u(b);
    return val_setint(v, static_cast<int32_t>(len));
  }
  return bi_err(E_TYPE, &c);
}

bool cut_span(NodeFn fn, int len, const int32_t* arg, int* from, int* count) {
  int64_t start = 1, keep = INT32_MAX;
  *from = *count = 0;
  if (arg[0] < 0) return false;
  if (fn == mid_f) {
    if (arg[0] == 0) return true;
    if (arg[1] < 0) return false;
    start = arg[0];
    keep = arg[1];
  } else if (fn == left_f) {
    keep = arg[0];
  } else if (arg[0] > 1) {
    start = arg[0];
  }
  const int64_t drop = start - 1;
  if (drop >= len) return true;
  *from = static_cast<int>(drop);
  *count = static_cast<int>(keep < len - drop ? keep : len - drop);
  return true;
}

namespace {

// left$, right$ or mid$ (fn) of node n, its k integer arguments.
int cut(TypedValue* v, CodeUnit* u, const ExprNode* n, NodeFn fn, int k) {
  const ExprNode c = *n;
  int32_t arg[2];
  int from, count;
  int r = text_ints(v, u, &c, k, arg);
  if (r < 0) return r;
  if (!cut_span(fn, v->text->len, arg, &from, &count)) return bi_err(E_BOUNDS, &c);
  return keep(v, from + 1, count);
}

}  // namespace

int left_f(TypedValue* v, CodeUnit* u, const ExprNode* n) { return cut(v, u, n, left_f, 1); }

int right_f(TypedValue* v, CodeUnit* u, const ExprNode* n) { return cut(v, u, n, right_f, 1); }

int mid_f(TypedValue* v, CodeUnit* u, const ExprNode* n) { return cut(v, u, n, mid_f, 2); }

int seg_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode c = *n;
  int32_t k[2];
  int r = text_ints(v, u, &c, 2, k);
  if (r < 0) return r;
  if (k[0] < 0 || k[1] < 0) return bi_err(E_BOUNDS, &c);
  if (k[0] == 0 || k[1] < k[0]) return wst_clr(v->text);
  return keep(v, k[0], static_cast<int64_t>(k[1]) - k[0] + 1);
}

int instr_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode c = *n;
  int32_t start = 0;
  int r = bi_int(u, &c, 1, &start);
  if (r < 0) return r;
  if (start < 0) return bi_err(E_BOUNDS, &c);
  r = bi_argtext(v, u, &c, 2);
  if (r < 0) return r;
  EvalTemp t;
  r = bi_argtext(&t.v, u, &c, 3);
  if (r < 0) return r;
  return val_setint(v, stustr(start, wst_buf(v->text), wst_buf(t.v.text)));
}

}  // namespace tmr
