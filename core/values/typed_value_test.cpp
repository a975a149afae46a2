/*
 * Checks the typed-value layer with tables of cases: the field sizes and size codes of each type,
 * storing values into byte fields (st_val) and loading them back (ld_val), conversions, text
 * forms, copying, comparison, sign and type limits. Each case builds a value from a short text
 * with Val. It then compares the return code and, on failure, err_name, or on success the value's
 * text form or the field's hex. raz_err is called before each call whose error name is checked.
 * Store tests place 0xA5 guard bytes after the field to catch writes past its end.
 */
#include "core/values/typed_value.h"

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

// For 381 the size is 1024 << k, so k=1 gives 2048 and k=20 gives 1 << 30, while k=21 gives 0.
// Unknown types 299 and 0 also give 0. Some types ignore k (300 is always 1 byte); for 303, k=0
// means 20 bytes but k=17 means 17.
TEST(TypedValueSize, FieldSizesAndSizeCodes) {
  struct Case {
    int type, k, size;
  } cases[] = {
      {300, 0, 1},   {301, 0, 2},     {302, 0, 4},      {303, 0, 20},    {303, 17, 17},
      {304, 0, 4},   {305, 0, 8},     {306, 12, 12},    {307, 0, 4},     {307, 3, 3},
      {308, 0x32, 3}, {370, 10, 11},  {378, 254, 510},  {380, 0, 1024},  {381, 1, 2048},
      {381, 20, 1 << 30}, {381, 21, 0}, {380, 255, 0},  {299, 0, 0},     {0, 0, 0},
  };
  // The streamed type and code name the failing row, since the loop runs as one test.
  for (const Case& c : cases) EXPECT_EQ(valsiz(c.type, c.k), c.size) << c.type << "/" << c.k;
  // sizcod goes the other way, from bytes wanted to a size code. For 381, 1 and 1024 bytes both
  // give 0, 1025 and 2048 give 1, and 2049 gives 2, so it picks the smallest code whose size holds
  // the bytes. For 308, 3 bytes give 48 (0x32), and valsiz(308, 0x32) gives back 3.
  struct Code {
    int type, bytes, k;
  } codes[] = {
      {303, 20, 0}, {303, 8, 8},    {306, 5, 5},      {307, 4, 0},     {307, 3, 3},
      {308, 3, 48}, {370, 11, 10},  {378, 510, 254},  {381, 1024, 0},  {381, 1, 0},
      {381, 1025, 1}, {381, 2048, 1}, {380, 2049, 2}, {302, 4, 0},
  };
  for (const Code& c : codes) EXPECT_EQ(sizcod(c.type, c.bytes), c.k) << c.type << "/" << c.bytes;
}

TEST(TypedValueSize, EvaluationTypes) {
  const int from[] = {300, 301, 302, 303, 304, 305, 306, 307, 308, 370, 378, 380, 381};
  const int to[] = {302, 302, 302, 303, 305, 305, 381, 307, 303, 381, 381, 380, 381};
  // Several types share one evaluation type: 300, 301 and 302 all become 302, and 306, 370 and 378
  // become 381.
  for (size_t i = 0; i < std::size(from); ++i) EXPECT_EQ(typconv(from[i]), to[i]);
  raz_err();
  // An unknown type fails with -26, and err_name reports "typconv".
  EXPECT_EQ(typconv(309), -26);
  EXPECT_STREQ(err_name(), "typconv");
  EXPECT_EQ(typconv(0), -26);
}

// One row of the store table, built from the short text in value.
struct StoreCase {
  int type;
  int k;
  const char* value;
  const char* bytes;  // hex of the field, or null on error
  int error;
  const char* name;   // first error's name
};

class StoreTable : public ::testing::TestWithParam<StoreCase> {};

