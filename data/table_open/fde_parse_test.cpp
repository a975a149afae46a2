// fde_parse_test.cpp - reading description files written byte by byte.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "core/mem/mem.h"
#include "data/table_open/fde_testkit.h"
#include "data/table_open/fde_format.h"

namespace tmr {
namespace {

// Articles: CODE text 10, QTE 32-bit x 3, PRIX decimal 8; key CLE on CODE
// (chars 2..5, descending) then QTE(1).
FdeFixture articles() {
  // Parsed, CODE, QTE and PRIX take offsets 0, 10 and 22. Key CLE has two parts, the second
  // reading element 1 of QTE; CLE2 has one part on PRIX.
  FdeFixture f;
  f.path = "base!ARTICLES";
  f.kind = 1;
  f.fields = {{"CODE", 306, 10, 1, 1010}, {"QTE", 302, 0, 3, 1000}, {"PRIX", 303, 8, 1, 1002}};
  // The stored record length is 10 + 3 x 4 + 8 = 30; with any other value the parser refuses the
  // file, as the record length case shows.
  f.reclen = 10 + 12 + 8;
  // A part's first number is a 1-based field number: {1, 0, 2, 5, 1} is CODE, element 0,
  // characters 2 to 5, descending.
  f.keys = {{"CLE", 1, {{1, 0, 2, 5, 1}, {2, 1}}}, {"CLE2", 0, {{3}}}};
  return f;
}

// Parses the bytes on construction and frees its zone on destruction. The error state is cleared
// first, so err_name names only this parse's failure, and the path given is the name the errors
// carry.
struct Parsed {
  ZoneHandle zone = tmg_new(nullptr, nullptr);
  // Value-initialized, so nfields reads 0 unless the parser fills it.
  FdeDesc d{};
  int rc = 0;
  explicit Parsed(const std::string& bytes) {
    raz_err();
    rc = fde_parse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), zone, "FIL/ART.fde", &d);
  }
  ~Parsed() { tmg_free(zone); }
};

TEST(FdeParse, ReadsEveryPartOfTheFile) {
  std::string bytes = articles().bytes();
  // The file as the description compiler writes it, byte by byte.
  std::string want = std::string("#<TmrfL>@(#)%I% Articles\nART\0\0\x03\0\0", 33);
  // Only the leading bytes are compared; the field and key sections are checked through the parsed
  // result.
  ASSERT_EQ(bytes.substr(0, want.size()), want);
  std::string table = std::string("\0\x16\0\x01\0\0\0\x1e\0\0base!ARTICLES\0\0\x01", 26);
  ASSERT_EQ(bytes.substr(want.size(), table.size()), table);

  Parsed p(bytes);
  ASSERT_EQ(p.rc, 0) << err_name();
  const FdeDesc& d = p.d;
  EXPECT_EQ(d.reclen, 30);
  EXPECT_EQ(d.kind, 1);
  EXPECT_EQ(d.flags, 0);
  EXPECT_STREQ(d.abbr, "ART");
  EXPECT_STREQ(d.title, "Articles");
  EXPECT_STREQ(d.path, "base!ARTICLES");
  ASSERT_EQ(d.nfields, 3);
  EXPECT_STREQ(d.fields[1].name, "QTE");
  // QTE starts right after the 10 characters of CODE, and PRIX follows its three 4-byte elements
  // at 10 + 12 = 22.
  EXPECT_EQ(d.fields[1].offset, 10);
  EXPECT_EQ(d.fields[1].dim, 3);
  EXPECT_EQ(d.fields[2].offset, 22);
  EXPECT_EQ(d.fields[2].extra, 1002);
  ASSERT_EQ(d.nkeys, 2);
  const FdeKey& k = d.keys[0];
  EXPECT_STREQ(k.name, "CLE");
  EXPECT_EQ(k.flags, 1);
  ASSERT_EQ(k.nparts, 2);
  EXPECT_EQ(k.parts[0].size, 4);  // characters 2..5
  EXPECT_EQ(k.parts[0].desc, 1);
  EXPECT_EQ(k.parts[1].index, 1);
  // The part takes its type from QTE, the field it names.
  EXPECT_EQ(k.parts[1].type, 302);
}

TEST(FdeParse, OldSubtypeSkipsExtraWordAndViewFlagIsTaken) {
  FdeFixture f = articles();
  f.subtype = 'J';
  f.path = "#Vbase!V_ART";
  Parsed p(f.bytes());
  ASSERT_EQ(p.rc, 0) << err_name();
  // The fixture still stores 1002 here, but under subtype J the reader reports 0.
  EXPECT_EQ(p.d.fields[2].extra, 0);
  // The leading #V of the path sets the view flag and is not kept in d.path.
  EXPECT_EQ(p.d.flags, kFdeViewFlag);
  EXPECT_STREQ(p.d.path, "base!V_ART");
}

