// utf8_test.cpp - UTF-8 conversions, with iconv(3) as the oracle over every
// UCS-2 code point and every Latin-1 byte.
#include "core/text/utf8.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/mem/mem.h"
#include "core/text/text.h"

namespace tmr {
namespace {

// Converts `in` with iconv; false when iconv refuses it.
bool iconv_all(const char* to, const char* from, const std::string& in, std::string* out) {
  // Returns false both when iconv refuses a character and when the buffer runs out; the buffer is
  // four bytes per input byte plus slack, which covers every direction used here (a 2-byte UCS-2
  // unit becomes at most 3 UTF-8 bytes, and a Latin-1 byte becomes at most 2).
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    ADD_FAILURE() << "iconv_open " << from << " -> " << to;
    return false;
  }
  std::vector<char> buf(in.size() * 4 + 16);
  char* ip = const_cast<char*>(in.data());
  size_t il = in.size();
  char* op = buf.data();
  size_t ol = buf.size();
  size_t rc = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1)) return false;
  out->assign(buf.data(), op);
  return true;
}

// Produces high byte first (UCS-2BE) with no terminator, which is the input order for iconv, btou8
// and u8ntob.
std::string be_bytes(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) {
    out += static_cast<char>(c >> 8);
    out += static_cast<char>(c & 0xff);
  }
  return out;
}

std::u16string bmp_without_surrogates() {
  std::u16string all;
  // Starts at 1 because a zero unit would end the text for wtou8 and c_str, and skips D800–DFFF
  // because iconv refuses lone surrogates.
  for (unsigned c = 1; c <= 0xFFFF; ++c) {
    if (c < 0xD800 || c > 0xDFFF) all += static_cast<char16_t>(c);
  }
  return all;
}

class Utf8Test : public ::testing::Test {
 protected:
  void SetUp() override { raz_err(); }
};

TEST_F(Utf8Test, OracleUcs2ToUtf8OverTheBmp) {
  std::u16string all = bmp_without_surrogates();
  std::string want;
  ASSERT_TRUE(iconv_all("UTF-8", "UCS-2BE", be_bytes(all), &want));

  // Three bytes per unit plus the terminator, so wtou8 never stops short and count must equal the
  // whole text.
  std::vector<char> out(all.size() * 3 + 1);
  int count = 0;
  int n = wtou8(out.data(), all.c_str(), static_cast<int>(out.size()), &count);
  EXPECT_EQ(count, static_cast<int>(all.size()));
  ASSERT_EQ(std::string(out.data(), n), want);

  // be_bytes has no terminator, and btou8 reads until a zero pair, so two zero bytes are appended.
  std::string be = be_bytes(all) + std::string(2, '\0');
  n = btou8(out.data(), be.data(), static_cast<int>(out.size()), &count);
  EXPECT_EQ(std::string(out.data(), n), want);

  // Reading back: our reader against iconv's reader of the same bytes.
  std::vector<char16_t> back(all.size() + 1);
  EXPECT_EQ(u8tow(back.data(), want.c_str(), static_cast<int>(back.size())),
            static_cast<int>(all.size()));
  EXPECT_EQ(std::u16string(back.data()), all);
  // u8ntob writes the final terminator as two zero bytes at 2*count, so the buffer needs 2*size+2
  // bytes, and n is size+1 because the limit counts the terminator.
  std::vector<unsigned char> bback(2 * all.size() + 2);
  EXPECT_EQ(u8ntob(bback.data(), want.data(), static_cast<int>(all.size()) + 1,
                   static_cast<int>(want.size())),
            static_cast<int>(all.size()));
  std::string viaiconv;
  ASSERT_TRUE(iconv_all("UCS-2BE", "UTF-8", want, &viaiconv));
  // Only the text bytes are compared, because iconv's output has no terminating zero pair.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bback.data()), 2 * all.size()), viaiconv);
}

