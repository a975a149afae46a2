// builtin_date.h - the clock and date built-in functions: the time of
// day, today, the parts of a date, day numbers, weeks, month arithmetic,
// and the names of days and months.
//
// Dates are day numbers (core/values/date.h, 1 = 1 January 1600, 0 the empty
// date); test mode fixes today at 1 January 1989 and the time at 0.
// Day and month names are the messages of the session's message file
// (chapter 1: days, message 1 Sunday .. 7 Saturday; chapter 0: months,
// 1 January .. 12 December), read as UTF-8.
//
// Date arguments (`argdate`): a built-in marked "date" below takes either
// one argument, a date or a text read as a date (yyyymmdd or yymmdd), or
// three numbers day, month, year. The month may run outside 1..12 (month
// 0 is December of the year before) and the day past the month's end (day
// 32 of January is 1 February, day 0 the last day of the month before);
// 0, 0, 0 is the empty date; years 0 to 99 go through the window of
// `tmrdcs`.
//
// Errors (named by the built-in's keyword where the built-in raises them):
// 10 an argument of a type the built-in does not take, or a day and month
// without a year; 56 a date outside 0..3068037 (the core date routines
// record theirs without a name); 5 a missing argument (frame).
#pragma once

#include "core/units/units.h"
#include "core/values/values.h"

namespace tmr {

// The date of the call's date arguments into *out (see above). Evaluates
// the first argument into v (v holds it, or its converted form, after the
// call). Returns 0 or a negative error (*out untouched then).
int argdate(TypedValue* v, CodeUnit* u, const ExprNode* n, DateNum* out);

// time: the integer time of day in seconds (0 in test mode).
int time_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

// time$: the text "hh:mm:ss" of the time of day.
int times_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

// date$: today's date (1 January 1989 in test mode).
int dates_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

// year, month, day (codes 40, 41, 42) of a date: integers, 0 for the
// empty date.
int datepart_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

// nday(date or text): the day number minus 1 (1 January 1600 gives 0, the
// empty date -1); another type is error 10.
int nday_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

// nday$(n): the date n + 1; error 56 unless it is a day of 1600..9999
// (n from 0 to 3068036).
int ndays_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

// dayn(date): the weekday, 1 Monday to 7 Sunday.
int dayn_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

// week(date): the week number (core/values/date.h date_week); on failure the
// value is the integer -1 and the error is returned.
int week_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

// eomonth(date): the last day of its month.
int eomonth_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

// addmonth(date, k) or addmonth(d, m, y, k): the date k months later, its
// day clamped to the month's end.
int addmonth_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

// aweek(week, year): the Monday of that week.
int aweek_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

// gdat$(date): the date itself (gdat$(d, m, y) builds one, gdat$ of a
// text reads one).
int gdat_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

// day$(date or k), month$(date or k): the name of the date's weekday or
// month, or of weekday k (0 Sunday, -1 Saturday, modulo 7) or month k
// (1 January, 0 December, modulo 12).
int days_f(TypedValue* v, CodeUnit* u, const ExprNode* n);
int months_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

}  // namespace tmr
