// date_text.cpp - the fixed text forms of dates: "dd/mm/yyyy", the compact
// UCS-2 form "yyyymmdd", and the reading of compact texts.
//
// NOTES: the compact text of the empty date is "00000000", as wide as
// every other compact date, and reads back as the empty date. The reader
// looks at no more than 9 bytes of its text.
#include <cstdio>

#include "core/values/date.h"
#include "core/mem/mem.h"

namespace tmr {

namespace {

// Reads a field of `len` bytes as a decimal number up to its first
// non-digit; an empty or non-numeric field reads as 0.
int read_field(const char* p, int len) {
  int v = 0;
  for (int i = 0; i < len && p[i] >= '0' && p[i] <= '9'; ++i) v = v * 10 + (p[i] - '0');
  return v;
}

}  // namespace

int date_fmt(DateNum n, char out[kDateTextSize]) {
  int y, m, d;
  out[0] = '\0';
  int r = date_ymd(n, &y, &m, &d);
  if (r < 0) return r;
  std::snprintf(out, kDateTextSize, "%2.2d/%2.2d/%4.4d", d, m, y);
  return 0;
}

int date_ymd8(DateNum n, char16_t* out, size_t cap) {
  int y, m, d;
  if (cap > 0) out[0] = 0;
  int r = date_ymd(n, &y, &m, &d);
  if (r < 0) return r;
  char text[kDateCompactLen + 1];
  int len = std::snprintf(text, sizeof text, "%4.4d%2.2d%2.2d", y, m, d);
  if (len < 0 || static_cast<size_t>(len) + 1 > cap) return seterr(E_BOUNDS, "date_ymd8");
  for (int i = 0; i <= len; ++i) out[i] = static_cast<unsigned char>(text[i]);
  return len;
}

int ymd_parse(const char* text, DateNum* out) {
  int len = 0;
  while (text != nullptr && len <= static_cast<int>(kDateCompactLen) && text[len] != '\0') ++len;
  int y, m, d;
  if (text != nullptr && len == 8) {
    y = read_field(text, 4);
    m = read_field(text + 4, 2);
    d = read_field(text + 6, 2);
  } else if (text != nullptr && len == 6) {
    y = read_field(text, 2);
    m = read_field(text + 2, 2);
    d = read_field(text + 4, 2);
  } else {
    return seterr(E_TYPE, "");
  }
  return ymd_date(out, y, m, d, 0);
}

}  // namespace tmr