TEST_F(Utf8Test, OracleEachCodePointAlone) {
  // Per character, so that a shift between neighbours cannot hide.
  for (unsigned c = 1; c <= 0xFFFF; ++c) {
    char16_t ch = static_cast<char16_t>(c);
    char out[4];
    // The room is 3, the longest form u8put writes, so out[3] is never touched.
    int k = u8put(out, 3, ch);
    bool surrogate = c >= 0xD800 && c <= 0xDFFF;
    std::string want;
    bool ok = iconv_all("UTF-8", "UCS-2BE", be_bytes(std::u16string(1, ch)), &want);
    if (surrogate) {
      // iconv refuses a lone surrogate unit; the code writes the 3-byte form
      // of its value so that UTF-16 pairs pass through unchanged.
      EXPECT_FALSE(ok) << c;
      ASSERT_EQ(k, 3);
      // The 3-byte lead for a surrogate is 0xE0 | (c >> 12), and every unit from D800 to DFFF
      // gives 0xED.
      EXPECT_EQ(static_cast<unsigned char>(out[0]), 0xED);
    } else {
      ASSERT_TRUE(ok) << c;
      ASSERT_EQ(std::string(out, k), want) << c;
    }
    char16_t got = 0;
    // u8get reads without a byte limit, so it is given a terminated copy of the k bytes.
    std::string z(out, k);
    ASSERT_EQ(u8get(&got, z.c_str()), k) << c;
    ASSERT_EQ(got, ch) << c;
    ASSERT_EQ(u8getn(&got, out, k), k) << c;
    if (k > 1) {
      // The error state is cleared before each expected failure.
      raz_err();
      EXPECT_EQ(u8getn(&got, out, k - 1), -E_BOUNDS) << c;  // one byte short
    }
  }
}

TEST_F(Utf8Test, SurrogatePairsStayTwoUnits) {
  const char16_t pair[] = {0xD83D, 0xDE00, 0};
  char out[16];
  int count = 0;
  // Each surrogate unit takes the 3-byte form, so two units give 6 bytes and count 2.
  EXPECT_EQ(wtou8(out, pair, sizeof out, &count), 6);
  EXPECT_EQ(count, 2);
  char16_t back[4];
  EXPECT_EQ(u8tow(back, out, 4), 2);
  EXPECT_EQ(back[0], 0xD83D);
  EXPECT_EQ(back[1], 0xDE00);
  // The 4-byte form of the same character is not read.
  EXPECT_EQ(u8tow(back, "\xF0\x9F\x98\x80", 4), -E_BOUNDS);
}

TEST_F(Utf8Test, OracleLatin1) {
  std::string all;
  for (int b = 1; b <= 255; ++b) all += static_cast<char>(b);
  std::string want;
  ASSERT_TRUE(iconv_all("UTF-8", "ISO-8859-1", all, &want));
  // 127 one-byte and 128 two-byte characters need 383 bytes plus the terminator.
  char out[600];
  int count = 0;
  int n = atou8(out, all.c_str(), sizeof out, &count);
  EXPECT_EQ(count, 255);
  EXPECT_EQ(std::string(out, n), want);
  char back[300];
  EXPECT_EQ(u8toa(back, out, sizeof back), 255);
  EXPECT_EQ(std::string(back), all);

  char one[3];
  // Room 3 leaves 2 bytes besides the terminator, which is exactly the 2-byte form of a byte at or
  // above 0x80.
  EXPECT_EQ(atou8(one, "\xE9", 3, nullptr), 2);
  EXPECT_EQ(std::string(one), "\xC3\xA9");
}

