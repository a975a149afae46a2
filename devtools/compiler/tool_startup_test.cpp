// tool_startup_test.cpp - the error printer's messages: only "%d" and "%%"
// are read in them, whatever else the message file holds.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tmr
