// cnx_scrambler.cpp - scrambling and unscrambling of the password block of
// connection files.
//
// Tables (shared by every program that writes or reads connection files):
//   M         mask 0xA5
//   N         unscrambler's nibble pairs: output byte i of step 2 is
//             nibble N[i].hi x 16 + nibble N[i].lo (nibble 2j is the high
//             half of byte j); the scrambler uses the inverse permutation
//   P         unscrambler's gather: work byte i = stored byte P[i]; the
//             scrambler stores byte k = work byte P^-1[k]
//   R1, R2    radices of the digit reversal of bytes 0-3 and 4-7
//   T         threshold of the digit reversal
//
// NOTES
// - cnxrdx is its own inverse for every threshold: the branch it takes
//   depends on digits that it leaves unchanged, or on a quotient that stays
//   on the same side of its bound (see the comments in cnxrdx).
#include "core/text/cnx_scrambler.h"

#include <array>
#include <cstring>

#include "core/mem/mem.h"

namespace tmr {
namespace {

constexpr uint8_t kMask = 0xA5;

struct NibblePair {
  uint32_t hi;
  uint32_t lo;
};

constexpr std::array<NibblePair, kCnxBlock> kNib = {{
    {11, 2}, {7, 14}, {0, 9}, {13, 4}, {6, 15}, {3, 10}, {12, 1}, {8, 5}}};
constexpr std::array<uint32_t, kCnxBlock> kPos = {5, 2, 7, 0, 3, 6, 1, 4};
constexpr uint32_t kR1[4] = {7, 13, 11, 17};
constexpr uint32_t kR2[4] = {19, 5, 23, 3};
constexpr uint32_t kThreshold = 0x9E3779B9u;

// The nibble permutation as 16 entries: output nibble j = input nibble f[j].
constexpr std::array<uint32_t, 16> nibble_perm() {
  std::array<uint32_t, 16> f{};
  for (int i = 0; i < kCnxBlock; i++) {
    f[2 * i] = kNib[i].hi;
    f[2 * i + 1] = kNib[i].lo;
  }
  return f;
}

template <size_t N>
constexpr bool is_perm(const std::array<uint32_t, N>& p) {
  std::array<bool, N> seen{};
  for (uint32_t v : p) {
    if (v >= N || seen[v]) return false;
    seen[v] = true;
  }
  return true;
}

template <size_t N>
constexpr std::array<uint32_t, N> inverse(const std::array<uint32_t, N>& p) {
  std::array<uint32_t, N> q{};
  for (uint32_t i = 0; i < N; i++) q[p[i]] = i;
  return q;
}

constexpr std::array<uint32_t, 16> kNibUn = nibble_perm();
constexpr std::array<uint32_t, 16> kNibScr = inverse(kNibUn);
constexpr std::array<uint32_t, kCnxBlock> kPosScr = inverse(kPos);
static_assert(is_perm(kNibUn), "each nibble number occurs once");
static_assert(is_perm(kPos), "the gather is a permutation of 0..7");
static_assert(kR1[0] * kR1[1] * kR1[2] * kR1[3] < 65536u &&
                  kR2[0] * kR2[1] * kR2[2] * kR2[3] < 65536u,
              "radix products stay far from 32-bit overflow");

int nibble(const uint8_t* b, uint32_t n) {
  uint8_t byte = b[n / 2];
  return (n % 2 == 0) ? byte >> 4 : byte & 0x0F;
}

void shuffle_nibbles(uint8_t b[kCnxBlock], const std::array<uint32_t, 16>& f) {
  uint8_t in[kCnxBlock];
  std::memcpy(in, b, kCnxBlock);
  for (int i = 0; i < kCnxBlock; i++)
    b[i] = static_cast<uint8_t>(nibble(in, f[2 * i]) * 16 + nibble(in, f[2 * i + 1]));
}

void reverse_digits(uint8_t b[kCnxBlock]) {
  wire_put32(b, static_cast<int32_t>(cnxrdx(static_cast<uint32_t>(wire_get32(b)), kR1)));
  wire_put32(b + 4, static_cast<int32_t>(cnxrdx(static_cast<uint32_t>(wire_get32(b + 4)), kR2)));
}

}  // namespace

uint32_t cnxrdx(uint32_t v, const uint32_t r[4]) {
  const uint32_t a = r[0], b = r[1], c = r[2], d = r[3];
  uint32_t u0 = v % a, q1 = v / a, u1 = q1 % b, q2 = q1 / b, u2 = q2 % c, q3 = q2 / c;
  uint32_t u3 = q3 % d, h = q3 / d;
  uint32_t lim = kThreshold / (a * b);
  uint32_t rr, o, e, m;
  // h is never changed; below its bound only u3 ends up complemented, and
  // q3 stays below lim / c on both sides.
  if (h < lim / (c * d)) {
    rr = d - 1 - u3, o = b - 1 - u1, e = a - 1 - u0, m = c - 1 - u2;
  } else {
    rr = u3, o = u1, e = u0, m = u2;
  }
  uint32_t t = b - 1 - o, w = a - 1 - e;
  // Above it u3 is kept, so q3 decides the same way again; q2 (when it
  // decides) depends on u2, which that branch keeps.
  if (q3 < lim / c) {
    m = c - 1 - m;
  } else if (q2 >= lim) {
    t = o;
    w = e;
  }
  return w + a * (t + b * (m + c * (rr + d * h)));
}

void cnxscr(const char* password, uint8_t stored[kCnxBlock]) {
  uint8_t b[kCnxBlock] = {};
  size_t n = password != nullptr ? strnlen(password, kCnxBlock) : 0;
  std::memcpy(b, password, n);
  for (uint8_t& x : b) x ^= kMask;
  shuffle_nibbles(b, kNibScr);
  reverse_digits(b);
  for (int k = 1; k < kCnxBlock; k++) b[k] = static_cast<uint8_t>(b[k] + b[k - 1]);
  for (int k = 0; k < kCnxBlock; k++) stored[k] = b[kPosScr[k]];
}

void cnxunscr(char password[kCnxBlock], const uint8_t stored[kCnxBlock]) {
  uint8_t b[kCnxBlock];
  for (int i = 0; i < kCnxBlock; i++) b[i] = stored[kPos[i]];
  for (int k = kCnxBlock - 1; k >= 1; k--) b[k] = static_cast<uint8_t>(b[k] - b[k - 1]);
  reverse_digits(b);
  shuffle_nibbles(b, kNibUn);
  for (int i = 0; i < kCnxBlock; i++) password[i] = static_cast<char>(b[i] ^ kMask);
}

}  // namespace tmr
