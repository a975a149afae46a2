// language_menu_test.cpp - kind L on a menu of the language messages ("LA"
// and a chapter): the menu is built from the messages table of the
// session's language into slot 0, then the value picks its entry.
#include <string>

#include "data/common_areas/com_testkit.h"
#include "ui/formats/formats.h"
#include "ui/terminal/terminal.h"

namespace tmr {
namespace {

class LanguageMenu : public ComTest {
 protected:
  void SetUp() override {
    ComTest::SetUp();
    sysvar("tmrtms", SV_TMRTMS, "MESSAGES");
    std::snprintf(sv_messname, sizeof sv_messname, "FRA");
    ter_reset();
  }
  void add(int chapter, int number, const char* t, const char* lang = "FRA") {
    put_row("MESSAGES", {text(lang), num(chapter), num(number), text(t)});
  }
  static std::string shown(const char* format, int32_t entry) {
    TypedValue v{};
    v.type = VT_INT;
    v.integer = entry;
    char16_t out[2 * kDspMax + 1];
    int r = dsp_apply(out, &v, format, nullptr);
    std::string s = std::to_string(r) + ":";
    for (int i = 0; out[i] != 0; ++i) s += static_cast<char>(out[i]);
    return s;
  }
};

TEST_F(LanguageMenu, EntriesComeFromTheMessagesOfTheSessionsLanguage) {
  add(12, 0, "xyz");
  add(12, 1, "Oui");
  add(12, 2, "Non");
  add(12, 3, "Peut-etre");
  add(12, 2, "Nein", "DEU");  // another language's text is never shown
  struct Case {
    const char* format;
    int32_t entry;
    std::string want;
  } const cases[] = {
      {"LA12:6X", 2, "0:Non   "},
      {"LA12:9X", 3, "0:Peut-etre"},
      {"LA12:6X", 4, "0:      "},   // beyond the menu
      {"LA12:6X", 300, "0:      "},  // not an entry number
      {"LA13:6X", 1, "0:      "},   // a chapter without messages: no entries
  };
  for (const Case& c : cases) EXPECT_EQ(shown(c.format, c.entry), c.want) << c.format << " " << c.entry;
  // Message 0 gave the codes and the title.
  ASSERT_EQ(lib_mess(0, 12, true), 0);
  char16_t out[kMenuText + 1];
  lib_get(0, 0, out);
  EXPECT_EQ(std::u16string(out), u"xyz");
  lib_get(0, -1, out);
  EXPECT_EQ(std::u16string(out), u"xyz");
}

TEST_F(LanguageMenu, MenuOfLongMessagesKeepsEveryText) {
  // 12 entries of 255 characters: far more than 128 bytes a text.
  std::string head(12, 'k');
  add(7, 0, head.c_str());
  std::string body(255, 'm');
  for (int i = 1; i <= 12; ++i) add(7, i, (std::to_string(i) + body).substr(0, 255).c_str());
  ASSERT_EQ(lib_mess(0, 7, true), 0);
  char16_t out[kMenuText + 1];
  ASSERT_EQ(lib_get(0, 12, out), 12);
  std::u16string got(out);
  ASSERT_EQ(got.size(), 255u);
  EXPECT_EQ(got.substr(0, 3), u"12m");
  ASSERT_EQ(lib_get(0, 1, out), 1);
  EXPECT_EQ(std::u16string(out).substr(0, 2), u"1m");
}

}  // namespace
}  // namespace tmr
