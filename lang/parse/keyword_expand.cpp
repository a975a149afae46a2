// keyword_expand.cpp - keyword tokens in program texts: making one, and
// turning tokenised texts back into words for display.
//
// NOTES
// - A character of value 1 to 5 followed by a non-zero character is a
//   token; kinds 4 and 5, and numbers without keyword, expand to nothing.
// - The expanders write into a buffer of known capacity and stop, with the
//   text so far terminated, when the result would not fit.
#include "core/mem/mem.h"
#include "lang/parse/keyword.h"
#include "lang/parse/keyword_internal.h"

namespace tmr {
namespace {

// Output of known capacity (terminator included).
template <typename Char>
struct Out {
  Char* text;
  int cap;
  int n = 0;
  bool full = false;

  void put(Char c) {
    if (n < cap - 1) {
      text[n++] = c;
    } else {
      full = true;
    }
  }
  void put_name(const char* name) {
    for (; *name != 0; ++name) put(static_cast<unsigned char>(*name));
  }
  // Terminates; the length, or error 50 named `routine` when the text
  // did not fit.
  int end(const char* routine) {
    if (cap <= 0) return seterr(E_BOUNDS, routine);
    text[n] = 0;
    return full ? seterr(E_BOUNDS, routine) : n;
  }
};

bool is_token(unsigned c, unsigned next) { return c >= 1 && c <= 5 && next != 0; }

bool is_ascii_letter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

}  // namespace

const char* kw_tok(int kind, int number) {
  static char token[3];
  token[0] = static_cast<char>(kind);
  token[1] = static_cast<char>(number);
  token[2] = 0;
  return token;
}

int kw_exp8(char* out, int cap, const char* in) {
  Out<char> o{out, cap};
  if (in == nullptr) in = "";
  for (const char* p = in; *p != 0 && !o.full;) {
    unsigned c = static_cast<unsigned char>(p[0]);
    unsigned next = static_cast<unsigned char>(p[1]);
    if (is_token(c, next)) {
      o.put_name(kw_name(c, next));
      p += 2;
    } else {
      o.put(*p++);
    }
  }
  return o.end("kw_exp8");
}

int exp_kwu(char16_t* out, int cap, const char16_t* in) {
  Out<char16_t> o{out, cap};
  if (in == nullptr) in = u"";
  const char16_t* p = in;
  while (*p != 0 && !o.full) {
    char16_t c = *p;
    if (is_token(c, p[1])) {
      o.put_name(kw_name(c, p[1]));
      p += 2;
    } else if (c == u'"' || c == u'\'') {
      // A quoted part, through the matching quote or the end.
      o.put(*p++);
      while (*p != 0 && *p != c) o.put(*p++);
      if (*p != 0) o.put(*p++);
    } else if (c == u'#') {
      while (*p != 0) o.put(*p++);
    } else if (is_ascii_letter(c)) {
      char word[kKwLongest + 1];
      int n = kw_read_word(p, word);
      int row = n <= kKwLongest ? kw_row(word) : -1;
      if (row >= 0 && kw_table[row].number != 0) {
        o.put_name(kw_table[row].name());
      } else {
        for (int k = 0; k < n; ++k) {
          o.put(p[k] >= u'a' && p[k] <= u'z' ? p[k] - 32 : p[k]);
        }
      }
      p += n;
    } else {
      o.put(*p++);
    }
  }
  return o.end("exp_kwu");
}

}  // namespace tmr
