// cnx_scrambler_test.cpp - the connection files' password block.
#include "core/text/cnx_scrambler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace tmr {
namespace {

// Scrambles and unscrambles through a zeroed buffer one byte longer than the block, so strnlen
// stops at the zero padding or after all 8 bytes.
std::string round_trip(const std::string& pw) {
  uint8_t block[kCnxBlock];
  cnxscr(pw.c_str(), block);
  char out[kCnxBlock + 1] = {};
  cnxunscr(out, block);
  return std::string(out, strnlen(out, kCnxBlock));
}

TEST(CnxScrambler, EveryLengthComesBack) {
  const std::string full = "Zq9!a b~";
  // Lengths 0 through 8 cover the empty password, the full block, and a blank inside the password.
  for (size_t n = 0; n <= full.size(); n++) {
    EXPECT_EQ(round_trip(full.substr(0, n)), full.substr(0, n)) << n;
  }
}

TEST(CnxScrambler, EightBytesHaveNoTerminatorAndLongerIsCut) {
  uint8_t a[kCnxBlock], b[kCnxBlock];
  cnxscr("abcdefgh", a);
  // cnxscr reads at most 8 bytes, so the ten-byte password gives the same block as its first
  // eight.
  cnxscr("abcdefghij", b);
  EXPECT_EQ(std::memcmp(a, b, kCnxBlock), 0);
  // Exactly 8 bytes with no terminator, hence memcmp rather than a string comparison.
  char out[kCnxBlock];
  cnxunscr(out, a);
  EXPECT_EQ(std::memcmp(out, "abcdefgh", kCnxBlock), 0);
}

TEST(CnxScrambler, BlockIsNotThePassword) {
  uint8_t block[kCnxBlock];
  cnxscr("secret", block);
  EXPECT_EQ(memmem(block, kCnxBlock, "secret", 6), nullptr);
  uint8_t zero[kCnxBlock];
  cnxscr("", zero);
  EXPECT_NE(std::memcmp(zero, "\0\0\0\0\0\0\0\0", kCnxBlock), 0);
}

TEST(CnxScrambler, DigitReversalIsItsOwnInverse) {
  const uint32_t radices[][4] = {{7, 13, 11, 17}, {19, 5, 23, 3}, {2, 2, 2, 2}, {255, 3, 7, 5}};
  for (const auto& r : radices) {
    // A 64-bit counter lets the loop end past 0xFFFFFFFF; the step of 6357102 samples about 676
    // values.
    for (uint64_t v = 0; v <= 0xFFFFFFFFull; v += 0x10001ull * 97 + 13) {
      uint32_t x = static_cast<uint32_t>(v);
      ASSERT_EQ(cnxrdx(cnxrdx(x, r), r), x) << x;
    }
    // Includes the threshold and one below it, where cnxrdx's bound comparisons begin to change
    // sides.
    for (uint32_t x : {0u, 1u, 0xFFFFFFFFu, 0x80000000u, 0x9E3779B8u, 0x9E3779B9u})
      ASSERT_EQ(cnxrdx(cnxrdx(x, r), r), x) << x;
  }
}

// Passwords whose blocks hold a line feed or a zero byte come back all the
// same: the block is taken by length.
TEST(CnxScrambler, BlocksWithLineFeedOrZeroComeBack) {
  bool seen_lf = false, seen_nul = false;
  char pw[kCnxBlock + 1] = "pass";
  // Bytes 4 to 6 run through all printable triples, while byte 7 stays zero.
  for (int n = 0; n < 95 * 95 * 95 && !(seen_lf && seen_nul); n++) {
    pw[4] = static_cast<char>(' ' + n % 95);
    pw[5] = static_cast<char>(' ' + n / 95 % 95);
    pw[6] = static_cast<char>(' ' + n / (95 * 95));
    uint8_t block[kCnxBlock];
    cnxscr(pw, block);
    bool lf = std::memchr(block, '\n', kCnxBlock) != nullptr;
    bool nul = std::memchr(block, 0, kCnxBlock) != nullptr;
    // Only the first block holding each kind of byte is round-tripped.
    if ((lf && !seen_lf) || (nul && !seen_nul)) {
      EXPECT_EQ(round_trip(pw), pw);
      seen_lf = seen_lf || lf;
      seen_nul = seen_nul || nul;
    }
  }
  EXPECT_TRUE(seen_lf);
  EXPECT_TRUE(seen_nul);
}

}  // namespace
}  // namespace tmr