// Runs one StoreCase: it stores the value into a field of valsiz bytes and checks either the error
// or the exact field bytes.
TEST_P(StoreTable, Field) {
  const StoreCase& c = GetParam();
  Val v(c.value);
  int size = valsiz(c.type, c.k);
  // Eight 0xA5 bytes beyond the field are checked at the end, so an overrun shows even when the
  // field bytes match.
  std::vector<uint8_t> field(static_cast<size_t>(size) + 8, 0xA5);
  raz_err();
  // The last argument picks the text encoding of long-text fields; the long-text test below passes
  // 1 for UTF-8.
  int r = st_val(field.data(), c.type, c.k, v.get(), 0);
  // On failure only the code and the name are checked; whatever the field holds is not compared.
  if (c.bytes == nullptr) {
    EXPECT_EQ(r, c.error) << c.type << " " << c.value;
    EXPECT_STREQ(err_name(), c.name);
    return;
  }
  ASSERT_EQ(r, 0) << c.type << " " << c.value;
  std::string want = unhex(c.bytes);
  want.resize(static_cast<size_t>(size), '\0');  // long fields: zero padding
  EXPECT_EQ(hex(field.data(), size), hex(reinterpret_cast<const uint8_t*>(want.data()), size))
      << c.type << " " << c.value;
  for (int i = size; i < size + 8; ++i) ASSERT_EQ(field[i], 0xA5) << "written past the field";
}

// Each integer type rejects values outside its range with -13: 300 holds 0..255, so 256 and -1
// fail. A double is cut toward zero (r:2.9 stores 2), but 3e9 fails in exintg with -50. A text
// given to a number field fails with -10.
INSTANTIATE_TEST_SUITE_P(
    Numbers, StoreTable,
    ::testing::Values(
        StoreCase{300, 0, "i:255", "ff", 0, ""},
        StoreCase{300, 0, "i:256", nullptr, -13, ""},
        StoreCase{300, 0, "i:-1", nullptr, -13, ""},
        StoreCase{301, 0, "i:-2", "fffe", 0, ""},
        StoreCase{301, 0, "i:-32769", nullptr, -13, ""},
        StoreCase{302, 0, "i:-2", "fffffffe", 0, ""},
        StoreCase{302, 0, "r:2.9", "00000002", 0, ""},
        StoreCase{302, 0, "d:-2147483648", "80000000", 0, ""},
        StoreCase{302, 0, "r:3e9", nullptr, -50, "exintg"},
        StoreCase{302, 0, "t:1", nullptr, -10, ""},
        StoreCase{303, 0, "i:-5", "01000001 05000000000000000000000000000000", 0, ""},
        StoreCase{303, 8, "d:-2", "3e62000000000000", 0, ""},
        StoreCase{303, 8, "d:0.001", "bf0a000000000000", 0, ""},
        StoreCase{304, 0, "r:1", "0000803f", 0, ""},
        StoreCase{304, 0, "r:1e31", nullptr, -13, ""},
        StoreCase{305, 0, "r:1", "000000000000f03f", 0, ""},
        StoreCase{305, 0, "i:-2", "00000000000000c0", 0, ""},
        StoreCase{308, 0x32, "d:123.45", "12345c", 0, ""},
        StoreCase{308, 0x32, "d:12345.6", "34560c", 0, ""},
        StoreCase{308, 0x32, "r:-1.5", "00150d", 0, ""},
        StoreCase{308, 0x05, "i:1", nullptr, -26, "st_val"},
        StoreCase{299, 0, "i:1", nullptr, -10, ""}));

