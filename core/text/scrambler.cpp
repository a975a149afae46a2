// scrambler.cpp - scrambling and unscrambling of passwords.
//
// Position i (from 0) of a clear text of 8-bit characters c, with the key
// phrase K of length L and k = K[i mod L] (as an unsigned byte):
//   shift  s = (k + 7i + L) mod 256     value   v = (c + s) mod 256
//   turn   m = (k + 3i) mod 25
// v below 125 (hi = v / 25 in 0..4, lo = v mod 25) gives two characters:
//   A0[(hi + 5 (i mod 5) + m) mod 25]  A1[(lo + m) mod 25]
// v from 125 (w = v - 125, hi = w / 25 in 0..5, lo = w mod 25) gives three:
//   A2[(hi + m) mod 25]  A1[(lo + m) mod 25]  A1[(hi + lo + k) mod 25]
// A0 and A2 share no character, so the first character of a group tells its
// length. Unscrambling inverts each step and checks every redundancy: the
// position part of an A0 index, hi at most 5 and w at most 130 after an A2
// character, the third character, and a clear character other than 0.
//
// NOTES
// - The three alphabets and the formulas are shared by every program of
//   the system: changing them makes stored passwords unreadable.
#include "core/text/scrambler.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/mem/mem.h"
#include "core/sys/sys.h"

namespace tmr {
namespace {

constexpr std::string_view kA0 = "QWERTYUIOPASDFGHJKLXCVBNM";
constexpr std::string_view kA1 = "5Kd8Wq2Zr0Hm7Ty3Ub9Nz1Fe4";
constexpr std::string_view kA2 = "mnbvcxlkjhgfdsapoiuytrewq";
constexpr int kLetters = 25;
constexpr int kLowGroups = 125;  // values below it take two characters

constexpr bool all_distinct(std::string_view a) {
  for (size_t i = 0; i < a.size(); i++)
    if (a.find(a[i], i + 1) != std::string_view::npos) return false;
  return true;
}
constexpr bool disjoint(std::string_view a, std::string_view b) {
  for (char c : a)
    if (b.find(c) != std::string_view::npos) return false;
  return true;
}
static_assert(kA0.size() == kLetters && kA1.size() == kLetters && kA2.size() == kLetters);
static_assert(all_distinct(kA0) && all_distinct(kA1) && all_distinct(kA2));
static_assert(disjoint(kA0, kA2), "a group's first character must tell its length");

struct Step {
  int k;  // key byte
  int s;  // shift
  int m;  // turn
};

Step step_at(std::string_view key, size_t i) {
  int k = static_cast<unsigned char>(key[i % key.size()]);
  int s = static_cast<int>((k + 7 * (i % 256) + key.size()) % 256);
  int m = static_cast<int>((k + 3 * (i % kLetters)) % kLetters);
  return {k, s, m};
}

int index_in(std::string_view alphabet, char c) {
  size_t p = alphabet.find(c);
  return p == std::string_view::npos ? -1 : static_cast<int>(p);
}

int mod25(int x) { return ((x % kLetters) + kLetters) % kLetters; }

std::string_view key_or_default(const char* key) {
  return std::string_view(key != nullptr && key[0] != '\0' ? key : pw_key());
}

// Decodes the group at text[*pos] for clear position i; returns the clear
// character (1..255) and moves *pos past the group, or -1 when malformed.
int decode_group(std::string_view text, size_t* pos, const Step& st, size_t i) {
  size_t p = *pos;
  int lead = text[p];
  int a0 = index_in(kA0, static_cast<char>(lead));
  int a2 = index_in(kA2, static_cast<char>(lead));
  int v;
  if (a0 >= 0) {
    if (p + 2 > text.size()) return -1;
    int t = mod25(a0 - st.m);
    int b = index_in(kA1, text[p + 1]);
    if (t / 5 != static_cast<int>(i % 5) || b < 0) return -1;
    v = (t % 5) * kLetters + mod25(b - st.m);
    *pos = p + 2;
  } else if (a2 >= 0) {
    if (p + 3 > text.size()) return -1;
    int hi = mod25(a2 - st.m);
    int b = index_in(kA1, text[p + 1]);
    if (hi > 5 || b < 0) return -1;
    int lo = mod25(b - st.m);
    int w = hi * kLetters + lo;
    if (w > 255 - kLowGroups || text[p + 2] != kA1[(hi + lo + st.k) % kLetters]) return -1;
    v = kLowGroups + w;
    *pos = p + 3;
  } else {
    return -1;
  }
  int c = (v - st.s + 256) % 256;
  return c == 0 ? -1 : c;
}

}  // namespace

const char* pw_key() {
  const char* v = sys_getenv(kPwKeyVariable);
  return v != nullptr && v[0] != '\0' ? v : kPwDefaultKey;
}

int pwcode(const char* clear, const char* key, char out[kPwSize]) {
  std::string_view k = key_or_default(key);
  size_t n = 0;
  out[0] = '\0';
  for (size_t i = 0; clear != nullptr && clear[i] != '\0'; i++) {
    Step st = step_at(k, i);
    int v = (static_cast<unsigned char>(clear[i]) + st.s) % 256;
    char group[3];
    size_t len;
    if (v < kLowGroups) {
      int hi = v / kLetters, lo = v % kLetters;
      group[0] = kA0[(hi + 5 * static_cast<int>(i % 5) + st.m) % kLetters];
      group[1] = kA1[(lo + st.m) % kLetters];
      len = 2;
    } else {
      int w = v - kLowGroups, hi = w / kLetters, lo = w % kLetters;
      group[0] = kA2[(hi + st.m) % kLetters];
      group[1] = kA1[(lo + st.m) % kLetters];
      group[2] = kA1[(hi + lo + st.k) % kLetters];
      len = 3;
    }
    if (n + len > kPwSize - 1) {
      out[0] = '\0';
      return seterr(E_BOUNDS, "pwcode");
    }
    std::memcpy(out + n, group, len);
    n += len;
  }
  out[n] = '\0';
  return 0;
}

int pwdecode(const char* text, const char* key, char out[kPwSize]) {
  std::string_view t(text != nullptr ? text : "");
  out[0] = '\0';
  if (t.size() > kPwSize - 1) return seterr(E_BOUNDS, "pwdecode");
  std::string_view k = key_or_default(key);
  size_t pos = 0, i = 0;
  while (pos < t.size()) {
    int c = decode_group(t, &pos, step_at(k, i), i);
    if (c < 0) {
      std::memcpy(out, t.data(), t.size());
      out[t.size()] = '\0';
      return -1;
    }
    out[i++] = static_cast<char>(c);
  }
  out[i] = '\0';
  return 0;
}

}  // namespace tmr
