/*
 * Tests pk_val and up_val. They cover golden hex items for each evaluation type in both forms,
 * where texts switch from "z" to "}" and size codes grow, and refusals for lack of room that leave
 * the buffer untouched. They also decode well-formed, truncated and hostile items held in buffers
 * with no slack, and run 10000 random values both ways. Encoding goes through encode(), which
 * guards the bytes past the room; decoding checks compare value_text output or the error name set
 * by the failing call.
 */
#include "core/wire/wire_value.h"

#include <random>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/mem/mem.h"
#include "tests/support/test_support.h"

namespace tmr {
namespace {

using testkit::value_text;
using testkit::hex;
using testkit::unhex;
using testkit::Val;

// Encodes v in both forms; returns the items' hex.
std::string encode(TypedValue* v, int utf8, int room = 1 << 16) {
  // Eight guard bytes of 0xA5 follow the room, so any write past it fails the check below.
  std::vector<uint8_t> buf(static_cast<size_t>(room) + 8, 0xA5);
  int n = pk_val(buf.data(), room, v, utf8);
  // Both 0 (no room) and a negative error become a string, so a golden comparison fails with the
  // code shown.
  if (n <= 0) return "error " + std::to_string(n);
  for (int i = room; i < room + 8; ++i) EXPECT_EQ(buf[i], 0xA5);
  return hex(buf.data(), static_cast<size_t>(n));
}

// Two hex zero digits per byte: zeros(15) is 30 characters.
std::string zeros(int n) { return std::string(2 * static_cast<size_t>(n), '0'); }

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Only "}" and "|" items differ between forms, so every case here expects the same hex twice;
// "i:42" is type byte 2e (302 - 256), k 00, then 0000002a big-endian.
TEST(WireValue, GoldenItems) {
  struct Case {
    const char* value;
    std::string fixed;
    std::string counted;
  } cases[] = {
      {"i:42", "2e000000002a", "2e000000002a"},
      {"i:-2", "2e00fffffffe", "2e00fffffffe"},
      {"r:1", "3100000000000000f03f", "3100000000000000f03f"},
      {"D:20240131", "3303025d0e", "3303025d0e"},
      {"D:0", "3303000000", "3303000000"},
      {"d:-2", "2f113e62" + zeros(15), "2f113e62" + zeros(15)},
      {"d:0", "2f1180" + zeros(16), "2f1180" + zeros(16)},
      {"t:ab", "7a02006100620000", "7a02006100620000"},
      {"t:", "7a000000", "7a000000"},
  };
  for (const Case& c : cases) {
    Val v(c.value);
    EXPECT_EQ(encode(v.get(), 0), c.fixed) << c.value;
    EXPECT_EQ(encode(v.get(), 1), c.counted) << c.value;
  }
}

TEST(WireValue, TextOf254And255Characters) {
  Val v;
  v.set_text(std::u16string(254, u'a'));
  EXPECT_EQ(encode(v.get(), 0), "7afe" + repeat("0061", 254) + "0000");
  v.set_text(std::u16string(255, u'a'));
  // 255 characters need 4 + 510 + 2 = 516 bytes, within k 0's 1024-byte field; after the count
  // 0x1fe and the text, 1024 - 4 - 510 zero bytes hold the terminator and the padding.
  EXPECT_EQ(encode(v.get(), 0), "7d00000001fe" + repeat("0061", 255) + zeros(1024 - 4 - 510));
  // The counted form carries a count of 255 UTF-8 bytes and no terminator.
  EXPECT_EQ(encode(v.get(), 1), "7d00000000ff" + repeat("61", 255));
}

TEST(WireValue, LongTextTakesTheSizeCodeThatHoldsIt) {
  Val v;
  // Exactly fills k 0's field; the count 0x3fa is 1018.
  v.set_text(std::u16string(509, u'a'));  // 4 + 1018 + 2 = 1024
  EXPECT_EQ(encode(v.get(), 0).substr(0, 12), "7d00000003fa");
  // One byte over 1024 moves to k 1, whose field is 2^(1+10) = 2048.
  v.set_text(std::u16string(510, u'a'));  // 1026: two kilobytes
  std::string item = encode(v.get(), 0);
  EXPECT_EQ(item.size(), 2u * (2 + 2048));
  EXPECT_EQ(item.substr(0, 12), "7d01000003fc");
  // In the counted form the UTF-8 bytes decide when they are the longer:
  // 400 euro signs are 806 bytes as UCS-2 but 1200 as UTF-8.
  v.set_text(std::u16string(400, u'\u20ac'));
  // As UCS-2, 4 + 800 + 2 = 806 fits k 0; as UTF-8, 4 + 1200 + 1 = 1205 does not, so the counted
  // form takes k 1 with count 0x4b0.
  EXPECT_EQ(encode(v.get(), 0).substr(0, 4), "7d00");
  EXPECT_EQ(encode(v.get(), 1), "7d01000004b0" + repeat("e282ac", 400));
}

TEST(WireValue, BinaryIsNeverCut) {
  std::vector<uint8_t> bin = {0, 0, 0, 3, 1, 2, 3};
  Val v;
  v->type = VT_BINARY;
  v->binary = bin.data();
  // The binary's first 4 bytes are its big-endian length; 4 + 3 fits k 0 and is padded to 1024.
  EXPECT_EQ(encode(v.get(), 0), "7c0000000003010203" + zeros(1024 - 7));
  EXPECT_EQ(encode(v.get(), 1), "7c0000000003010203");
  // 4 + 1021 = 1025 exceeds 1024, so the item needs k 1 and a 2048-byte field.
  bin.assign(4 + 1021, 0x5a);
  bin[0] = 0, bin[1] = 0, bin[2] = 0x03, bin[3] = 0xfd;
  v->binary = bin.data();
  std::string fixed = encode(v.get(), 0);
  EXPECT_EQ(fixed.size(), 2u * (2 + 2048));
  EXPECT_EQ(fixed.substr(0, 12), "7c01000003fd");
  EXPECT_EQ(encode(v.get(), 1), "7c01000003fd" + repeat("5a", 1021));
}

TEST(WireValue, RoomAndRefusals) {
  Val v("i:1");
  uint8_t buf[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  // An integer item is 2 + 4 = 6 bytes; with room 5 nothing is written, as the unchanged 09 bytes
  // show.
  EXPECT_EQ(pk_val(buf, 5, v.get(), 0), 0);
  EXPECT_EQ(hex(buf, 8), "0909090909090909");
  EXPECT_EQ(pk_val(buf, 6, v.get(), 0), 6);
  Val t;
  t.set_text(std::u16string(300, u'a'));
  std::vector<uint8_t> big(1100);
  // 300 characters: fixed form 2 + 1024 = 1026 bytes (4 + 600 + 2 fits k 0); counted form 2 + 4 +
  // 300 = 306.
  EXPECT_EQ(pk_val(big.data(), 1025, t.get(), 0), 0);
  EXPECT_EQ(pk_val(big.data(), 1026, t.get(), 0), 1026);
  EXPECT_EQ(pk_val(big.data(), 305, t.get(), 1), 0);
  EXPECT_EQ(pk_val(big.data(), 306, t.get(), 1), 306);
  Val e("e:");
  EXPECT_EQ(pk_val(buf, 8, e.get(), 0), -10);
}

struct UnpackCase {
  const char* bytes;
  int utf8;
  const char* value;  // or null on error
  int result;         // field bytes taken, or the negative error
  const char* name;
};

TEST(WireValue, Unpack) {
  // Among the cases, a count of 1021 is refused with 50 at k 0 (1024 - 4 = 1020) but passes at k 1
  // and then fails with 19 for lack of bytes; size codes 0x15 and 0xff have no field and fail with
  // 26.
  const UnpackCase cases[] = {
      {"2e00 0000002a", 0, "i:42", 4, ""},
      {"2e00 0000002a ffff", 1, "i:42", 4, ""},
      {"3303 025d0e", 0, "D:20240131", 3, ""},
      {"7a02 00610062 0000", 1, "t:ab", 6, ""},
      {"7d00 00000003 616263", 1, "t:abc", 7, ""},
      {"7c00 00000002 0102", 1, "b:", 6, ""},
      {"0000", 0, "e:", 0, ""},
      // Truncated items and hostile counts.
      {"", 0, nullptr, -19, "up_val"},
      {"2e", 0, nullptr, -19, "up_val"},
      {"2e00 0000", 0, nullptr, -19, "up_val"},
      {"7afe 0061", 0, nullptr, -19, "up_val"},
      {"7d00 00000004 0061", 0, nullptr, -19, "up_val"},
      {"7d00 ffffffff 6161", 1, nullptr, -50, "ld_val"},
      {"7c00 000003fd", 1, nullptr, -50, "ld_val"},
      {"7c01 000003fd 0102", 1, nullptr, -19, "ld_val"},
      {"7d00 00000005 6162", 1, nullptr, -19, "ld_val"},
      {"7d00 0000", 1, nullptr, -19, "ld_val"},
      {"7d15 00000000", 1, nullptr, -26, "ld_val"},
      {"7dff 00000000", 0, nullptr, -26, "ld_val"},
      {"0100 00", 0, nullptr, -10, ""},
  };
  for (const UnpackCase& c : cases) {
    std::string b = unhex(c.bytes);
    std::vector<uint8_t> exact(b.begin(), b.end());  // no slack after the item
    // v starts as an integer so that failures can show its type unchanged; raz_err clears the
    // error so err_name reflects this call.
    Val v("i:7");
    raz_err();
    int r = up_val(v.get(), exact.data(), exact.size(), c.utf8);
    EXPECT_EQ(r, c.result) << c.bytes;
    if (c.value != nullptr) {
      EXPECT_EQ(value_text(v.get()), c.value) << c.bytes;
    } else {
      EXPECT_STREQ(err_name(), c.name) << c.bytes;
      EXPECT_EQ(v->type, VT_INT) << c.bytes;
    }
  }
}

// 4 + 1200 + 2 = 1206 bytes take k 1, so the item is 2 + 2048 and up_val reports 2048 field bytes;
// one byte less is a truncated item.
TEST(WireValue, FixedLongItemReadsWhole) {
  Val v;
  v.set_text(std::u16string(600, u'x'));
  std::vector<uint8_t> buf(4096);
  int n = pk_val(buf.data(), 4096, v.get(), 0);
  ASSERT_EQ(n, 2 + 2048);
  Val back;
  EXPECT_EQ(up_val(back.get(), buf.data(), static_cast<size_t>(n), 0), 2048);
  EXPECT_EQ(std::u16string(back->text->text), std::u16string(600, u'x'));
  EXPECT_EQ(up_val(back.get(), buf.data(), static_cast<size_t>(n - 1), 0), -19);
}

// Random values of every evaluation type travel both forms and come back
// equal; the field sizes the reader takes match what the writer wrote.
TEST(WireValue, RandomValuesRoundTrip) {
  // A fixed seed makes every run draw the same values.
  std::mt19937 rng(20240131);
  std::vector<uint8_t> buf(1 << 14), bin(4 + 4000);
  Val v, back;
  for (int iter = 0; iter < 10000; ++iter) {
    int utf8 = iter & 1;
    switch (rng() % 6) {
      case 0: v->type = VT_INT; v->integer = static_cast<int32_t>(rng()); break;
      case 1: {
        uint64_t bits = (uint64_t{rng()} << 32) | rng();
        std::memcpy(&v->real, &bits, sizeof bits);
        // Infinities and NaNs are replaced because the comparison below is bitwise.
        if (!std::isfinite(v->real)) v->real = 1.5;
        v->type = VT_DOUBLE;
        break;
      }
      case 2: v->type = VT_DATE; v->date = static_cast<DateNum>(rng() % (kDateMax + 1)); break;
      case 3: {
        uint8_t d[kDecDigits];
        int count = static_cast<int>(rng() % 17);
        for (int i = 0; i < count; ++i) d[i] = static_cast<uint8_t>(rng() % 100);
        dcbmak(&v->decimal, static_cast<int>(rng() & 1), static_cast<int>(rng() % 120) - 60, d, count);
        v->type = VT_DECIMAL;
        break;
      }
      case 4: {
        // Lengths up to 1199 cross the 255-character boundary; code units start at 1, so none is
        // zero.
        std::u16string t(rng() % 1200, u' ');
        for (char16_t& c : t) c = static_cast<char16_t>(1 + rng() % 0xFFFF);
        v.set_text(t);
        break;
      }
      default: {
        // The length goes big-endian into the first 4 bytes; at most 4 + 3999 bytes, which fits k
        // 2's 4096-byte field and the 16384-byte buffer.
        uint32_t len = rng() % 4000;
        bin[0] = 0, bin[1] = 0, bin[2] = static_cast<uint8_t>(len >> 8), bin[3] = static_cast<uint8_t>(len);
        for (uint32_t i = 0; i < len; ++i) bin[4 + i] = static_cast<uint8_t>(rng());
        v->type = VT_BINARY;
        v->binary = bin.data();
        break;
      }
    }
    int n = pk_val(buf.data(), static_cast<int>(buf.size()), v.get(), utf8);
    ASSERT_GT(n, 0);
    // The reader takes exactly the field the writer wrote: n minus the 2 header bytes.
    ASSERT_EQ(up_val(back.get(), buf.data(), static_cast<size_t>(n), utf8), n - 2);
    ASSERT_EQ(back->type, v->type);
    // Preset to 9 so that a cmpval that does not store a result cannot pass as equal.
    int cmp = 9;
    if (v->type == VT_DOUBLE) {
      ASSERT_EQ(std::memcmp(&back->real, &v->real, sizeof(double)), 0);
      continue;
    }
    ASSERT_EQ(cmpval(back.get(), v.get(), &cmp), 0);
    ASSERT_EQ(cmp, 0) << "iteration " << iter;
    if (v->type == VT_LONGTEXT) {
      ASSERT_EQ(back->text->len, v->text->len);
    }
  }
}

}  // namespace
}  // namespace tmr
