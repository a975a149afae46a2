// guide_examples_test.cpp - the user guide's examples, taken from
// docs/guide.md itself so that the guide cannot drift from the programs.
//
// The guide's fenced blocks are read by their info words:
//   srf NAME       a table description source, FIL/NAME.srf
//   srm NAME       a screen source, ECR/NAME.srm
//   4gl            a process (its header line left out) run as MENU by
//                  `tamrol -a -b` over the guide's tables, made empty
//   4gl compile    a process that needs a data server or a client:
//                  compiled by prcomp only
//   4gl screen     a process run by tamrol with a user at the scripted
//                  test client (level 66), over the guide's screens
//   out            what the process block just before it writes in OUT
// Each process runs in an installation of its own, its tables brought in
// line with the guide's sources by tabsync.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/app_install.h"
#include "tests/support/app_testkit.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"
#include "tests/uiclient/uic_client.h"
#include "tests/uiclient/uic_codec.h"

namespace tmr {
namespace {

struct Block {
  std::string kind;  // the first info word
  std::string arg;   // the second one ("" when none)
  std::string body;
  int line = 0;      // the guide's line of the opening fence
  const Block* out = nullptr;  // the "out" block that follows a process
};

std::vector<Block> guide_blocks() {
  std::ifstream in(std::string(TMR_SOURCE_DIR) + "/docs/guide.md");
  std::vector<Block> blocks;
  std::string line;
  Block* open = nullptr;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    if (line.rfind("```", 0) != 0) {
      if (open != nullptr) open->body += line + "\n";
      continue;
    }
    if (open != nullptr) {
      open = nullptr;
      continue;
    }
    std::istringstream info(line.substr(3));
    Block b;
    info >> b.kind >> b.arg;
    b.line = n;
    blocks.push_back(b);
    open = &blocks.back();
  }
  for (size_t i = 0; i + 1 < blocks.size(); ++i)
    if (blocks[i].kind == "4gl" && blocks[i + 1].kind == "out") blocks[i].out = &blocks[i + 1];
  return blocks;
}

const std::vector<Block>& blocks() {
  static const std::vector<Block> b = guide_blocks();
  return b;
}

std::vector<const Block*> of_kind(const std::string& kind, const std::string& arg = "") {
  std::vector<const Block*> v;
  for (const Block& b : blocks())
    if (b.kind == kind && (arg.empty() || b.arg == arg)) v.push_back(&b);
  return v;
}

std::string where(const Block& b) { return "docs/guide.md line " + std::to_string(b.line); }

// An installation with the application APP, the guide's tables (made
// empty) and its screens (compiled).
class GuideApp {
 public:
  GuideApp() {
    testkit::TestApp a = testkit::test_app(TMR_INSTALL_TREE, inst_, root_ + "/reg", {"ECR", "FIL", "MCHTRA"},
                                           testkit::kNoLogonEnv);
    why_ = a.why;
    env_ = a.env;
    app_ = a.app;
  }

  // Empty when ready, else what failed.
  std::string prepare(bool screens) {
    if (!why_.empty()) return why_;
    for (const Block* t : of_kind("srf")) {
      std::ofstream(app_ + "/FIL/" + t->arg + ".srf", std::ios::binary) << t->body;
      testkit::RunResult r = testkit::run({TMR_TABSYNC, "-s", "APP", t->arg}, env_, 1);
      if (r.status != 0) return "tabsync " + t->arg + " (" + where(*t) + "): " + r.out + r.err;
    }
    if (!screens) return "";
    for (const Block* m : of_kind("srm")) {
      std::ofstream(app_ + "/ECR/" + m->arg + ".srm", std::ios::binary) << m->body;
      testkit::RunResult r = testkit::run({TMR_SCRCOMP, "APP", m->arg}, env_, 1);
      if (r.status != 0) return "scrcomp " + m->arg + " (" + where(*m) + "): " + r.out + r.err;
    }
    return "";
  }

  testkit::RunResult compile(const Block& b) {
    return testkit::app_compile(TMR_PRCOMP, env_, inst_, "MENU", "#<TmrTL> @(#) 1.0.0.0 Guide\n" + b.body);
  }

