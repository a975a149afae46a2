// screen_fieldref.cpp - a field reference written as text: a name with an
// optional page abbreviation and occurrence, or a line number.
//
// NOTES
// - The text is read by this small scanner, never compiled: nothing it
//   holds is evaluated, so a text set by a process cannot run an
//   expression or reach a variable other than the one it names.
#include <cstring>

#include "core/screens/screens.h"

namespace tmr {

namespace {

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool is_alpha(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80;
}
bool is_word(unsigned char c) { return is_alpha(c) || is_digit(c) || c == '_' || c == '$'; }

void blanks(const unsigned char*& p) {
  while (*p == ' ' || *p == '\t') ++p;
}

// Digits into *v (0..2147483647); false when none or too large.
bool number(const unsigned char*& p, int32_t* v) {
  if (!is_digit(*p)) return false;
  int64_t n = 0;
  while (is_digit(*p)) {
    n = n * 10 + (*p++ - '0');
    if (n > 2147483647) return false;
  }
  *v = static_cast<int32_t>(n);
  return true;
}

// A name, upper-cased, into out (kScrRefName bytes at most).
bool name(const unsigned char*& p, char* out) {
  if (!is_alpha(*p)) return false;
  int n = 0;
  while (is_word(*p)) {
    if (n == kScrRefName) return false;
    unsigned char c = *p++;
    out[n++] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  out[n] = '\0';
  return true;
}

// The closing character c: taken when it is there (never past the end).
bool close(const unsigned char*& p, char c) {
  if (*p != static_cast<unsigned char>(c)) return false;
  ++p;
  return true;
}

}  // namespace

int scr_fldref(const char* text, ScrFieldRef* out) {
  std::memset(out, 0, sizeof *out);
  out->index = -1;
  if (text == nullptr) return seterr(E_SYNTAX, "scr_fldref");
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  blanks(p);
  bool ok = true;
  if (is_digit(*p)) {
    ok = number(p, &out->line);
  } else {
    if (*p == '[') {
      ++p;
      blanks(p);
      ok = name(p, out->abbr);
      blanks(p);
      ok = ok && close(p, ']');
      blanks(p);
    }
    ok = ok && name(p, out->name);
    blanks(p);
    if (ok && *p == '(') {
      ++p;
      blanks(p);
      ok = number(p, &out->index);
      blanks(p);
      if (ok && *p == ',') {
        std::memset(out, 0, sizeof *out);
        out->index = -1;
        return seterr(E_INDEX, text);
      }
      ok = ok && close(p, ')');
      blanks(p);
    }
  }
  if (!ok || *p != '\0') {
    std::memset(out, 0, sizeof *out);
    out->index = -1;
    return seterr(E_SYNTAX, text);
  }
  return 0;
}

}  // namespace tmr
