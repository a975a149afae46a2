// formats_test.cpp - format$ through the evaluator.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lang/builtins/builtin_frame_testkit.h"
#include "ui/formats/formats.h"
#include "ui/terminal/terminal.h"
#include "ui/text_builtins/text_builtins.h"

namespace tmr {
namespace {

class Formats : public BuiltinTest {
 protected:
  void SetUp() override {
    BuiltinTest::SetUp();
    ter_reset();
    ASSERT_EQ(ui_nodes(&table_), 0);
  }
};

TEST_F(Formats, Table) {
  struct Case {
    const char* expr;
    std::string want;
  } const cases[] = {
      {"format$(\"N:9.2\", 3.5)", "t:        3,50"},
      {"format$(\"N:9.2\", 0.5)", "t:        0,50"},
      {"format$(\"N3:9.2\", 1234567)", "t:  1 234 567,00"},
      {"format$(\"N*:9.2\", 3.5)", "t:********3,50"},
      {"format$(\"N0:5\", 42)", "t:00042"},
      {"format$(\"ND:5\", -12)", "t:   12-"},
      {"format$(\"N:5\", -12)", "t:  -12"},
      {"format$(\"N:3\", 12345)", "t:***"},
      {"format$(\"N:2.1\", 123.4)", "t:**,*"},  // every digit position
      {"format$(\"N:5\", 0)", "t:    0"},            // the point is after the last position
      {"format$(\"N:2\", -12)", "t:**"},             // no room for the sign
      {"format$(\"N:3\", -12)", "t:-12"},
      {"format$(\"N-:5\", 12)", "t:  +12"},
      {"format$(\"N:5.2[ F]\", 12.5)", "t:   12,50 F"},
      {"format$(\"N:[(]3[)]\", 7)", "t:(  7)"},
      {"format$(\"NB:5.2[ F]\", 12.5)", "t:   12 50  "},
      {"format$(\"ND:3.1[ F]\", -1.5)", "t:  1,5- F"},
      {"format$(\"Nz:5.2\", 0)", "t:        "},
      {"format$(\"NA:3\", 12345)", "t:   "},           // A: the overflow fill is a blank
      {"format$(\"N:AAA\", 12)", "t:"},               // digits refused by the picture
      {"format$(\"N3:9\", -1234)", "t:     -1 234"},
      {"format$(\"N3:9.2\", 12)", "t:         12,00"},  // the width of 1 234 567,00
      {"format$(\"N3*:7\", 12)", "t:*******12"},
      {"format$(\"N3:4\", 12345)", "t:*****"},
      // A number's decimals beyond the picture's are cut from its own digits.
      {"format$(\"N:5.2\", 2.665)", "t:    2,66"},
      {"format$(\"N:5.2\", 2.675)", "t:    2,67"},
      {"format$(\"N:5.2\", 0.375)", "t:    0,37"},
      {"format$(\"N:5\", 7.5)", "t:    7"},
      {"format$(\"N:5.2\", -0.001)", "t:    0,00"},
      {"format$(\"N:5.2\", \"1,999\")", "t:    1,99"},
      {"format$(\"N:18.2\", 1234567890123456.78)", "t:  1234567890123456,78"},
      {"format$(\"D:DD[/]MM[/]YYYY\", gdat$(14, 7, 2004))", "t:14/07/2004"},
      {"format$(\"D:DD[ ]MMM[ ]YY\", gdat$(14, 7, 2004))", "t:14 JUL 04"},
      {"format$(\"D:DD MM\", gdat$(14, 7, 2004))", "t:     "},
      {"format$(\"K:AAA\", \"a1b\")", "t:"},
      {"format$(\"K:aaa\", \"ABC\")", "t:abc"},
      {"format$(\"KA:AAA\", \"aBc\")", "t:aBc"},
      {"format$(\"K:AAA\", \"abc\")", "t:ABC"},
      {"format$(\"KX:XXXX\", \"abcd\")", "t:****"},
      {"format$(\"K:9999X\", \"ab\")", "t:"},
      {"format$(\"K:3X[-]2X\", \"abcde\")", "t:abc-de"},
      {"format$(\"K:[<]3X[>]\", \"\")", "t:<   >"},
      {"format$(\"K:\", \"abc\")", "t:abc"},  // the default picture: the length, then "X"
      {"format$(\"\", \"abc\")", "t:abc"},
      {"format$(\"K:\", 12.5)", "t:12.5"},
      {"format$(\"Kz:[<]3X[>]\", \"\")", "t:     "},
      {"format$(\"K:AAA\", \"  ab\")", "t:AB "},
      {"format$(\"K:5X\", \"a\" + chr$(10) + \"b\")", "t:"},
      {"format$(\"K{0,0,0,9}:5X\", \"a\" + chr$(10) + \"b\")", "t:a\nb  "},
      {"format$(\"K{0,0,0,8}:5X\", \"a\" + chr$(10) + \"b\")", "t:"},
      {"format$(\"D:DD[ ]MMMMMMMM[ ]YYYY\", gdat$(14, 8, 2004))", "t:14 août     2004"},
      {"format$(\"D:DD[/]MM[ ]hh[:]mm[:]ss\", gdat$(14, 7, 2004))", "t:14/07 00:00:00"},
      {"format$(12, 3)", "E10 format$"},
      {"format$(\"D:DD[/]MM[/]YYYY\", \"14/07/2004\")", "t:14/07/2004"},
      {"format$(\"D:DD[/]MM[/]YYYY\", \"14072004\")", "t:14/07/2004"},
      {"format$(\"D:YYYY[-]MM[-]DD\", \"2004.7.14\")", "t:2004-07-14"},
      {"format$(\"D:DD[/]MM[/]YYYY\", \"0704\")", "t:01/07/2004"},
      {"format$(\"D:DD[/]MM[/]YYYY\", \"x4/07/2004\")", "t:"},
      {"format$(\"DZ:DD[/]MM[/]YYYY\", \"x4/07/2004\")", "t:          "},
  };
  for (const Case& c : cases) EXPECT_EQ(value(c.expr), c.want) << c.expr;
}

// "T" shows a text as program text (keyword tokens and keywords in their
// own spelling, other words upper case); "TD" refuses a text that is one
// keyword and shows any other as it stands.
TEST_F(Formats, KeywordOptions) {
  struct Case {
    const char* expr;
    std::string want;
  } const cases[] = {
      {"format$(\"KT:10X\", \"ABS(x)+y\")", "t:abs(X)+Y  "},
      {"format$(\"KT:10X\", \"'abs x'\")", "t:'abs x'   "},
      {"format$(\"KT:10X\", chr$(3) + chr$(7) + \" x=1\")", "t:If X=1    "},
      {"format$(\"KTD:6X\", \"Abs\")", "t:"},
      {"format$(\"KTD:6X\", \" while \")", "t:"},
      {"format$(\"KTD:6X\", \"abs x\")", "t:abs x "},
      {"format$(\"KTD:6X\", \"total\")", "t:total "},
      {"format$(\"K:6X\", \"abs\")", "t:abs   "},
  };
  for (const Case& c : cases) EXPECT_EQ(value(c.expr), c.want) << c.expr;
}

TEST_F(Formats, ResultsOfTheLayout) {
  struct Case {
    const char* format;
    double x;
    int result;
  } const cases[] = {{"N:9.2", 3.5, 0}, {"N:3", 12345, -13}, {"N:2", -12, -13},
                     {"N+:3", -1, -70},  {"9999X", 1, -70},   {"N:AAA", 12, -70}};
  // A day number out of the calendar is no date.
  for (DateNum dn : {-5, 4000000}) {
    TypedValue v{};
    v.type = VT_DATE;
    v.date = dn;
    char16_t out[2 * kDspMax + 1];
    EXPECT_EQ(dsp_apply(out, &v, "D:DD[ ]MMM[ ]YY", nullptr), -70) << dn;
    EXPECT_EQ(out[0], 0);
  }
  for (const Case& c : cases) {
    TypedValue v{};
    v.type = VT_DOUBLE;
    v.real = c.x;
    char16_t out[2 * kDspMax + 1];
    EXPECT_EQ(dsp_apply(out, &v, c.format, nullptr), c.result) << c.format;
  }
}

TEST_F(Formats, SplitAndMessageFormats) {
  char opts[kDspMax + 1], pic[kDspMax + 1];
  EXPECT_EQ(dsp_split(opts, pic, "N:9.2", VT_DOUBLE), 1);
  EXPECT_STREQ(pic, "9.2");
  EXPECT_EQ(dsp_split(opts, pic, "NN12", VT_INT), 1);  // no ":": a picture
  EXPECT_STREQ(opts, "N");
  EXPECT_STREQ(pic, "NN12");
  EXPECT_EQ(dsp_split(opts, pic, "D:", VT_DATE), 0);
  EXPECT_STREQ(pic, "DD[/]MM[/]YY");
  EXPECT_EQ(dsp_split(opts, pic, "-K:X[:]X", VT_LONGTEXT), 2);
  EXPECT_STREQ(pic, "X[:]X");
}

TEST_F(Formats, WidthAndUserPictureCharacters) {
  struct Case {
    const char* format;
    int width;
  } const cases[] = {{"N:9.2", 12}, {"N3:9.2", 14}, {"K:5X>10X", 5}, {"K:X[ab]X", 4},
                     {"D:", 8}};
  for (const Case& c : cases) EXPECT_EQ(dsp_width(c.format, VT_DOUBLE), c.width) << c.format;
  // Code "@" stands for digits ("#") and also takes "-".
  ter_codes_reset();
  ter_code_set(0, '@', "#", "-");
  char16_t shown;
  EXPECT_TRUE(dsp_accept('@', '5', false, &shown));
  EXPECT_TRUE(dsp_accept('@', '-', false, &shown));
  EXPECT_FALSE(dsp_accept('@', 'x', false, &shown));
  EXPECT_EQ(value("format$(\"K:@@@\", \"1-2\")"), "t:1-2");
  EXPECT_EQ(value("format$(\"K:@@@\", \"1x2\")"), "t:");
  // A code standing for a letter picture cuts blanks as that letter does.
  ter_code_set(1, '^', "A", "");
  EXPECT_EQ(value("format$(\"K:^^^\", \"  ab\")"), "t:AB ");
  ter_codes_reset();
}

// Menus and formats of the message file: chapter 12 a menu of three
// entries, chapter 49 the number formats.
TEST_F(Formats, MessageFileMenusAndFormats) {
  testkit::TempDir dir("fmtmess");
  ASSERT_TRUE(dir.ok());
  std::filesystem::copy(TMR_INSTALL_TREE, dir.path(), std::filesystem::copy_options::recursive);
  std::string chapters;
  for (int c = 0; c <= 49; ++c) {
    if (c > 0) chapters += "\f\n";
    if (c == 12) chapters += "abc\n10\n20\n30\n";
    if (c == 49) chapters += "\n\n\nN*:4.1\n";
  }
  std::ofstream(dir.file("lan/TST")) << chapters;
  testkit::EnvGuard root("TMRDIR", dir.path());
  inivol(nullptr);
  mess_test_reset();
  ASSERT_EQ(ini_mess("TST"), 0);
  // The menu a format loads stays in slot 0: the same one is loaded first
  // so that the evaluation's memory balance holds.
  struct Case {
    const char* expr;
    int chapter;
    std::string want;
  } const cases[] = {
      {"format$(\"LS12:\", 2)", 12, "t:20"},  // empty picture: "##"
      {"format$(\"LS12:4X\", 3)", 12, "t:30  "},
      {"format$(\"LS12:4X\", 4)", 12, "t:    "},
      {"format$(\"LS12\", 2)", 12, "t:             2"},  // no ":": a picture
      {"format$(\"NN3\", 2.5)", 12, "t:***2,5"},
      {"format$(\"LS13:4X\", 1)", 13, "t:    "},  // no such chapter: no entries
  };
  for (const Case& c : cases) {
    ASSERT_EQ(lib_mess(0, c.chapter, false), 0);
    EXPECT_EQ(value(c.expr), c.want) << c.expr;
  }
  mess_test_reset();
  ASSERT_EQ(ini_mess("FRA"), 0);
}

TEST_F(Formats, LocalMenuEntries) {
  const char16_t* texts[] = {u"Titre", u"un", u"deux", u"trois"};
  const uint16_t codes[] = {'a', 'b', 'c'};
  MenuSrc src = {3, codes, texts};
  ASSERT_EQ(lib_load(0, "", &src), 0);
  EXPECT_EQ(value("format$(\"L:6X\", 2)"), "t:deux  ");
  EXPECT_EQ(value("format$(\"L:6X\", 9)"), "t:      ");
  EXPECT_EQ(value("format$(\"L:6#\", 2)"), "t:");  // letters under a digit picture
  // A given order leaves out the entries it does not list.
  ASSERT_EQ(lib_load(0, "\3\1", &src), 0);
  char16_t out[kMenuText + 1];
  EXPECT_EQ(lib_get(0, 2, out), 0);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(lib_get(0, 3, out), 3);
  EXPECT_EQ(std::u16string(out), u"trois");
  EXPECT_EQ(lib_get(0, 0, out), 0);
  EXPECT_EQ(std::u16string(out), u"ca");
  EXPECT_EQ(lib_get(0, -1, out), 0);
  EXPECT_EQ(std::u16string(out), u"Titre");
  EXPECT_EQ(lib_load(-3, "", &src), -E_INVALID);
  raz_err();
}

TEST_F(Formats, LongMenuTextsFitTheirArea) {
  std::vector<std::u16string> store(201, std::u16string(300, u'x'));
  std::vector<const char16_t*> texts;
  for (auto& t : store) texts.push_back(t.c_str());
  std::vector<uint16_t> codes(200, 'k');
  MenuSrc src = {200, codes.data(), texts.data()};
  ASSERT_EQ(lib_load(5, "", &src), 0);
  char16_t out[kMenuText + 1];
  EXPECT_EQ(lib_get(5, 200, out), 200);
  EXPECT_EQ(std::u16string(out).size(), 256u);  // cut at 256 characters
}

}  // namespace
}  // namespace tmr