// 306 copies k bytes and zero-pads. 370 keeps k characters plus a zero byte, so t:abcdef in k=3 is
// "abc" and four bytes. 378 uses two bytes a character plus a two-byte terminator. A date field
// accepts an 8-digit text, and 20240230 fails with -56. 381 starts with a 4-byte byte count: t:ab
// gives 00000004.
INSTANTIATE_TEST_SUITE_P(
    TextsAndDates, StoreTable,
    ::testing::Values(
        StoreCase{306, 4, "t:abcdefghij", "61626364", 0, ""},
        StoreCase{306, 12, "t:abcdefghij", "6162636465666768696a0000", 0, ""},
        StoreCase{306, 10, "D:20240131", "32303234303133310000", 0, ""},
        StoreCase{306, 4, "i:1", nullptr, -10, ""},
        StoreCase{370, 3, "t:abcdef", "61626300", 0, ""},
        StoreCase{370, 3, "t:a", "61000000", 0, ""},
        StoreCase{378, 3, "t:ab", "0061006200000000", 0, ""},
        StoreCase{378, 2, "t:abc", "006100620000", 0, ""},
        StoreCase{378, 0, "i:1", nullptr, -10, "st_val"},
        StoreCase{307, 3, "D:20240131", "025d0e", 0, ""},
        StoreCase{307, 0, "D:20240131", "00025d0e", 0, ""},
        StoreCase{307, 3, "t:20240131", "025d0e", 0, ""},
        StoreCase{307, 0, "t:2024013", nullptr, -10, ""},
        StoreCase{307, 0, "t:20240230", nullptr, -56, ""},
        StoreCase{307, 0, "i:5", nullptr, -10, ""},
        StoreCase{307, 1, "D:20240131", nullptr, -26, "st_val"},
        StoreCase{381, 0, "t:ab", "00000004 0061 0062 0000", 0, ""},
        StoreCase{381, 0, "D:0", "00000010 0030003000300030003000300030 0030 0000", 0, ""},
        StoreCase{381, 0, "r:1", nullptr, -10, "st_val"},
        StoreCase{381, 21, "t:ab", nullptr, -26, "st_val"},
        StoreCase{380, 0, "t:ab", nullptr, -10, "st_val"}));

// A 1024-byte long-text field plus four guard bytes receives 600 characters, more than it holds.
TEST(TypedValueStore, LongTextIsCutToItsField) {
  Val v;
  v.set_text(std::u16string(600, u'\u00e9'));
  std::vector<uint8_t> f(1024 + 4, 0xA5);
  // UCS-2: (1024 - 4) / 2 - 1 = 509 characters.
  ASSERT_EQ(st_val(f.data(), VT_LONGTEXT, 0, v.get(), 0), 0);
  // 0x3fa is 1018, the byte count of 509 UCS-2 characters.
  EXPECT_EQ(hex(f.data(), 4), "000003fa");
  // The two zero bytes after the 509th character are the terminator.
  EXPECT_EQ(f[4 + 1018], 0);
  EXPECT_EQ(f[4 + 1019], 0);
  // UTF-8: two bytes a character; 1019 bytes and the terminator fit, so 509
  // whole characters (1018 bytes).
  ASSERT_EQ(st_val(f.data(), VT_LONGTEXT, 0, v.get(), 1), 0);
  // With UTF-8 the count is again 1018, and the first character appears as its two bytes c3a9.
  EXPECT_EQ(hex(f.data(), 6), "000003fac3a9");
  // Three-byte characters: 339 of them (1017 bytes), never past the field.
  v.set_text(std::u16string(400, u'\u20ac'));
  ASSERT_EQ(st_val(f.data(), VT_LONGTEXT, 0, v.get(), 1), 0);
  // 0x3f9 is 1017 bytes, 339 characters of three bytes each.
  EXPECT_EQ(hex(f.data(), 7), "000003f9e282ac");
  EXPECT_EQ(f[4 + 1017], 0);
  for (int i = 1024; i < 1028; ++i) EXPECT_EQ(f[i], 0xA5);
}

// A binary value is a 4-byte big-endian count followed by its bytes; here 2000 bytes go into a
// 1024-byte field.
TEST(TypedValueStore, BinaryIsCutAndPadded) {
  std::vector<uint8_t> bin(4 + 2000, 0x11);
  bin[0] = 0, bin[1] = 0, bin[2] = 0x07, bin[3] = 0xd0;  // 2000 bytes
  Val v;
  v->type = VT_BINARY;
  v->binary = bin.data();
  std::vector<uint8_t> f(2048, 0xA5);
  ASSERT_EQ(st_val(f.data(), VT_BINARY, 0, v.get(), 0), 0);
  // 0x3fc is 1020, the field size less its 4 count bytes, so the data is cut to what fits.
  EXPECT_EQ(hex(f.data(), 5), "000003fc11");
  // The last field byte holds data, while the guard byte after it is untouched.
  EXPECT_EQ(f[1023], 0x11);
  EXPECT_EQ(f[1024], 0xA5);
  bin[3] = 3;  // 3 bytes: the rest of the field is zeroed
  bin[0] = 0, bin[2] = 0;
  ASSERT_EQ(st_val(f.data(), VT_BINARY, 0, v.get(), 0), 0);
  EXPECT_EQ(hex(f.data(), 8), "0000000311111100");
  EXPECT_EQ(f[1023], 0);
  bin[0] = 0x80;  // negative length
  EXPECT_EQ(st_val(f.data(), VT_BINARY, 0, v.get(), 0), -13);
}

