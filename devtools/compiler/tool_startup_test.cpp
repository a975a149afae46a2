// tool_startup_test.cpp - the error printer's messages: only "%d" and "%%"
// are read in them, whatever else the message file holds; the text of a
// start-up step that failed.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/mem/mem.h"
#include "core/files/files.h"
#include "devtools/compiler/tool_startup.h"
#include "tests/support/test_support.h"

namespace tmr {
namespace {

namespace fs = std::filesystem;

class ToolMess : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.ok());
    fs::create_directories(root_ + "/lan");
    std::ofstream f(root_ + "/lan/FRA", std::ios::binary);
    for (int c = 0; c < kToolMessChapter; ++c) f << "\f\n";
    f << "\n\n\n\n\n\n\n"
      << "E %d %s %x %d %d %% %\n"
      << "%d/%d%\n";
    f.close();
    inivol(nullptr);
    tmg_test_begin();
    ASSERT_EQ(Ini_malloc(65536, kZoneBackSystem), 0);
    tmf_resv((root_ + "/lan/FRA").c_str());
    ASSERT_EQ(tmf_init(2), 0);
    ASSERT_EQ(ini_mess("FRA"), 0);
  }
  void TearDown() override {
    mess_test_reset();
    tmf_init(0);
    tmg_test_end();
  }
  testkit::TempDir tmp_{"tmrtool"};
  std::string root_ = tmp_.path();
  testkit::EnvGuard dir_env_{"TMRDIR", root_};
};

TEST_F(ToolMess, OnlyNumbersAreFormatted) {
  char out[256];
  EXPECT_STREQ(tool_mess(out, sizeof out, kToolMessError, 5, 9), "E 5 %s %x 9 %d % %");
  EXPECT_STREQ(tool_mess(out, sizeof out, kToolMessPlace, 3, -8), "3/-8%");
  EXPECT_STREQ(tool_mess(out, 4, kToolMessPlace, 123, 4), "123");
  EXPECT_STREQ(tool_mess(out, sizeof out, 9, 1, 2), "");
}

TEST_F(ToolMess, ExitStatusIsNeverZero) {
  struct Case {
    int number;
    int status;
  } cases[] = {{0, 1}, {5, 5}, {108, 108}, {255, 255}, {256, 1}, {300, 1}};
  for (const Case& c : cases) {
    set_err_last(static_cast<int16_t>(c.number));
    EXPECT_EQ(err_status(), c.status) << c.number;
  }
  raz_err();
}

// A start-up step that failed: the error line names the step's error, the
// start-up text and the system's reason, only for an error of the system
// (a code saved by an earlier failure is not this error's reason).
TEST_F(ToolMess, AFailedStepNamesItsCause) {
  const std::string denied = std::string(" (") + sys_reason(EACCES) + ")";
  struct Case {
    const char* what;
    int err;           // 0: the system's error for EACCES
    const char* name;  // the error's name
    std::string line;
  } cases[] = {
      {"system error", 0, "inicom", std::string("inicom : ") + kToolInitFailed + denied},
      {"own error after a system one", E_INVALID, "fsrint", std::string("fsrint : ") + kToolInitFailed},
      {"no name", 0, "", std::string(kToolInitFailed) + denied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    raz_err();
    int r = errsys(EACCES);
    if (c.err != 0) {
      raz_err();
      r = seterr(c.err, c.name);
    } else if (c.name[0] != '\0') {
      seterr(-r, c.name);
    }
    EXPECT_EQ(tool_stepfail(r), r);
    char line[256];
    err_line(line);
    EXPECT_EQ(std::string(line).rfind(c.line, 0), 0u) << line;
    EXPECT_EQ(std::string(line).find(kToolInitFailed + denied) != std::string::npos, c.err == 0) << line;
  }
  tool_errbuf()[0] = '\0';
  raz_err();
}

}  // namespace
}  // namespace tmr