  testkit::RunResult run() { return testkit::run({TMR_TAMROL, "-a", "-b", "APP"}, env_, 1); }
  std::string out() const { return testkit::slurp(app_ + "/OUT"); }
  const std::vector<std::string>& env() const { return env_; }

 private:
  testkit::TempDir tmp_{"tmrguide"};
  std::string root_ = tmp_.path(), inst_ = root_ + "/inst", app_, why_;
  std::vector<std::string> env_;
};

// The blocks the other tests take: without them they would pass on
// nothing.
TEST(GuideExamples, TheGuideHoldsTheExamplesOfItsSections) {
  EXPECT_EQ(of_kind("srf", "CLI").size(), 1u);
  EXPECT_EQ(of_kind("srf", "CMD").size(), 1u);
  EXPECT_EQ(of_kind("srm", "CLI").size(), 1u);
  EXPECT_EQ(of_kind("4gl", "screen").size(), 1u);
  EXPECT_FALSE(of_kind("4gl", "compile").empty());
  for (const Block* b : of_kind("4gl")) {
    if (b->arg.empty()) {
      EXPECT_NE(b->out, nullptr) << where(*b) << ": a process that runs says what it writes";
    }
  }
}

// Every process block compiles; those that run write what the guide says.
TEST(GuideExamples, EachProcessCompilesAndWritesWhatTheGuideSays) {
  for (const Block* b : of_kind("4gl")) {
    if (b->arg == "screen") continue;
    SCOPED_TRACE(where(*b));
    GuideApp app;
    ASSERT_EQ(app.prepare(false), "");
    testkit::RunResult c = app.compile(*b);
    ASSERT_EQ(c.status, 0) << c.out << c.err;
    if (b->arg == "compile") continue;
    testkit::RunResult r = app.run();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_NE(b->out, nullptr);
    EXPECT_EQ(app.out(), b->out->body);
  }
}

// The screen example: compiled by scrcomp, shown to the client at level 66
// (its fields and the block's rows sent), entered by a user who types 12,
// Durand and Lyon and leaves the page with the last answer.
TEST(GuideExamples, TheScreenExampleIsShownAndEnteredAtLevel66) {
  const std::vector<const Block*> proc = of_kind("4gl", "screen");
  ASSERT_EQ(proc.size(), 1u);
  SCOPED_TRACE(where(*proc[0]));
  GuideApp app;
  ASSERT_EQ(app.prepare(true), "");
  testkit::RunResult c = app.compile(*proc[0]);
  ASSERT_EQ(c.status, 0) << c.out << c.err;

  uic::Client client;
  client.level = 66;
  for (auto [code, text] : {std::pair{1, "12"}, {1, "Durand"}, {4, "Lyon"}}) {
    uic::DialogAnswer a;
    a.code = code;
    a.typed = uic::typed_text(text);
    client.dialogs.push_back(a);
  }
  ASSERT_TRUE(client.start(TMR_TAMROL, {"APP"}, app.env())) << client.error;
  std::vector<std::string> lines(17);
  lines[0] = "APP";
  lines[1] = "150066";
  ASSERT_TRUE(client.send_lines(lines)) << client.error;
  int fields = 0, rows = 0, asked = 0;
  while (!client.model.ended) {
    uic::Frame f;
    ASSERT_TRUE(client.next(&f)) << client.error << "\n" << client.transcript << client.stderr_text();
    if (f.name() == "17/70") ++fields;
    if (f.name() == "14/11") ++rows;
    if (f.name() == "14/30") ++asked;
  }
  client.drain();
  EXPECT_EQ(client.wait_exit(10000), 0) << client.stderr_text();
  EXPECT_GT(fields, 0) << client.transcript;
  EXPECT_GT(rows, 0) << client.transcript;
  EXPECT_EQ(asked, 3) << client.transcript;  // NUM, NOM, VILLE
  ASSERT_NE(proc[0]->out, nullptr);
  EXPECT_EQ(app.out(), proc[0]->out->body);
}

}  // namespace
}  // namespace tmr
