// typed_value_convert.cpp - converting a value in place between the
// evaluation types.
//
// NOTES: every 32-bit integer, -2147483648 included, counts as fitting: a
// decimal from -2147483648 to 2147483647 (the value itself, as the decimal
// routines judge it) or a double whose integer part lies there converts to
// its integer part; the decimal routines' own range stops at -2147483647.
#include <cmath>
#include <cstdint>

#include "core/mem/mem.h"
#include "core/text/text.h"
#include "core/values/typed_value_internal.h"

namespace tmr {
namespace {

// Size of the 8-bit form of a text handed to the parsers.
constexpr int kParseText = 256;

// A decimal from -2147483648 up to (not including) -2147483647, which
// dcbisl and dcblng leave out although its integer part fits.
bool in_low_gap(const Decimal* d) {
  Decimal min, next;
  lngdcb(&min, INT32_MIN);
  lngdcb(&next, INT32_MIN + 1);
  return dcbcmp(d, &min) >= 0 && dcbcmp(d, &next) < 0;
}

// The integer part of a decimal that `islong` accepts.
int decimal_int(const Decimal* d, int32_t* out) {
  if (!in_low_gap(d)) return dcblng(d, out);
  Decimal whole = *d;
  dcbint(&whole);
  Decimal min;
  lngdcb(&min, INT32_MIN);
  if (dcbcmp(&whole, &min) == 0) {
    *out = INT32_MIN;
    return 0;
  }
  return dcblng(&whole, out);
}

// Parses the value's text into its decimal member (the type stays 381).
int parse_text(TypedValue* v) {
  char text[kParseText];
  stutoa(text, val_textbuf(v), kParseText);
  return dcbasc(&v->decimal, text);
}

int set_int(TypedValue* v, int32_t i) {
  v->integer = i;
  v->type = VT_INT;
  return 0;
}

}  // namespace

int islong(TypedValue* v) {
  switch (v->type) {
    case VT_INT: case VT_DATE: return 1;
    case VT_LONGTEXT: {
      int r = parse_text(v);
      if (r < 0) return r;
      [[fallthrough]];
    }
    case VT_DECIMAL:
      return (dcbisl(&v->decimal, 0) || in_low_gap(&v->decimal)) ? 1 : 0;
    case VT_DOUBLE: {
      double t = std::trunc(v->real);
      return (t >= -2147483648.0 && t <= 2147483647.0) ? 1 : 0;
    }
    default:
      return seterr(E_INVALID, "islong");
  }
}

int exintg(TypedValue* v, int32_t* out) {
  int r = islong(v);
  if (r < 0) return r;
  if (r == 0) return seterr(E_BOUNDS, "exintg");
  switch (v->type) {
    case VT_INT: *out = v->integer; return 0;
    case VT_DATE: *out = v->date; return 0;
    case VT_DOUBLE: *out = static_cast<int32_t>(std::trunc(v->real)); return 0;
    case VT_DECIMAL: case VT_LONGTEXT: return decimal_int(&v->decimal, out);
    default:
      return seterr(E_INVALID, "exintg");
  }
}

int todcb(TypedValue* v) {
  int r = 0;
  switch (v->type) {
    case VT_DECIMAL: return 0;
    case VT_INT: r = lngdcb(&v->decimal, v->integer); break;
    case VT_DOUBLE:
      if (!(std::fabs(v->real) <= 1e80)) return seterr(E_RANGE, "");
      r = dbldcb(&v->decimal, v->real);
      break;
    default: return seterr(E_TYPE, "");
  }
  if (r < 0) return r;
  v->type = VT_DECIMAL;
  return 0;
}

int toint(TypedValue* v) {
  if (v->type == VT_INT) return 0;
  if (v->type != VT_DECIMAL && v->type != VT_DOUBLE) return seterr(E_TYPE, "");
  int32_t i;
  int r = exintg(v, &i);
  if (r < 0) return r;
  return set_int(v, i);
}

int todbl(TypedValue* v) {
  switch (v->type) {
    case VT_DOUBLE: return 0;
    case VT_INT: v->real = v->integer; break;
    case VT_DECIMAL: {
      int r = dcbdbl(&v->real, &v->decimal);
      if (r < 0) return r;
      break;
    }
    default: return seterr(E_TYPE, "");
  }
  v->type = VT_DOUBLE;
  return 0;
}

int strnum(TypedValue* v) {
  if (v->type != VT_LONGTEXT) return seterr(E_TYPE, "strnum");
  int r = parse_text(v);
  if (r < 0) return r;
  v->type = VT_DECIMAL;
  int32_t i;
  if (dcbisl(&v->decimal, 1) && dcblng(&v->decimal, &i) == 0) return set_int(v, i);
  return 0;
}

int old_date(TypedValue* v) {
  if (v->type != VT_LONGTEXT) return seterr(E_INVALID, "old_date");
  char text[kParseText];
  stutoa(text, val_textbuf(v), kParseText);
  DateNum d;
  int r = ymd_parse(text, &d);
  if (r < 0) return r;
  v->date = d;
  v->type = VT_DATE;
  return 0;
}

int rsconv(TypedValue* v, int t) {
  if (v->type == t) return 0;
  int r = 0;
  switch (t) {
    case VT_INT: {
      int32_t i;
      r = exintg(v, &i);
      return r < 0 ? r : set_int(v, i);
    }
    case VT_DECIMAL:
      if (v->type == VT_LONGTEXT) {
        r = parse_text(v);
        if (r < 0) return r;
        v->type = VT_DECIMAL;
        return 0;
      }
      if (v->type == VT_DATE) set_int(v, v->date);
      return todcb(v);
    case VT_DOUBLE:
      if (v->type == VT_LONGTEXT) r = strnum(v);
      else if (v->type == VT_DATE) set_int(v, v->date);
      return r < 0 ? r : todbl(v);
    case VT_DATE:
      if (v->type == VT_LONGTEXT) {
        if (val_textlen(v) != 0) return old_date(v);
        v->date = kDateEmpty;
        v->type = VT_DATE;
        return 0;
      }
      if (v->type != VT_INT) r = toint(v);
      if (r < 0) return r;
      v->date = v->integer;
      v->type = VT_DATE;
      return 0;
    case VT_BINARY:
      return seterr(E_TYPE, "rsconv");
    case VT_LONGTEXT:
      if (v->type == VT_DATE) return date_to_text(v);
      r = valstr(v);
      return r < 0 ? r : 0;
    default:
      return seterr(E_INVALID, "rsconv");
  }
}

}  // namespace tmr
