// demo_screen_process_test.cpp - the demo application (demo/DEMO) with a
// user at the scripted test client: the question box answered "yes", the
// lines of invoice 1 entered on the screen FACTURE (compiled by scrcomp),
// and the report the process writes from its tables compared with the
// report of the same demo run as a background task.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/app_testkit.h"
#include "tests/support/program_run.h"
#include "tests/support/test_support.h"
#include "tests/uiclient/uic_client.h"
#include "tests/uiclient/uic_codec.h"

namespace tmr {
namespace {

namespace fs = std::filesystem;


class DemoScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.ok());
    testkit::TestApp a = testkit::test_app(TMR_INSTALL_TREE, inst_, root_ + "/reg", {},
                                           testkit::kNoLogonEnv);
    ASSERT_EQ(a.why, "");
    env_ = a.env;
    fs::copy(TMR_DEMO_DIR, demo_, fs::copy_options::recursive);
    fs::create_directories(demo_ + "/MCHTRA");
    std::ofstream(demo_ + "/.users", std::ios::binary).flush();
    for (const char* t : {"ART", "INV"}) {
      testkit::RunResult r = testkit::run({TMR_TABSYNC, "-s", "-n", "DEMO", t}, env_, 1);
      ASSERT_EQ(r.status, 0) << t << r.out << r.err;
    }
    testkit::RunResult r = testkit::run({TMR_SCRCOMP, "DEMO", "FACTURE"}, env_, 1);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    r = testkit::run({TMR_PRCOMP, "DEMO", "MENU"}, env_, 1);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }

  // Empties the demo's tables, as before each run of the demo.
  void empty_tables() {
    for (const char* t : {"ART", "INV"}) {
      testkit::RunResult r = testkit::run({TMR_TABSYNC, "-s", "-z", "DEMO", t}, env_, 1);
      ASSERT_EQ(r.status, 0) << t << r.out << r.err;
    }
    fs::remove(demo_ + "/REPORT");
  }

  // The report of the demo run as a background task in test mode.
  std::string batch_report() {
    empty_tables();
    testkit::RunResult r = testkit::run({TMR_TAMROL, "-a", "-b", "DEMO"}, env_, 1);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    return testkit::slurp(demo_ + "/REPORT");
  }

  // Runs the demo in test mode with the client answering `answers` (the
  // question box first, then the cells of the block row by row).
  std::string interactive_report(const std::vector<uic::DialogAnswer>& answers) {
    empty_tables();
    uic::Client c;
    c.level = 66;
    c.dialogs.assign(answers.begin(), answers.end());
    EXPECT_TRUE(c.start(TMR_TAMROL, {"-b", "DEMO"}, env_)) << c.error;
    std::vector<std::string> lines(17);
    lines[0] = "DEMO";
    lines[1] = "150066";
    EXPECT_TRUE(c.send_lines(lines)) << c.error;
    requests_ = 0;
    while (!c.model.ended) {
      uic::Frame f;
      if (!c.next(&f)) {
        ADD_FAILURE() << c.error << "\n" << c.transcript << c.stderr_text();
        break;
      }
      if (f.name() == "14/30") ++requests_;
    }
    c.drain();
    EXPECT_EQ(c.wait_exit(10000), 0) << c.stderr_text();
    boxes_ = c.model.boxes;
    EXPECT_TRUE(c.dialogs.empty()) << c.dialogs.size() << " answers left\n" << c.transcript;
    return testkit::slurp(demo_ + "/REPORT");
  }

  testkit::TempDir tmp_{"tmrdemoscr"};
  std::string root_ = tmp_.path(), inst_ = root_ + "/inst", demo_ = inst_ + "/DEMO";
  std::vector<std::string> env_;
  std::vector<std::string> boxes_;
  int requests_ = 0;
};

uic::DialogAnswer cell(int code, const std::string& text) {
  uic::DialogAnswer a;
  a.code = code;
  a.typed = uic::typed_text(text);
  return a;
}

uic::DialogAnswer box_answer(int value) {
  uic::DialogAnswer a;
  a.value = value;
  return a;
}

// The four lines the background task writes, entered at the client: the
// same report. Two other lines entered: the report shows those two.
TEST_F(DemoScreen, LinesEnteredOnTheScreen) {
  const std::string batch = batch_report();
  ASSERT_NE(batch.find("End of report (4 items)"), std::string::npos) << batch;
  struct Case {
    std::vector<std::pair<const char*, const char*>> rows;
    std::vector<std::string> want;  // lines the report holds (empty: the batch report)
  } cases[] = {
      {{{"1", "4"}, {"2", "12"}, {"3", "1"}, {"4", "0"}}, {}},
      {{{"2", "12"}, {"3", "2"}},
       {"Pens            12 x     0.95 =     11.4", "Stapler          2 x       12 =       24",
        "To pay                             42.48", "End of report (2 items)"}},
  };
  for (const Case& c : cases) {
    std::vector<uic::DialogAnswer> answers = {box_answer(3)};
    for (size_t k = 0; k < c.rows.size(); ++k) {
      answers.push_back(cell(1, c.rows[k].first));
      answers.push_back(cell(k + 1 == c.rows.size() ? 4 : 1, c.rows[k].second));
    }
    const std::string report = interactive_report(answers);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].find("Enter the lines of invoice 1?"), std::string::npos) << boxes_[0];
    EXPECT_EQ(requests_, static_cast<int>(2 * c.rows.size())) << report;
    if (c.want.empty()) {
      EXPECT_EQ(report, batch);
    } else {
      for (const std::string& line : c.want)
        EXPECT_NE(report.find(line + "\n"), std::string::npos) << line << "\n" << report;
    }
  }
}

}  // namespace
}  // namespace tmr
