// ora_conv_test.cpp - VARNUM and DATE buffers against the record forms,
// both ways, without a database.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/err/error.h"
#include "core/values/values.h"
#include "servers/ora/ora.h"
#include "tests/support/test_support.h"

namespace tmr {
namespace {

// Uppercase hex bytes separated by single spaces, e.g. "C2 02", for comparing buffers in failure
// output.
std::string hexs(const uint8_t* p, int n) {
  std::string s;
  char b[4];
  for (int i = 0; i < n; ++i) {
    snprintf(b, sizeof b, i == 0 ? "%02X" : " %02X", p[i]);
    s += b;
  }
  return s;
}

TEST(OraVarnum, DecimalsBothWays) {
  struct Case {
    const char* text;
    const char* varnum;  // the bytes after the count byte
  } cases[] = {
      {"0", "80"},
      {"1", "C1 02"},
      {"100", "C2 02"},
      {"123.45", "C2 02 18 2E"},
      {"-1", "3E 64 66"},
      {"-123.45", "3D 64 4E 38 66"},
      {"0.05", "C0 06"},
      {"-0.005", "40 33 66"},
  };
  // Each text goes to a Decimal, then to a full-size DecKey, then to a VARNUM. It then comes back
  // to a key that must equal the first key byte for byte.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Decimal d{};
    ASSERT_EQ(dcbasc(&d, c.text), 0);
    uint8_t key[kDecKeySize];
    ASSERT_EQ(dcbeky(&d, key, kDecKeySize), 0);
    uint8_t vn[kVarnumSize];
    ASSERT_EQ(ora_dec2vn(key, kDecKeySize, vn), 0);
    // Only the bytes after the count are compared. For 123.45, C2 is the exponent and 02, 18, 2E
    // are the digits 1, 23 and 45, each plus one.
    EXPECT_EQ(hexs(vn + 1, vn[0]), c.varnum);
    uint8_t back[kDecKeySize];
    ASSERT_EQ(ora_vn2dec(vn, back, kDecKeySize), 0);
    EXPECT_EQ(hexs(back, kDecKeySize), hexs(key, kDecKeySize));
  }
}

TEST(OraVarnum, ZeroFormsAndBadBytes) {
  uint8_t key[8];
  uint8_t zero[8] = {0x80};
  const uint8_t forms[][4] = {{0}, {1, 0x80}, {3, 0x80, 1, 102}};
  for (const auto& f : forms) {
    // The 0xEE fill shows that every byte of the key is written, not only the first.
    std::memset(key, 0xEE, sizeof key);
    ASSERT_EQ(ora_vn2dec(f, key, 8), 0);
    EXPECT_EQ(hexs(key, 8), hexs(zero, 8));
  }
  // An empty record field (all zero bytes) is written as zero.
  uint8_t blank[8] = {}, vn[kVarnumSize];
  ASSERT_EQ(ora_dec2vn(blank, 8, vn), 0);
  // The empty field comes out as a count of 1 and the single zero byte 0x80.
  EXPECT_EQ(hexs(vn, 2), "01 80");
  // A count beyond the buffer and a digit outside its form are refused.
  const uint8_t longer[2] = {22, 0xC1};
  // A count of 22 is above the 21 bytes that may follow the count.
  EXPECT_EQ(ora_vn2dec(longer, key, 8), -E_RANGE);
  raz_err();
  const uint8_t bad_digit[3] = {2, 0xC1, 0};
  EXPECT_EQ(ora_vn2dec(bad_digit, key, 8), -E_RANGE);
  raz_err();
}

// The digits are 1, 23, 45 and 60. A 3-byte key keeps only 1 and 23 (0x01, 0x17).
TEST(OraVarnum, DigitsBeyondTheFieldAreRounded) {
  // 1.23456 in a DecKey of 3 bytes holds two base-100 digits: 1.23.
  const uint8_t vn[] = {5, 0xC1, 2, 24, 46, 61};
  uint8_t key[3];
  ASSERT_EQ(ora_vn2dec(vn, key, 3), 0);
  EXPECT_EQ(hexs(key, 3), "C1 01 17");
}

TEST(OraDate, RecordDatesBothWays) {
  struct Case {
    int y, m, d;
    const char* db;
  } cases[] = {
      {2024, 1, 31, "78 7C 01 1F 01 01 01"},
      {1600, 1, 1, "74 64 01 01 01 01 01"},
      {9999, 12, 31, "C7 C7 0C 1F 01 01 01"},
      {0, 0, 0, "73 C7 0C 1F 01 01 01"},  // the empty date: 31/12/1599
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.db);
    DateNum n = 0;
    ASSERT_EQ(ymd_date(&n, c.y, c.m, c.d, 0), 0);
    // The record date is the low three bytes of the day number, big-endian.
    uint8_t rec[3] = {static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 8),
                      static_cast<uint8_t>(n)};
    uint8_t db[kOraDateSize];
    // The zero year, month and day case must come out as the empty date 31/12/1599, with C7 for 99
    // + 100.
    ASSERT_EQ(ora_date2db(rec, 3, db), 0);
    EXPECT_EQ(hexs(db, kOraDateSize), c.db);
    uint8_t back[3] = {0xEE, 0xEE, 0xEE};
    ASSERT_EQ(ora_db2date(db, 0, back, 3), 0);
    EXPECT_EQ(hexs(back, 3), hexs(rec, 3));
  }
  uint8_t back[3] = {0xEE, 0xEE, 0xEE};
  const uint8_t any[kOraDateSize] = {120, 124, 1, 31, 1, 1, 1};
  // A null flag gives the empty date (all zero bytes) even when the buffer holds a valid date.
  ASSERT_EQ(ora_db2date(any, 1, back, 3), 0);  // NULL
  EXPECT_EQ(hexs(back, 3), "00 00 00");
  const uint8_t feb30[kOraDateSize] = {120, 124, 2, 30, 1, 1, 1};
  // 30 February does not exist, so the conversion must fail.
  EXPECT_LT(ora_db2date(feb30, 0, back, 3), 0);
  raz_err();
  uint8_t db[kOraDateSize];
  // Two bytes is neither of the accepted record date lengths, 3 or 4.
  EXPECT_EQ(ora_date2db(back, 2, db), -E_TYPE);
  raz_err();
}

}  // namespace
}  // namespace tmr