// One row of the load table; utf8 selects how the bytes of a 381 field are read.
struct LoadCase {
  int type;
  int k;
  int utf8;
  const char* bytes;  // hex of the field
  const char* value;  // described value, or null on error
  int error;
  const char* name;   // first error's name (null: named by the data)
};

class LoadTable : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadTable, Value) {
  const LoadCase& c = GetParam();
  std::string field = unhex(c.bytes);
  // Starting from i:77 shows that a failed load leaves the value's type unchanged.
  Val v("i:77");
  raz_err();
  // The last argument is the number of bytes actually present, so counts larger than the given
  // bytes can be rejected.
  int r = ld_val(v.get(), reinterpret_cast<const uint8_t*>(field.data()), c.type, c.k, c.utf8,
                 field.size());
  if (c.value == nullptr) {
    EXPECT_EQ(r, c.error) << c.type << " " << c.bytes;
    if (c.name != nullptr) {
      EXPECT_STREQ(err_name(), c.name);
    }
    EXPECT_EQ(v->type, VT_INT) << "type changed on failure";
    return;
  }
  ASSERT_EQ(r, 0) << c.type << " " << c.bytes;
  EXPECT_EQ(value_text(v.get()), c.value);
}

// A 306 field stops at its first zero byte ("61620063" loads as "ab") or runs to k bytes when it
// has none. For 381 the count is in bytes: 00000004 covers two UCS-2 characters, or four UTF-8
// bytes when utf8 is 1.
INSTANTIATE_TEST_SUITE_P(
    Fields, LoadTable,
    ::testing::Values(
        LoadCase{300, 0, 0, "ff", "i:255", 0, ""},
        LoadCase{301, 0, 0, "fffe", "i:-2", 0, ""},
        LoadCase{302, 0, 0, "80000000", "i:-2147483648", 0, ""},
        LoadCase{303, 0, 0, "01000001 05000000000000000000000000000000", "d:-5", 0, ""},
        LoadCase{303, 8, 0, "3e62320000000000", "d:-1.5", 0, ""},
        LoadCase{305, 0, 0, "000000000000f03f", "r:1", 0, ""},
        LoadCase{307, 3, 0, "025d0e", "D:20240131", 0, ""},
        LoadCase{307, 0, 0, "00025d0e", "D:20240131", 0, ""},
        LoadCase{308, 0x32, 0, "12345c", "d:123.45", 0, ""},
        LoadCase{308, 0x22, 0, "000d", "d:0", 0, ""},
        LoadCase{306, 4, 0, "61620063", "t:ab", 0, ""},
        LoadCase{306, 2, 0, "6162", "t:ab", 0, ""},
        LoadCase{306, 0, 0, "", "t:", 0, ""},
        LoadCase{370, 2, 0, "616200", "t:ab", 0, ""},
        LoadCase{378, 3, 0, "0061006200000000", "t:ab", 0, ""},
        LoadCase{381, 0, 0, "00000004 00610062 0000", "t:ab", 0, ""},
        LoadCase{381, 0, 1, "00000003 616263", "t:abc", 0, ""},
        LoadCase{381, 0, 1, "00000002 c3a9", "t:\xc3\xa9", 0, ""}));