TEST_F(Utf8Test, WritersStopOnAWholeCharacter) {
  // The text's characters take 1, 2 and 3 bytes. Room 6 leaves 5 usable bytes, and after 3 are
  // written the last character needs 3, so 2 characters are kept. Room 3 leaves 2 usable bytes,
  // and the second character needs 2 with only 1 left, so only "a" is written.
  struct Case { int room; const char* out; int chars; } cases[] = {
      {7, "a\xC3\xA9\xE2\x82\xAC", 3},
      {6, "a\xC3\xA9", 2},
      {4, "a\xC3\xA9", 2},
      {3, "a", 1},
      {1, "", 0},
  };
  for (const auto& k : cases) {
    char out[8];
    int count = -1;
    int n = wtou8(out, u"a\u00E9\u20AC", k.room, &count);
    EXPECT_EQ(std::string(out, n), k.out) << "room " << k.room;
    EXPECT_EQ(out[n], '\0');
    EXPECT_EQ(count, k.chars);
  }
  char out[4];
  EXPECT_EQ(u8put(out, 2, u'\u20AC'), 0);
  EXPECT_EQ(u8put(out, 0, u'a'), 0);
  // With room 0 nothing is written, not even the terminator.
  EXPECT_EQ(wtou8(out, u"abc", 0, nullptr), 0);
}

TEST_F(Utf8Test, BadSequencesAreError50) {
  const char* cases[] = {
      "\xF0\x9F\x98\x80",  // 4-byte lead
      "\xF8", "\xFF", "\x80", "\xBF",
      "\xC3",              // cut by the terminator
      "\xE2\x82",          // cut by the terminator
      "\xC3\x41",          // bad continuation
      "\xE2\x41\xAC",
      "\xE2\x82\x41",
  };
  for (const char* s : cases) {
    raz_err();
    char16_t c = 0x1234;
    EXPECT_EQ(u8get(&c, s), -E_BOUNDS) << s;
    // The destination is written only on success.
    EXPECT_EQ(c, 0x1234);
    EXPECT_EQ(err_first(), E_BOUNDS);
    EXPECT_STREQ(err_name(), s);  // named by the remaining text
  }
  raz_err();
  char16_t out[8];
  EXPECT_EQ(u8tow(out, "ab\xC3", 8), -E_BOUNDS);
  // convert terminates after the last good character even when it returns an error.
  EXPECT_EQ(std::u16string(out), u"ab");  // what came before, terminated
  EXPECT_STREQ(err_name(), "\xC3");
  char a[8];
  // A byte from E0 to EF is a 3-byte lead, and 'y' is not a continuation byte.
  EXPECT_EQ(u8toa(a, "x\xE9y", 8), -E_BOUNDS);
}

TEST_F(Utf8Test, BoundedReadersNeverPassTheSource) {
  // Exactly sized heap copies: the sanitizer build catches any read past.
  struct Case { std::string bytes; int result; } cases[] = {
      {"\xC3\xA9", 1},
      {"\xC3", -E_BOUNDS},
      {"a\xE2\x82", -E_BOUNDS},
      {"a\xE2", -E_BOUNDS},
      {"abc", 3},
      {"", 0},
  };
  for (const auto& k : cases) {
    raz_err();
    size_t len = k.bytes.size();
    std::unique_ptr<char[]> src(new char[len == 0 ? 1 : len]);
    std::memcpy(src.get(), k.bytes.data(), len);
    char16_t w[8];
    EXPECT_EQ(u8ntow(w, src.get(), static_cast<int>(len), 8), k.result) << k.bytes;
    unsigned char b[16];
    // u8ntob takes the character limit before the byte count, the reverse of u8ntow.
    EXPECT_EQ(u8ntob(b, src.get(), 8, static_cast<int>(len)), k.result) << k.bytes;
  }
  // The character limit n counts the terminator.
  char16_t w[3];
  // n = 3 allows 2 characters plus the terminator, whatever the byte count.
  EXPECT_EQ(u8ntow(w, "abcdef", 6, 3), 2);
  EXPECT_EQ(std::u16string(w), u"ab");
  unsigned char b[6];
  EXPECT_EQ(u8ntob(b, "\xC3\xA9xyz", 3, 5), 2);
  // C3 A9 gives ((0xC3 & 0x1F) << 6) | (0xA9 & 0x3F) = 0xC0 | 0x29 = 0xE9, stored high byte first
  // as 00 E9.
  const unsigned char want[] = {0x00, 0xE9, 0x00, 'x', 0, 0};
  EXPECT_EQ(std::memcmp(b, want, 6), 0);
}

}  // namespace
}  // namespace tmr
