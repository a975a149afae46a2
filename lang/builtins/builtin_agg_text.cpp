// builtin_agg_text.cpp - element steps that collect texts for the screens
// room (lists filled from arrays).
//
// NOTES
// The caller sets agr_text (cursor, room, entries) before the walk; the
// steps never write past the room or the entries it gives.
#include "core/mem/mem.h"
#include "core/text/text.h"
#include "lang/builtins/builtin_agg.h"
#include "lang/eval/eval.h"

namespace tmr {

AgrText agr_text{};

namespace {

const char16_t* text_of(const TypedValue* v) {
  return v->type == VT_LONGTEXT && v->text != nullptr ? wst_buf(v->text) : nullptr;
}

constexpr int kCell = 256;

}  // namespace

int agr_cnt(TypedValue* value, TypedValue* acc, AggWork*) {
  if (acc->type != VT_INT) {
    acc->type = VT_INT;
    acc->integer = 0;
    agr_text.room = 0;
  }
  ++acc->integer;
  const char16_t* s = text_of(value);
  if (s != nullptr) {
    int len = wst_len(value->text);
    if (len > agr_text.room) agr_text.room = len;
  }
  return 0;
}

int agr_lines(TypedValue* value, TypedValue*, AggWork*) {
  const char16_t* s = text_of(value);
  if (s == nullptr || agr_text.entries <= 0 || agr_text.room <= 1) return 0;
  char16_t* out = agr_text.cursor;
  int max = agr_text.room - 2;
  *out++ = u'\n';
  int n = 0;
  for (; n < max && s[n] != 0; ++n) *out++ = s[n];
  *out = 0;
  agr_text.cursor = out;
  agr_text.room -= n + 1;
  --agr_text.entries;
  return 0;
}

int agr_cells(TypedValue* value, TypedValue*, AggWork*) {
  const char16_t* s = text_of(value);
  if (s == nullptr || agr_text.entries <= 0) return 0;
  int n = 0;
  for (; n < kCell - 1 && s[n] != 0; ++n) agr_text.cursor[n] = s[n];
  agr_text.cursor[n] = 0;
  agr_text.cursor += kCell;
  --agr_text.entries;
  return 0;
}

int agr_chars(TypedValue* value, TypedValue*, AggWork*) {
  if (agr_text.entries <= 0) return 0;
  int32_t c;
  if (exintg(value, &c) < 0) {
    raz_err();
    return 0;
  }
  *agr_text.cursor++ = static_cast<char16_t>(c);
  --agr_text.entries;
  return 0;
}

}  // namespace tmr
