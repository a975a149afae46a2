// session_test.cpp - the end of a session, Reb's restart arguments and
// the menu item message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mem/mem.h"
#include "lang/session/session.h"
#include "lang/session/session_internal.h"
#include "lang/parse/parse.h"
#include "lang/session/startup.h"
#include "lang/testing/unit_assembler.h"

namespace tmr {
namespace {

// Records the order in which ses_end releases the session.
std::vector<std::string> g_calls;

int rec_close(int end) {
  g_calls.push_back("close " + std::to_string(end));
  return 0;
}
int rec_bye(const char* text) {
  g_calls.push_back(std::string("bye ") + text);
  return 0;
}
int rec_endcall(int) {
  g_calls.push_back("endcall");
  return 0;
}
int rec_lib_fils() {
  g_calls.push_back("lib_fils");
  return 0;
}
int rec_fsrfin() {
  g_calls.push_back("fsrfin");
  return 0;
}
int rec_dbg(int on) {
  g_calls.push_back("dbg " + std::to_string(on));
  return 0;
}

class SessionEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ses_test_reset();
    g_calls.clear();
    SessionServices s{};
    s.cli_close = rec_close;
    s.cli_bye = rec_bye;
    s.cli_endcall = rec_endcall;
    s.lib_fils = rec_lib_fils;
    s.fsrfin = rec_fsrfin;
    s.dbg_sw = rec_dbg;
    ses_set_services(&s);
  }
  void TearDown() override {
    ses_set_services(nullptr);
    ses_test_reset();
  }
};

TEST_F(SessionEnd, ReleasesInOrderOnce) {
  EXPECT_EQ(ses_end(nullptr, 3), 0);
  const std::vector<std::string> want = {"dbg 0", "endcall", "lib_fils", "fsrfin", "close 3"};
  EXPECT_EQ(g_calls, want);
  EXPECT_EQ(ses_ended(), 1);
  g_calls.clear();
  EXPECT_EQ(ses_end("APP2", 0), 0);  // a second end does nothing
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(SessionEnd, FinalTextExceptInPipeMode) {
  ses_set_mode(kModeClient);
  ses_end("APP2", 0);
  EXPECT_EQ(g_calls.back(), "bye APP2");
  ses_test_reset();
  g_calls.clear();
  ses_set_mode(kModePipe);
  ses_end("APP2", 0);
  EXPECT_EQ(g_calls.back(), "close 0");
}

TEST_F(SessionEnd, MissingLayersArePassedOver) {
  ses_set_services(nullptr);
  EXPECT_EQ(ses_end(nullptr, 0), 0);
  EXPECT_EQ(ses_ended(), 1);
}

std::vector<std::string> reb(const char* lang, const char* app, int server) {
  char store[512];
  char* argv[16];
  int n = reb_args(lang, app, server, store, sizeof store, argv, 16);
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back(argv[i]);
  EXPECT_EQ(n >= 0 ? argv[n] : nullptr, nullptr);
  return out;
}

TEST(Reb, RestartArguments) {
  ses_test_reset();
  ini_reb("/opt/tamrol/bin/tamrol", 1, 1, 0);
  EXPECT_EQ(reb("FRA", "SRV@APP2", 0),
            (std::vector<std::string>{"/opt/tamrol/bin/tamrol", "-l", "FRA", "-p", "-b", "-m",
                                      "SRV@APP2"}));
  ini_reb("tamrol", 0, 0, 1);
  EXPECT_EQ(reb("", "APP2", 1), (std::vector<std::string>{"tamrol", "-l", "FRA", "-p", "-u", "-s",
                                                          "tamrol", "APP2"}));
  char store[8];
  char* argv[16];
  EXPECT_EQ(reb_args("FRA", "APP2", 0, store, sizeof store, argv, 16), -E_BOUNDS);
  raz_err();
  ses_test_reset();
}

// Reb's end of the process (it never returns): outside pipe mode the
// client starts the new session itself, so the process ends with code 0;
// in pipe mode a runtime that cannot be started is reported on standard
// error and the process ends with code 1, after the session ended once.
TEST(RebDeathTest, EndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  UnitAssembler a("REB");
  int i = a.ins(ST_REB, 0, a.text("APP2"));
  CodeUnit* u = a.finish();
  ses_test_reset();
  ses_set_mode(kModeClient);
  EXPECT_EXIT(reb_i(u, i), ::testing::ExitedWithCode(0), "");
  ses_set_mode(kModePipe);
  ini_reb("/nonexistent/tamrol", 1, 0, 0);
  EXPECT_EXIT(reb_i(u, i), ::testing::ExitedWithCode(1), "/nonexistent/tamrol");
  ses_test_reset();
}

std::vector<uint8_t> item(int level, int addmen, int32_t n, int32_t x, int32_t p, int32_t m,
                          const char* text) {
  uint8_t buf[600];
  int len = men_item(buf, sizeof buf, level, addmen, n, x, p, m, text);
  EXPECT_GT(len, 0);
  return std::vector<uint8_t>(buf, buf + (len > 0 ? len : 0));
}

TEST(Menu, ItemMessages) {
  // Additm at protocol 7: position 255 becomes 255 x 65536 + 0x6300.
  EXPECT_EQ(item(7, 0, 3, 9, 255, 2, "Ab"),
            (std::vector<uint8_t>{14, 1, 0x61, 0x00, 0xFF, 0x63, 0x00, 0, 2,      // position, menu
                                  0x00, 0xFF, 0x61, 0x02, 24, 0x04, 0x03,         // key, level, item
                                  0, 4, 0, 2, 'A', 'b', 0, 9}));                  // text, X
  // Position 256 is sent as it is; Addmen's key is N and its item 0.
  EXPECT_EQ(item(7, 1, 70000, 0, 256, 1, ""),
            (std::vector<uint8_t>{14, 1, 0x61, 0, 0, 1, 0, 0, 1, 0, 1, 0x11, 0x70, 16, 0x04,
                                  0x00, 0, 2, 0, 0, 0, 0}));
  // Old clients: no position and menu, two empty texts at the end; an item
  // above 2048 has the kind 0x60.
  EXPECT_EQ(item(1, 0, 3000, 0, 1, 0, ""),
            (std::vector<uint8_t>{14, 1, 0x60, 0x00, 0x01, 0x61, 0x00, 24, 0x0F, 0xB8, 0, 2, 0,
                                  0, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0}));
}

// An edit that fails is shown and asked again (Pmt and Edi alike); the
// statement ends after the edit that succeeds.
int g_edits = 0;
int edit_failing_twice(int, char* text) {
  if (++g_edits <= 2) return seterr(E_CHANNEL, "cli_edit");
  text[0] = '\0';
  return 0;
}

TEST(EdiPmt, AFailedEditIsAskedAgain) {
  tmg_test_begin();
  ASSERT_EQ(Ini_malloc(256 * 1024, kZoneBackSystem), 0);
  ses_test_reset();
  SessionServices s{};
  s.cli_edit = edit_failing_twice;
  ses_set_services(&s);
  for (int opcode : {ST_EDI, ST_PMT}) {
    g_edits = 0;
    UnitAssembler a;
    int i = a.ins(opcode);
    int after = a.ins(ST_END);
    EXPECT_EQ(edt_i(a.unit(), i), after) << opcode;
    EXPECT_EQ(g_edits, 3) << opcode;
    raz_err();
  }
  ses_set_services(nullptr);
  ses_test_reset();
  tmg_test_end();
}

}  // namespace
}  // namespace tmr
