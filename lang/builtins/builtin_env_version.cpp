// builtin_env_version.cpp - the version and notice texts.
//
// The parts are kept scrambled in the program (each byte exclusive-or'ed
// with a running key) so that they do not show as plain strings in the
// binary, and assembled at run time.
#include <cstdio>
#include <string>

#include "lang/builtins/builtin_env.h"

namespace tmr {
namespace {

constexpr unsigned char kKey = 0x5b;

// Scrambles at compile time: byte i ^ (kKey + i).
template <size_t N>
struct Scrambled {
  unsigned char b[N]{};
  constexpr explicit Scrambled(const char (&s)[N]) {
    for (size_t i = 0; i < N; ++i) b[i] = static_cast<unsigned char>(s[i] ^ (kKey + i));
  }
  std::string plain() const {
    std::string s;
    for (size_t i = 0; i + 1 < N; ++i) s += static_cast<char>(b[i] ^ static_cast<unsigned char>(kKey + i));
    return s;
  }
};

constexpr Scrambled kProduct("tamrol");
constexpr Scrambled kBuild("L64-1.0");
constexpr Scrambled kDate("12/12/2026");
constexpr Scrambled kNotice("tamrol - all rights reserved");

int put(char* out, int size, const std::string& s) {
  if (size <= 0) return 0;
  int n = std::snprintf(out, static_cast<size_t>(size), "%s", s.c_str());
  return n < size ? n : size - 1;
}

}  // namespace

int ver_txt(char* out, int size) {
  return put(out, size, kProduct.plain() + " " + kBuild.plain() + " " + kDate.plain());
}

int cop_txt(char* out, int size) { return put(out, size, kNotice.plain()); }

}  // namespace tmr