// Malformed fields: a count above 1020 fails with -50, and a count beyond the bytes present fails
// with -19. Invalid UTF-8 fails with -50. 308 fields with out-of-range nibbles fail with -19. Size
// codes with no field fail with -26.
INSTANTIATE_TEST_SUITE_P(
    Hostile, LoadTable,
    ::testing::Values(
        // Counts beyond the field's capacity (1024 - 4).
        LoadCase{381, 0, 0, "000003fd", nullptr, -50, "ld_val"},
        LoadCase{381, 0, 1, "ffffffff", nullptr, -50, "ld_val"},
        LoadCase{380, 0, 0, "80000000", nullptr, -50, "ld_val"},
        // Counts beyond the bytes present.
        LoadCase{381, 0, 1, "00000004 6162", nullptr, -19, "ld_val"},
        LoadCase{380, 1, 0, "000003fd 00", nullptr, -19, "ld_val"},
        LoadCase{381, 0, 0, "0000", nullptr, -19, "ld_val"},
        LoadCase{302, 0, 0, "000000", nullptr, -19, "ld_val"},
        // Bad contents.
        LoadCase{381, 0, 1, "00000002 c328", nullptr, -50, nullptr},
        LoadCase{381, 0, 1, "00000001 e2", nullptr, -50, nullptr},
        LoadCase{308, 0x32, 0, "1a345c", nullptr, -19, "ld_val"},
        LoadCase{308, 0x32, 0, "12345a", nullptr, -19, "ld_val"},
        LoadCase{303, 0, 0, "01000111 05000000000000000000000000000000", nullptr, -13, "rawdcb"},
        // Types and size codes without field.
        LoadCase{307, 1, 0, "00", nullptr, -26, "ld_val"},
        LoadCase{308, 0x0f, 0, "", nullptr, -26, "ld_val"},
        LoadCase{381, 21, 0, "00000000", nullptr, -26, "ld_val"},
        LoadCase{299, 0, 0, "00", nullptr, -10, ""}));

// The float field round-trips so that the loaded double equals 0.1 exactly.
TEST(TypedValueLoad, FloatStoredFromTenthLoadsAsTenth) {
  Val v("r:0.1");
  uint8_t f[4];
  ASSERT_EQ(st_val(f, VT_FLOAT, 0, v.get(), 0), 0);
  // Called without the bytes-present argument, unlike the table test.
  ASSERT_EQ(ld_val(v.get(), f, VT_FLOAT, 0, 0), 0);
  EXPECT_EQ(v->real, 0.1);
}

// A loaded binary is not copied: its pointer is the field itself, and integer holds the field's
// capacity.
TEST(TypedValueLoad, BinaryPointsIntoTheField) {
  std::string f = unhex("00000003 616263");
  f.resize(1024, '\0');
  Val v;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(f.data());
  ASSERT_EQ(ld_val(v.get(), p, VT_BINARY, 0, 0), 0);
  EXPECT_EQ(v->type, VT_BINARY);
  EXPECT_EQ(v->binary, p);
  EXPECT_EQ(v->integer, 1024);
  // A field that a message cut short: the capacity is what is present.
  ASSERT_EQ(ld_val(v.get(), p, VT_BINARY, 0, 0, 7), 0);
  EXPECT_EQ(v->integer, 7);
}

TEST(TypedValueLoad, HeaderPrefixedField) {
  // Two header bytes come before a four-byte field, hence the total of 6; 0x2a loads as 42.
  std::string f = unhex("2e00 0000002a");
  Val v;
  EXPECT_EQ(hvalsz(reinterpret_cast<const uint8_t*>(f.data())), 6);
  ASSERT_EQ(ldhval(v.get(), reinterpret_cast<const uint8_t*>(f.data())), 0);
  EXPECT_EQ(value_text(v.get()), "i:42");
}

struct ConvCase {
  const char* value;
  int to;
  const char* result;  // or null on error
  int error;
  const char* name;
};

