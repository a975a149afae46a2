// protocol_line_test.cpp - the protocol level that start-up line 2 gives,
// seen from the client: the form of the first window message (old text
// designation below level 2) and the level the version exchange announces
// (only above level 5).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/app_install.h"
#include "tests/uiclient/uic_client.h"

namespace uic {
namespace {

namespace fs = std::filesystem;

TEST(ProtocolLine, LevelFromLineTwo) {
  struct Case {
    const char* line;
    bool old_form;         // 14/60 with the text designation
    const char* protocol;  // the version exchange's line, "" when none
  } const cases[] = {
      {"150066", false, "Protocol=^A150066"}, {"150099", false, "Protocol=^A150066"},
      {"150007", false, "Protocol=^A150007"}, {"150006", false, ""},
      {"150002", true, ""},                   {"15000A", false, "Protocol=^A150065"},
      {"15", true, ""},                       {"150x1", true, ""},
  };
  char templ[] = "/tmp/uicplXXXXXX";
  ASSERT_NE(mkdtemp(templ), nullptr);
  std::string root = templ, inst = root + "/inst";
  std::string why;
  std::vector<std::string> env = tmr::testkit::app_install(TMR_INSTALL_TREE, inst, root + "/reg", &why);
  ASSERT_FALSE(env.empty()) << why;
  env.insert(env.end(), {"TMRPWD", "TMRSRVPWD"});
  for (const Case& c : cases) {
    Client cl;
    cl.hold = true;
    ASSERT_TRUE(cl.start(TMR_TAMROL, {"APP"}, env)) << c.line;
    std::vector<std::string> lines(17);
    lines[0] = "APP";
    lines[1] = c.line;
    ASSERT_TRUE(cl.send_lines(lines));
    Frame f;
    ASSERT_TRUE(cl.next(&f)) << c.line << ": " << cl.error;
    EXPECT_EQ(f.name(), "14/1/1") << c.line;
    ASSERT_TRUE(cl.next(&f)) << c.line << ": " << cl.error;
    ASSERT_EQ(f.name(), "14/60") << c.line;
    // Current: 14 60 | 6-byte designation | mode. Old: 14 60 | text of
    // the window number (4 + 1 bytes) | mode | previous window.
    if (c.old_form) {
      EXPECT_EQ(to_hex(f.body.data(), static_cast<int>(f.body.size())),
                "0e 3c 00 03 00 01 01 00 00") << c.line;
    } else {
      EXPECT_EQ(to_hex(f.body.data(), static_cast<int>(f.body.size())),
                "0e 3c 01 00 00 00 00 00 00") << c.line;
    }
    ASSERT_TRUE(cl.next(&f)) << c.line << ": " << cl.error;  // the title
    ASSERT_TRUE(cl.next(&f)) << c.line << ": " << cl.error;
    if (c.protocol[0] != 0) {
      ASSERT_EQ(f.name(), "18/12") << c.line;
      EXPECT_EQ(cl.model.call_lines.back(), c.protocol) << c.line;
    } else {
      EXPECT_NE(f.cls(), 18) << c.line;
    }
  }
  std::error_code ec;
  fs::remove_all(root, ec);
}

}  // namespace
}  // namespace uic
