// builtin_date_names.cpp - day$ and month$: the names of weekdays and
// months from the session's message file.
//
// NOTES
// The names are messages of message slot 0 (chapter 1: Sunday to
// Saturday as messages 1 to 7; chapter 0: January to December as 1 to
// 12), UTF-8 in the file, at most 255 characters here. A missing message
// gives the empty text, as every message lookup does.
#include <cstdint>

#include "core/mem/mem.h"
#include "core/files/files.h"
#include "core/text/text.h"
#include "lang/builtins/builtin_date.h"
#include "lang/builtins/builtin_frame.h"

namespace tmr {

namespace {

constexpr int kChapterMonths = 0;
constexpr int kChapterDays = 1;
constexpr int kNameRoom = 256;  // 255 characters and the terminator

// Remainder of a by b in 0..b-1.
int64_t pos_mod(int64_t a, int64_t b) {
  int64_t r = a % b;
  return r < 0 ? r + b : r;
}

// Message `number` of `chapter` as the value's text.
int set_name(TypedValue* v, const ExprNode* c, int chapter, int number) {
  char16_t name[kNameRoom];
  int len = u8tow(name, get_mess(0, chapter, number), kNameRoom);
  if (len < 0) return bi_err(E_BOUNDS, c);
  return val_settext(v, name, len);
}

// The argument of day$ and month$: a date (from argdate with more than
// one argument, a date, or a text read as one) into *date and 1, or an
// integer into *k and 0.
int name_arg(TypedValue* v, CodeUnit* u, const ExprNode* c, DateNum* date, int32_t* k) {
  if (bi_arg(u, c, 2) != 0) {
    int r = argdate(v, u, c, date);
    return r < 0 ? r : 1;
  }
  int r = bi_eval(v, u, c, 1);
  if (r < 0) return r;
  if (v->type == VT_LONGTEXT) {
    r = old_date(v);
    if (r < 0) return r;
  }
  if (v->type == VT_DATE) {
    *date = v->date;
    return 1;
  }
  r = exintg(v, k);
  return r < 0 ? r : 0;
}

}  // namespace

int days_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode c = *n;
  DateNum d = 0;
  int32_t k = 0;
  int r = name_arg(v, u, &c, &d, &k);
  if (r < 0) return r;
  int64_t day = k;
  if (r == 1) {
    day = date_dow(d);  // 1 Monday .. 7 Sunday
    if (day < 0) return static_cast<int>(day);
  }
  return set_name(v, &c, kChapterDays, static_cast<int>(pos_mod(day, 7)) + 1);
}

int months_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode c = *n;
  DateNum d = 0;
  int32_t k = 0;
  int r = name_arg(v, u, &c, &d, &k);
  if (r < 0) return r;
  int month = 0;
  if (r == 1) {
    month = date_month(d);
    if (month < 0) return month;
  } else {
    month = static_cast<int>(pos_mod(static_cast<int64_t>(k) - 1, 12)) + 1;
  }
  return set_name(v, &c, kChapterMonths, month);
}

}  // namespace tmr