// Non-numeric text converts to i:0. Doubles cut toward zero, so r:-2147483648.7 fits while
// d:-2147483648.5 fails in exintg. A date converts to and from a day number (154894). A 6-digit
// text date expands to a full year, and an empty text becomes D:0.
TEST(TypedValueConvert, Rsconv) {
  const ConvCase cases[] = {
      {"t:12.50", 303, "d:12.5", 0, ""},
      {"t:abc", 302, "i:0", 0, ""},
      {"t:12", 305, "r:12", 0, ""},
      {"t:1.5", 305, "r:1.5", 0, ""},
      {"r:-2147483648.7", 302, "i:-2147483648", 0, ""},
      {"r:2147483647.9", 302, "i:2147483647", 0, ""},
      {"r:2147483648", 302, nullptr, -50, "exintg"},
      {"d:-2147483648", 302, "i:-2147483648", 0, ""},
      {"d:-2147483647.5", 302, "i:-2147483647", 0, ""},
      {"d:-2147483648.5", 302, nullptr, -50, "exintg"},
      {"d:2147483647.5", 302, nullptr, -50, "exintg"},
      {"t:-2147483648", 302, "i:-2147483648", 0, ""},
      {"D:20240131", 303, "d:154894", 0, ""},
      {"D:20240131", 305, "r:154894", 0, ""},
      {"D:20240131", 381, "t:20240131", 0, ""},
      {"D:0", 381, "t:00000000", 0, ""},
      {"i:154894", 307, "D:20240131", 0, ""},
      {"d:154894.9", 307, "D:20240131", 0, ""},
      {"t:", 307, "D:0", 0, ""},
      {"t:20240131", 307, "D:20240131", 0, ""},
      {"t:240131", 307, "D:20240131", 0, ""},
      {"t:2024013", 307, nullptr, -10, ""},
      {"i:42", 381, "t:42", 0, ""},
      {"d:12.500", 381, "t:12.5", 0, ""},
      {"r:0.1", 381, "t:0.1", 0, ""},
      {"r:1e81", 303, nullptr, -13, ""},
      {"r:1e79", 303, "d:1e79", 0, ""},
      {"i:1", 380, nullptr, -10, "rsconv"},
      {"i:1", 304, nullptr, -26, "rsconv"},
      {"e:", 302, nullptr, -26, "islong"},
      {"e:", 305, nullptr, -10, ""},
      {"i:5", 302, "i:5", 0, ""},
  };
  for (const ConvCase& c : cases) {
    Val v(c.value);
    raz_err();
    // rsconv converts in place; the text form of v is checked afterwards.
    int r = rsconv(v.get(), c.to);
    if (c.result == nullptr) {
      EXPECT_EQ(r, c.error) << c.value << " to " << c.to;
      EXPECT_STREQ(err_name(), c.name) << c.value << " to " << c.to;
    } else {
      EXPECT_EQ(r, 0) << c.value << " to " << c.to;
      EXPECT_EQ(value_text(v.get()), c.result) << c.value << " to " << c.to;
    }
  }
}

TEST(TypedValueConvert, IslongAndStrnum) {
  // A binary is not accepted by islong, which fails with -26.
  Val v("i:0");
  v->type = VT_BINARY;
  raz_err();
  EXPECT_EQ(islong(v.get()), -26);
  EXPECT_STREQ(err_name(), "islong");
  Val t("t:12.0");
  // strnum gives an integer when the text is whole and fits 32 bits, and a decimal otherwise, as
  // for 12.5 and 3000000000.
  ASSERT_EQ(strnum(t.get()), 0);
  EXPECT_EQ(value_text(t.get()), "i:12");
  Val f("t:12.5");
  ASSERT_EQ(strnum(f.get()), 0);
  EXPECT_EQ(value_text(f.get()), "d:12.5");
  Val big("t:3000000000");
  ASSERT_EQ(strnum(big.get()), 0);
  EXPECT_EQ(value_text(big.get()), "d:3000000000");
  Val n("i:1");
  raz_err();
  EXPECT_EQ(old_date(n.get()), -26);
  EXPECT_STREQ(err_name(), "old_date");
}

struct TextCase {
  const char* value;
  const char* text;
  int result;
};

// valtxt returns 1 when its text has a positive exponent and 2 for a negative one, else 0.
// Decimals lose trailing zeros, doubles keep ten significant digits, and dates print as
// dd/mm/yyyy.
TEST(TypedValueText, Valtxt) {
  const TextCase cases[] = {
      {"i:-3", "-3", 0},          {"d:12.500", "12.5", 0},   {"d:12.000", "12", 0},
      {"d:-0.05", "-0.05", 0},    {"d:1e50", "1e50", 1},     {"d:1e-50", "1e-50", 2},
      {"r:0.1", "0.1", 0},        {"r:1e20", "1e+20", 1},    {"r:1e-5", "1e-05", 2},
      {"r:123456.789", "123456.789", 0},                     {"D:20240131", "31/01/2024", 0},
      {"D:0", "00/00/0000", 0},
  };
  for (const TextCase& c : cases) {
    Val v(c.value);
    char out[kValTextSize];
    EXPECT_EQ(valtxt(v.get(), out), c.result) << c.value;
    EXPECT_STREQ(out, c.text) << c.value;
  }
  Val b("e:");
  char out[kValTextSize];
  // The empty value has no text form and fails with -10.
  EXPECT_EQ(valtxt(b.get(), out), -10);
}

