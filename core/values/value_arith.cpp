// value_arith.cpp - the truth test, addition and subtraction of typed
// values, and the result rules they share with multiplication and division;
// a date moved by a number of days (`add_date`), two texts joined with one
// blank (`stujoin`, the text minus text of the language).
//
// NOTES: integer results are formed in 64 bits before any range check.
// Texts take part in sums (concatenation) and differences (`stujoin`); a
// date operand of a text operation becomes its compact yyyymmdd text.
// A first text of stujoin that, without its trailing blanks, already fills
// the maximum is left as it is (its length is returned), never emptied.
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "core/mem/mem.h"
#include "core/text/text.h"
#include "core/values/value_arith.h"
#include "core/values/value_arith_internal.h"

namespace tmr {
namespace {

bool fits32(int64_t x) { return x >= INT32_MIN && x <= INT32_MAX; }

// a = a + b's text. b's text may be a's own.
int append_text(TypedValue* a, const TypedValue* b) {
  int64_t total = int64_t{val_textlen(a)} + val_textlen(b);
  if (total > kWstMax - 1) return seterr(E_NOMEM, "");
  int r = val_textroom(a, static_cast<int>(total));
  if (r < 0) return r;
  return wst_cat(a->text, val_textbuf(b));
}

// Text minus text: both operands texts (a date becomes its text).
int sub_text(TypedValue* a, TypedValue* b) {
  for (TypedValue* v : {a, b})
    if (v->type != VT_LONGTEXT && v->type != VT_DATE) return seterr(E_TYPE, "");
  int r;
  if (a->type == VT_DATE && (r = date_to_text(a)) < 0) return r;
  if (b->type == VT_DATE && (r = date_to_text(b)) < 0) return r;
  // Joining writes into a's buffer: a second text that is the same object
  // is read from a copy.
  std::u16string second(val_textbuf(b), static_cast<size_t>(val_textlen(b)));
  int64_t max = int64_t{val_textlen(a)} + val_textlen(b) + 1;
  if (max > kWstMax - 1) return seterr(E_NOMEM, "");
  r = val_textroom(a, static_cast<int>(max));
  if (r < 0) return r;
  a->text->len = stujoin(a->text->text, second.c_str(), static_cast<int>(max));
  return 0;
}

// Date minus a number of days, or minus a date.
int sub_date(TypedValue* a, TypedValue* b) {
  if (b->type == VT_DATE) {
    int64_t days = int64_t{a->date} - b->date;
    a->integer = static_cast<int32_t>(days);
    a->type = VT_INT;
    return 0;
  }
  int r = b->type == VT_INT ? 0 : toint(b);
  if (r < 0) return r;
  if (b->integer == INT32_MIN) return seterr(E_DATE, "");
  b->integer = -b->integer;
  return add_date(a, b);
}

}  // namespace

int real_result(TypedValue* a, double x) {
  a->real = x;
  a->type = VT_DOUBLE;
  if (!(std::fabs(x) < 1e80)) return seterr(E_RANGE, "");
  if (std::fabs(x) < 1e-79) a->real = 0.0;
  return 0;
}

int both_real(TypedValue* a, TypedValue* b) {
  int r = todbl(a);
  return r < 0 ? r : todbl(b);
}

int both_decimal(TypedValue* a, TypedValue* b) {
  int r = todcb(a);
  return r < 0 ? r : todcb(b);
}

int decimal_result(TypedValue* a, int r) {
  if (r < 0) return r;
  a->type = VT_DECIMAL;
  return 0;
}

int val_zero(const TypedValue* v) {
  switch (v->type) {
    case VT_INT: return v->integer == 0;
    case VT_DECIMAL: return v->decimal.count == 0;
    case VT_DOUBLE: return v->real == 0.0;
    default: return seterr(E_TYPE, "");
  }
}

int val_add(TypedValue* a, TypedValue* b) {
  int r;
  if (a->type == VT_INT && b->type == VT_INT) {
    int64_t s = int64_t{a->integer} + b->integer;
    if (!fits32(s)) return seterr(E_RANGE, "");
    a->integer = static_cast<int32_t>(s);
    return 0;
  }
  // A Decimal and an Integer: the integer is not converted first.
  if (a->type == VT_DECIMAL && b->type == VT_INT) {
    return decimal_result(a, dcbaddl(&a->decimal, &a->decimal, b->integer, 0));
  }
  if (a->type == VT_INT && b->type == VT_DECIMAL) {
    return decimal_result(a, dcbaddl(&a->decimal, &b->decimal, a->integer, 0));
  }
  if (a->type == VT_LONGTEXT) {
    if (b->type == VT_DATE && (r = date_to_text(b)) < 0) return r;
    if (b->type != VT_LONGTEXT) return seterr(E_TYPE, "");
    return append_text(a, b);
  }
  if (b->type == VT_LONGTEXT) {
    if (a->type != VT_DATE) return seterr(E_TYPE, "");
    if ((r = date_to_text(a)) < 0) return r;
    return append_text(a, b);
  }
  if (a->type == VT_DATE) {
    if (b->type != VT_INT && (r = toint(b)) < 0) return r;
    return add_date(a, b);
  }
  if (b->type == VT_DATE) {
    if (a->type != VT_INT && (r = toint(a)) < 0) return r;
    if ((r = add_date(b, a)) < 0) return r;
    return cpyval(a, b);
  }
  if (a->type == VT_DOUBLE || b->type == VT_DOUBLE) {
    if ((r = both_real(a, b)) < 0) return r;
    return real_result(a, a->real + b->real);
  }
  if (a->type == VT_DECIMAL || b->type == VT_DECIMAL) {
    if ((r = both_decimal(a, b)) < 0) return r;
    return decimal_result(a, dcbadd(&a->decimal, &a->decimal, &b->decimal, 0));
  }
  return seterr(E_TYPE, "");
}

int val_sub(TypedValue* a, TypedValue* b) {
  int r;
  if (a->type == VT_INT && b->type == VT_INT) {
    int64_t d = int64_t{a->integer} - b->integer;
    if (fits32(d)) {
      a->integer = static_cast<int32_t>(d);
      return 0;
    }
    if ((r = both_decimal(a, b)) < 0) return r;
    return decimal_result(a, dcbadd(&a->decimal, &a->decimal, &b->decimal, 1));
  }
  if (a->type == VT_DECIMAL && b->type == VT_INT) {
    return decimal_result(a, dcbaddl(&a->decimal, &a->decimal, b->integer, 1));
  }
  if (a->type == VT_INT && b->type == VT_DECIMAL) {
    return decimal_result(a, dcbaddl(&a->decimal, &b->decimal, a->integer, 2));
  }
  if (a->type == VT_LONGTEXT || b->type == VT_LONGTEXT) return sub_text(a, b);
  if (a->type == VT_DATE) return sub_date(a, b);
  if (a->type == VT_DOUBLE || b->type == VT_DOUBLE) {
    if ((r = both_real(a, b)) < 0) return r;
    return real_result(a, a->real - b->real);
  }
  if (a->type == VT_DECIMAL || b->type == VT_DECIMAL) {
    if ((r = both_decimal(a, b)) < 0) return r;
    return decimal_result(a, dcbadd(&a->decimal, &a->decimal, &b->decimal, 1));
  }
  return seterr(E_TYPE, "");
}

int add_date(TypedValue* d, const TypedValue* n) {
  if (d->type != VT_DATE || n->type != VT_INT) return seterr(E_INVALID, "add_date");
  int64_t day = int64_t{d->date} + n->integer;
  if (day >= INT32_MIN && day <= INT32_MAX) d->date = static_cast<DateNum>(day);
  if (day < kDateEmpty || day > kDateMax) return seterr(E_DATE, "");
  return 0;
}

int stujoin(char16_t* first, const char16_t* second, int max) {
  int len = stulen(first);
  int n = len;
  while (n > 0 && is_classw(first[n - 1], CC_BLANK)) --n;
  if (n >= max) return len;
  first[n++] = u' ';
  while (*second != 0 && is_classw(*second, CC_BLANK)) ++second;
  while (*second != 0 && n < max) first[n++] = *second++;
  first[n] = 0;
  return n;
}

}  // namespace tmr
