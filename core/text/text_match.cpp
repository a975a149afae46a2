// text_match.cpp - the language's wildcard match (`patcmp`, `stupat`).
//
// NOTES: "!" one letter, "#" one digit, "?" any one character, "*" any run;
// these four cannot be matched literally. On a mismatch after a "*" the
// pattern restarts after that "*" one text character further on, so the
// match is linear in the text for each "*" and never recurses.
#include <type_traits>

#include "core/text/text.h"

namespace tmr {

namespace {

template <class C>
bool one(C p, C t) {
  unsigned u = static_cast<std::make_unsigned_t<C>>(t);
  switch (static_cast<unsigned>(static_cast<std::make_unsigned_t<C>>(p))) {
    case '!': return u < 256 && is_class(static_cast<unsigned char>(u), CC_LETTER);
    case '#': return u < 256 && is_class(static_cast<unsigned char>(u), CC_DIGIT);
    case '?': return true;
    default: return p == t;
  }
}

template <class C>
int match(const C* text, const C* pat) {
  const C* star = nullptr;  // pattern position after the last "*"
  const C* mark = nullptr;  // text position where that "*" run started
  while (*text != C(0)) {
    if (*pat == C('*')) {
      star = ++pat;
      mark = text;
    } else if (*pat != C(0) && one(*pat, *text)) {
      ++pat;
      ++text;
    } else if (star == nullptr) {
      return 0;
    } else {
      pat = star;
      text = ++mark;
    }
  }
  while (*pat == C('*')) ++pat;
  return *pat == C(0) ? 1 : 0;
}

}  // namespace

int patcmp(const char* text, const char* pattern) { return match(text, pattern); }

int stupat(const char16_t* text, const char16_t* pattern) { return match(text, pattern); }

}  // namespace tmr