TEST(TypedValueText, ValstrAndRestostr) {
  Val v("r:1e-5");
  // valstr turns the value into text and passes on valtxt's code, 2 here for the negative
  // exponent.
  EXPECT_EQ(valstr(v.get()), 2);
  EXPECT_EQ(value_text(v.get()), "t:1e-05");
  // A value that is already text is left as it is and gives 0.
  EXPECT_EQ(valstr(v.get()), 0);
  EXPECT_EQ(value_text(v.get()), "t:1e-05");
  char out[4];
  // The four-byte buffer takes three characters and the terminator; the count written is returned.
  EXPECT_EQ(restostr(out, sizeof out, v.get()), 3);
  EXPECT_STREQ(out, "1e-");
  Val i("i:1");
  raz_err();
  EXPECT_EQ(restostr(out, sizeof out, i.get()), -10);
  EXPECT_STREQ(err_name(), "restostr");
}

// cpyval gives the destination its own copy of a text, so changing one leaves the other intact.
TEST(TypedValueCopy, TextsAreCopiedNotShared) {
  Val a("t:abc"), b("t:x");
  ASSERT_EQ(cpyval(b.get(), a.get()), 0);
  EXPECT_NE(a->text, b->text);
  EXPECT_EQ(value_text(b.get()), "t:abc");
  // A binary is copied as it stands; the destination keeps its own text.
  uint8_t bin[6] = {0, 0, 0, 2, 7, 8};
  Val c;
  c->type = VT_BINARY;
  c->binary = bin;
  c->integer = 6;
  // After a binary is copied, the destination shares the source's bytes but keeps its own text
  // object.
  WString* own = b->text;
  ASSERT_EQ(cpyval(b.get(), c.get()), 0);
  EXPECT_EQ(b->type, VT_BINARY);
  EXPECT_EQ(b->binary, bin);
  EXPECT_EQ(b->text, own);
}

// asgval converts the source to the destination's type: text 42 becomes an integer and a decimal
// becomes text. A text that is not a date fails with -10.
TEST(TypedValueCopy, AsgvalConvertsBack) {
  Val dst("i:0"), src("t:42");
  ASSERT_EQ(asgval(dst.get(), src.get()), 0);
  EXPECT_EQ(value_text(dst.get()), "i:42");
  Val d("t:"), n("d:12.50");
  ASSERT_EQ(asgval(d.get(), n.get()), 0);
  EXPECT_EQ(value_text(d.get()), "t:12.5");
  Val e("D:0"), f("t:x");
  EXPECT_EQ(asgval(e.get(), f.get()), -10);
}

struct CmpCase {
  const char* a;
  const char* b;
  int result;
  int error;
};

// Doubles compare equal within a small tolerance: 1 and 1.0000000005 are equal, but 1.000000002 is
// larger, and the same holds near zero. Mixed number types compare by value, and a date compares
// with a text as its compact text. Texts compare by character, so "b" sorts after "abc". An
// integer with a text, or empty values, fail with -10.
TEST(TypedValueCompare, Cmpval) {
  const CmpCase cases[] = {
      {"i:1", "i:2", -1, 0},          {"i:-2147483648", "i:2147483647", -1, 0},
      {"r:1", "r:1.0000000005", 0, 0}, {"r:1", "r:1.000000002", -1, 0},
      {"r:0", "r:0.0000000009", 0, 0}, {"r:0", "r:0.000000002", -1, 0},
      {"i:2", "r:1.5", 1, 0},          {"d:1.5", "i:1", 1, 0},
      {"d:0.1", "r:0.1", 0, 0},        {"D:20240131", "t:20240131", 0, 0},
      {"t:20240101", "D:20240131", -1, 0}, {"t:ab", "t:abc", -1, 0},
      {"t:b", "t:abc", 1, 0},          {"t:", "t:", 0, 0},
      {"i:2", "t:2", 0, -10},          {"i:2", "D:20240131", 0, -10},
      {"t:x", "D:20240131", 0, -10},   {"e:", "e:", 0, -10},
  };
  for (const CmpCase& c : cases) {
    Val a(c.a), b(c.b);
    // result starts at 99 and is only checked when no error is expected.
    int result = 99;
    int r = cmpval(a.get(), b.get(), &result);
    EXPECT_EQ(r, c.error) << c.a << " ? " << c.b;
    if (c.error == 0) {
      EXPECT_EQ(result, c.result) << c.a << " ? " << c.b;
    }
  }
}