TEST(FdeParse, SqlKindTextBecomesZeroEndedAndRecordGrows) {
  FdeFixture f;
  f.kind = 2;
  f.path = "ora!T";
  f.fields = {{"NOM", 306, 20, 3}, {"N", 302, 0, 1}};
  f.reclen = 64;
  Parsed p(f.bytes());
  ASSERT_EQ(p.rc, 0) << err_name();
  // Under kind 2 the text type 306 is reported as 370 and each element grows by one byte: 3 x 21 =
  // 63 places N at 63, and 64 + 3 = 67.
  EXPECT_EQ(p.d.fields[0].type, 370);
  EXPECT_EQ(p.d.reclen, 67);
  EXPECT_EQ(p.d.fields[1].offset, 63);
}

// Each case breaks one thing of a good file; the reader must refuse it.
struct BadCase {
  const char* what;
  std::function<std::string()> make;
  // Positive error code; the parser must return its negative.
  int error;
  // The name err_name must report after the refusal.
  const char* name;
};

// Drops the last n bytes, so the key section ends early.
std::string cut(std::string s, size_t n) { return s.substr(0, s.size() - n); }

TEST(FdeParse, RefusesEveryBrokenCountLengthAndIndex) {
  const BadCase cases[] = {
      {"source header", [] { auto f = articles(); std::string b = f.bytes(); b[5] = 'F'; return b; }, 19, "FIL/ART.fde"},
      {"sub-type M", [] { auto f = articles(); f.subtype = 'M'; return f.bytes(); }, 19, "FIL/ART.fde"},
      {"no line feed", [] { return std::string("#<TmrfL>@(#)%I% x"); }, 19, "FIL/ART.fde"},
      {"short trailer", [] { return std::string("#<TmrfL>@(#)%I% x\nAB"); }, 19, "FIL/ART.fde"},
      {"truncated keys", [] { return cut(articles().bytes(), 3); }, 19, "FIL/ART.fde"},
      {"record length", [] { auto f = articles(); f.reclen = 31; return f.bytes(); }, 26, "Controle Taille Enreg"},
      {"17 keys", [] {
         auto f = articles();
         // Two keys already, plus fifteen, makes 17 keys.
         for (int i = 0; i < 15; i++) f.keys.push_back({"K", 0, {{1}}});
         return f.bytes();
       }, 19, "FIL/ART.fde"},
      {"17 parts", [] {
         auto f = articles();
         f.keys[1].parts.assign(17, FdeFixPart{3});
         return f.bytes();
       }, 19, "FIL/ART.fde"},
      {"no parts", [] { auto f = articles(); f.keys[1].parts.clear(); return f.bytes(); }, 19, "FIL/ART.fde"},
      {"field 0", [] { auto f = articles(); f.keys[1].parts[0].field = 0; return f.bytes(); }, 19, "FIL/ART.fde"},
      {"field 4", [] { auto f = articles(); f.keys[1].parts[0].field = 4; return f.bytes(); }, 19, "FIL/ART.fde"},
      {"element 3 of 3", [] { auto f = articles(); f.keys[0].parts[1].index = 3; return f.bytes(); }, 19, "FIL/ART.fde"},
      {"substring past text", [] { auto f = articles(); f.keys[0].parts[0].end = 11; return f.bytes(); }, 19, "FIL/ART.fde"},
      {"start after end", [] { auto f = articles(); f.keys[0].parts[0].start = 6; return f.bytes(); }, 19, "FIL/ART.fde"},
      {"substring of a number", [] { auto f = articles(); f.keys[1].parts[0].end = 2; return f.bytes(); }, 19, "FIL/ART.fde"},
      {"long field name", [] { auto f = articles(); f.fields[0].name = "ABCDEFGHIJKLM"; return f.bytes(); }, 19, "FIL/ART.fde"},
      {"unknown type", [] { auto f = articles(); f.fields[0].type = 309; return f.bytes(); }, 19, "FIL/ART.fde"},
      {"negative dimension", [] { auto f = articles(); f.fields[1].dim = -3; return f.bytes(); }, 19, "FIL/ART.fde"},
      {"field count beyond body", [] {
         std::string b = articles().bytes();
         // A section is written as body size, then count, each two bytes high byte first, then the
         // body. The count's high byte therefore sits two bytes before the first field name, and
         // writing 0x7f there turns the count 3 into 0x7f03.
         size_t at = b.find(std::string("CODE", 4)) - 2;  // the field section's count
         b[at] = 0x7f;
         return b;
       }, 19, "FIL/ART.fde"},
      {"long path", [] { auto f = articles(); f.path = std::string(256, 'p'); return f.bytes(); }, 19, "FIL/ART.fde"},
  };
  for (const auto& c : cases) {
    Parsed p(c.make());
    EXPECT_EQ(p.rc, -c.error) << c.what;
    EXPECT_STREQ(err_name(), c.name) << c.what;
    // Every refusal must also leave nfields at 0, so no half-read description is reported.
    EXPECT_EQ(p.d.nfields, 0) << c.what;
  }
}

}  // namespace
}  // namespace tmr
