// text_match_fuzz.cpp - the wildcard match over any pattern and text (the
// input cut at its first zero byte into the pattern and the text): it must
// end (linear in the text for each "*"), read nothing past either, and
// agree with a plain recursive matcher on short inputs.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/text/text.h"

namespace {

// The plain definition, for inputs short enough to try every split.
bool slow(const char* t, const char* p) {
  if (*p == '\0') return *t == '\0';
  if (*p == '*') return slow(t, p + 1) || (*t != '\0' && slow(t + 1, p));
  if (*t == '\0') return false;
  unsigned char c = static_cast<unsigned char>(*t);
  bool one = *p == '?' ||
             (*p == '!' && tmr::is_class(c, tmr::CC_LETTER)) ||
             (*p == '#' && tmr::is_class(c, tmr::CC_DIGIT)) ||
             (*p != '!' && *p != '#' && *p == *t);
  return one && slow(t + 1, p + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string in(reinterpret_cast<const char*>(data), size);
  size_t cut = in.find('\0');
  std::string pattern = in.substr(0, cut);
  std::string text = cut == std::string::npos ? std::string() : in.substr(cut + 1);
  text = text.c_str();
  int r = tmr::patcmp(text.c_str(), pattern.c_str());
  if (r != 0 && r != 1) std::abort();
  if (pattern.size() <= 12 && text.size() <= 16 && (r == 1) != slow(text.c_str(), pattern.c_str()))
    std::abort();
  return 0;
}