TEST(TypedValueCompare, Binaries) {
  // x sorts after z although its first data byte is smaller, so the count bytes decide before the
  // data.
  uint8_t x[7] = {0, 0, 0, 3, 1, 2, 3}, y[7] = {0, 0, 0, 3, 1, 2, 4}, z[6] = {0, 0, 0, 2, 9, 9};
  Val a, b, c;
  for (auto [v, p] : {std::pair{&a, x}, std::pair{&b, y}, std::pair{&c, z}}) {
    (*v)->type = VT_BINARY;
    (*v)->binary = p;
  }
  int r;
  ASSERT_EQ(cmpval(a.get(), b.get(), &r), 0);
  EXPECT_EQ(r, -1);
  ASSERT_EQ(cmpval(a.get(), c.get(), &r), 0);
  EXPECT_EQ(r, 1);
  ASSERT_EQ(cmpval(a.get(), a.get(), &r), 0);
  EXPECT_EQ(r, 0);
}

TEST(TypedValueCompare, Sign) {
  const std::pair<const char*, int> cases[] = {
      {"i:-5", -1}, {"i:0", 0}, {"r:5e-11", 0}, {"r:-2e-10", -1}, {"d:-0.001", -1},
      {"d:0", 0},   {"t:5", 0},
  };
  for (auto [v, s] : cases) {
    Val x(v);
    EXPECT_EQ(sgnval(x.get()), s) << v;
  }
}

// For each type maxval and minval give the extreme values, as short texts. The 370 row checks only
// its minimum, the empty text.
TEST(TypedValueLimits, MaxvalMinval) {
  struct Case {
    int type;
    const char* max;
    const char* min;
  } cases[] = {
      {300, "i:255", "i:0"},
      {301, "i:32767", "i:-32768"},
      {302, "i:2147483647", "i:-2147483648"},
      {303, "d:9.99999999e79", "d:-9.99999999e79"},
      {304, "r:1e+30", "r:-1e+30"},
      {305, "r:9.99999999e+79", "r:-9.99999999e+79"},
      {307, "D:99991231", "D:0"},
      {308, "d:9999999999999999999999999999999", "d:-9999999999999999999999999999999"},
      {370, nullptr, "t:"},
  };
  for (const Case& c : cases) {
    Val v;
    ASSERT_EQ(maxval(v.get(), c.type), 0) << c.type;
    if (c.max) {
      EXPECT_EQ(value_text(v.get()), c.max) << c.type;
    }
    ASSERT_EQ(minval(v.get(), c.type), 0) << c.type;
    EXPECT_EQ(value_text(v.get()), c.min) << c.type;
  }
  Val t;
  ASSERT_EQ(maxval(t.get(), VT_LONGTEXT), 0);
  // The long-text maximum is 255 characters, each 0xFFFF.
  EXPECT_EQ(t->text->len, 255);
  EXPECT_EQ(t->text->text[254], 0xFFFF);
  raz_err();
  // A binary has no maximum and fails with -10, naming maxval; an unknown type fails with -26.
  EXPECT_EQ(maxval(t.get(), VT_BINARY), -10);
  EXPECT_STREQ(err_name(), "maxval");
  EXPECT_EQ(minval(t.get(), 309), -26);
}

}  // namespace
}  // namespace tmr
