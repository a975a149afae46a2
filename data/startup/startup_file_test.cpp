// startup_file_test.cpp - the start-up files in each of their places, the
// faults that end one file, the filter, and the parent folders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/mem/mem.h"
#include "core/files/files.h"
#include "data/seq/seq_channel_testkit.h"
#include "data/startup/startup_file.h"
#include "lang/parse/parse.h"
#include "tests/support/test_support.h"

namespace tmr {
namespace {

constexpr const char* kEnv = "TMRTEST_HOME";

// What the reporter was given: "number name" per report.
std::vector<std::string> g_reports;

int collect(int err) {
  g_reports.push_back(std::to_string(err) + " " + err_name());
  raz_err();
  return 0;
}

class StartupFile : public ChanTest {
 protected:
  void SetUp() override {
    ChanTest::SetUp();
    home_.set(path("home").c_str());
    std::filesystem::create_directories(path("home"));
    g_reports.clear();
  }
  void TearDown() override {
    home_.restore();
    ChanTest::TearDown();
  }
  std::string tlk() const { return g_csv.tlk; }
  testkit::EnvGuard home_{kEnv};
};

TEST_F(StartupFile, EachPlaceIsReadAndLaterPlacesOverride) {
  struct Case {
    std::vector<const char*> files;  // of "APL.ini", "home/APL.ini", "APP/APL.ini", "home/APP.ini"
    const char* tlk;
  } cases[] = {
      {{"APL.ini"}, "APL.ini"},
      {{"home/APL.ini"}, "home/APL.ini"},
      {{"APP/APL.ini"}, "APP/APL.ini"},
      {{"home/APP.ini"}, "home/APP.ini"},
      {{"APL.ini", "home/APL.ini", "APP/APL.ini"}, "APP/APL.ini"},
      {{"APL.ini", "home/APL.ini", "APP/APL.ini", "home/APP.ini"}, "home/APP.ini"},
      {{}, ""},
  };
  const char* all[] = {"APL.ini", "home/APL.ini", "APP/APL.ini", "home/APP.ini"};
  for (const Case& c : cases) {
    for (const char* f : all) std::filesystem::remove(path(f));
    for (const char* f : c.files) write(f, std::string("tmrtlk = \"") + f + "\"\n");
    g_csv.tlk[0] = '\0';
    apl_ini(kEnv, collect, 0);
    EXPECT_EQ(tlk(), c.tlk);
    EXPECT_TRUE(g_reports.empty());
    EXPECT_EQ(err_first(), 0);
  }
}

TEST_F(StartupFile, WithoutTheHomeVariableTheDefaultDirectoryIsUsed) {
  home_.set(nullptr);
  for (const char* f : {"APL.ini", "APP/APL.ini", "APP/APP.ini"}) {
    for (const char* g : {"APL.ini", "APP/APL.ini", "APP/APP.ini"}) std::filesystem::remove(path(g));
    write(f, std::string("tmrtlk = \"") + f + "\"\n");
    g_csv.tlk[0] = '\0';
    apl_ini(kEnv, collect, 0);
    EXPECT_EQ(tlk(), f);
    EXPECT_TRUE(g_reports.empty());
  }
}

TEST_F(StartupFile, FaultsEndOneFileOnly) {
  // A header of type T, several lines, an index, an integer.
  write("APL.ini", "#<TmrTL> @(#) 1.0.0.0 Start\ntmrifs = \";\"\n\ntmrium = 50 : tmrmother(1) = \"PAR\"\n");
  write("PAR/.users", "");
  // A value that is not a constant: the first line stays, the rest is
  // skipped without a report.
  write("home/APL.ini", "tmrtlk = \"kept\"\ntmrtlk = \"a\" + \"b\"\ntmrifs = \"!\"\n");
  // A screen source: reported (19) and not applied.
  write("APP/APL.ini", "#<TmrVL> @(#) 1.0.0.0 Screen\ntmrtlk = \"screen\"\n");
  // A syntax error: reported (5); a refused store ends the file: reported.
  write("home/APP.ini", "tmrmother(8) = \"X\"\ntmrtlk = \"late\"\n");
  apl_ini(kEnv, collect, 0);
  EXPECT_EQ(g_csv.ifs[0], ';');
  EXPECT_EQ(chn_ses_enc(), 50);
  EXPECT_STREQ(fld_name(2), "PAR");
  EXPECT_EQ(tlk(), "kept");
  ASSERT_EQ(g_reports.size(), 2u);
  EXPECT_EQ(g_reports[0], "19 @APP.APL$ini");
  EXPECT_EQ(g_reports[1], "8 tmrmother");
  EXPECT_EQ(err_first(), 0);

  write("home/APP.ini", "tmrtlk = = 1\n");
  g_reports.clear();
  apl_ini(kEnv, collect, 0);
  ASSERT_EQ(g_reports.size(), 2u);
  EXPECT_EQ(g_reports[1].substr(0, 2), "5 ");
}

TEST_F(StartupFile, FilterAppliesOneVariable) {
  write("APL.ini", "tmrtlk = \"T\"\ntmrifs = \"|\"\n");
  apl_ini(kEnv, nullptr, SV_TMRIFS);
  EXPECT_EQ(g_csv.ifs[0], '|');
  EXPECT_EQ(tlk(), "");
  EXPECT_EQ(err_first(), 0);
}

TEST_F(StartupFile, ParentFoldersNeedASessionsFile) {
  write("PAR/.users", "");
  write("APL.ini", "tmrmother(0) = \"PAR\"\ntmrmother(1) = \"NOFOLD\"\n");
  apl_ini(kEnv, collect, 0);
  EXPECT_STREQ(fld_name(1), "PAR");
  EXPECT_STREQ(fld_name(2), "");
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0], "73 NOFOLD");
  // Reading, and emptying with an empty text.
  EvalTemp t;
  const char token[3] = {static_cast<char>(KW_SYSVAR), static_cast<char>(SV_TMRMOTHER), '\0'};
  ASSERT_EQ(ld_varnm(&t.v, s_, token, 0), 0);
  EXPECT_EQ(t.v.text->len, 3);
  EvalTemp e;
  e.v.type = VT_LONGTEXT;
  ASSERT_EQ(val_text(&e.v, 4), 0);
  ASSERT_EQ(st_varnm(s_, token, 0, &e.v), 0);
  EXPECT_STREQ(fld_name(1), "");
  // A number is refused.
  EvalTemp n;
  n.v.type = VT_INT;
  EXPECT_EQ(st_varnm(s_, token, 0, &n.v), -E_TYPE);
  expect_error(E_TYPE, "tmrmother");
}

}  // namespace
}  // namespace tmr
