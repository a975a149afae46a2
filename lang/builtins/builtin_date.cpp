// builtin_date.cpp - date arguments (argdate) and the clock and date
// built-ins: time, time$, date$, year, month, day, nday, nday$, dayn,
// week, eomonth, addmonth, aweek, gdat$.
//
// NOTES
// - argdate computes in 64 bits: a day, month or year of any 32-bit value
//   gives a date or error 56, never an overflow.
// - The form of addmonth is chosen by its argument count (the operand
//   word): two arguments are a date and a count, four a day, month, year
//   and a count.
#include <cstdint>

#include "core/mem/mem.h"
#include "core/values/values.h"
#include "lang/builtins/builtin_date.h"
#include "lang/builtins/builtin_frame.h"
#include "lang/parse/parse.h"

namespace tmr {

namespace {

constexpr int kMonths = 12;

// Floor division and remainder for a positive divisor.
int64_t floor_div(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The day number of day d (any value) of month m (any value, moving
// across years) of year y; error 56 named by the call's keyword outside
// 0..kDateMax.
int date_of(const ExprNode* c, int64_t d, int64_t m, int64_t y, DateNum* out) {
  if (d == 0 && m == 0 && y == 0) {
    *out = kDateEmpty;
    return 0;
  }
  int64_t shift = floor_div(m - 1, kMonths);
  y += shift;
  m -= shift * kMonths;
  if (y < 0 || y > kDateLastYear) return bi_err(E_DATE, c);
  DateNum first = 0;
  int r = ymd_date(&first, static_cast<int>(y), static_cast<int>(m), 1, 0);
  if (r < 0) return r;
  int64_t day = static_cast<int64_t>(first) + d - 1;
  if (day < 0 || day > kDateMax) return bi_err(E_DATE, c);
  *out = static_cast<DateNum>(day);
  return 0;
}

// argdate over at most `limit` arguments of the call.
int argdate_n(TypedValue* v, CodeUnit* u, const ExprNode* c, int limit, DateNum* out) {
  int r = bi_eval(v, u, c, 1);
  if (r < 0) return r;
  if (v->type == VT_LONGTEXT) {
    r = old_date(v);
    if (r < 0) return r;
  }
  if (v->type == VT_DATE) {
    *out = v->date;
    return 0;
  }
  if (limit < 2 || bi_arg(u, c, 2) == 0) return bi_err(E_TYPE, c);
  int32_t d = 0, m = 0, y = 0;
  r = exintg(v, &d);
  if (r < 0) return r;
  r = bi_int(u, c, 2, &m);
  if (r < 0) return r;
  if (limit < 3 || bi_arg(u, c, 3) == 0) return bi_err(E_TYPE, c);
  r = bi_int(u, c, 3, &y);
  if (r < 0) return r;
  return date_of(c, d, m, y, out);
}

// The date of the call's arguments, then `finish` on it.
template <typename Finish>
int with_date(TypedValue* v, CodeUnit* u, const ExprNode* n, Finish finish) {
  const ExprNode c = *n;
  DateNum d = 0;
  int r = argdate(v, u, &c, &d);
  if (r < 0) return r;
  return finish(c, d);
}

}  // namespace

int argdate(TypedValue* v, CodeUnit* u, const ExprNode* n, DateNum* out) {
  return argdate_n(v, u, n, 3, out);
}

int time_f(TypedValue* v, CodeUnit*, const ExprNode*) { return val_setint(v, time_now()); }

int times_f(TypedValue* v, CodeUnit*, const ExprNode*) {
  char text[kTimeTextSize];
  int r = time_fmt(time_now(), text);
  if (r < 0) return r;
  return val_settext8(v, text);
}

int dates_f(TypedValue* v, CodeUnit*, const ExprNode*) {
  DateNum d = date_today();
  if (d < 0) return d;
  return val_setdate(v, d);
}

int datepart_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  return with_date(v, u, n, [v](const ExprNode& c, DateNum d) {
    int which = c.code == FN_DAY ? 0 : c.code == FN_MONTH ? 1 : 2;
    int part = date_part(d, which);
    if (part < 0) return part;
    return val_setint(v, part);
  });
}

int dayn_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  return with_date(v, u, n, [v](const ExprNode&, DateNum d) {
    int dow = date_dow(d);
    if (dow < 0) return dow;
    return val_setint(v, dow);
  });
}

int week_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode c = *n;
  DateNum d = 0;
  int r = argdate(v, u, &c, &d);
  if (r >= 0) r = date_week(d);
  val_setint(v, r < 0 ? -1 : r);
  return r < 0 ? r : 0;
}

int eomonth_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  return with_date(v, u, n, [v](const ExprNode&, DateNum d) {
    DateNum e = 0;
    int r = date_eom(&e, d);
    if (r < 0) return r;
    return val_setdate(v, e);
  });
}

int gdat_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  return with_date(v, u, n, [v](const ExprNode&, DateNum d) { return val_setdate(v, d); });
}

int nday_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode c = *n;
  int r = bi_eval(v, u, &c, 1);
  if (r < 0) return r;
  if (v->type == VT_LONGTEXT) {
    r = old_date(v);
    if (r < 0) return r;
  }
  if (v->type != VT_DATE) return bi_err(E_TYPE, &c);
  return val_setint(v, v->date - 1);
}

int ndays_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode c = *n;
  int32_t k = 0;
  int r = bi_int(u, &c, 1, &k);
  if (r < 0) return r;
  if (k < 0 || k >= kDateMax) return bi_err(E_DATE, &c);
  return val_setdate(v, k + 1);
}

int addmonth_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode c = *n;
  const bool split = bi_nargs(&c) > 2;
  DateNum d = 0;
  int r = argdate_n(v, u, &c, split ? 3 : 1, &d);
  if (r < 0) return r;
  int32_t months = 0;
  r = bi_int(u, &c, split ? 4 : 2, &months);
  if (r < 0) return r;
  DateNum out = 0;
  r = date_addm(&out, d, months);
  if (r < 0) return r;
  return val_setdate(v, out);
}

int aweek_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode c = *n;
  int32_t week = 0, year = 0;
  int r = bi_int(u, &c, 1, &week);
  if (r < 0) return r;
  r = bi_int(u, &c, 2, &year);
  if (r < 0) return r;
  DateNum out = 0;
  r = week_date(&out, week, year);
  if (r < 0) return r;
  return val_setdate(v, out);
}

}  // namespace tmr
