// kill_tool_test.cpp - killtmr as a process over sleepers that run under
// the names of the system's programs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/sys/sys.h"
#include "tests/support/process_checks.h"
#include "tests/support/program_run.h"
#include "tools/common/tool_run_testkit.h"

namespace tmr {
namespace {

namespace fs = std::filesystem;
using testing::ToolInstall;

class Killtmr : public ::testing::Test {
 protected:
  // The sleepers' programs live in the build tree (a temporary folder may
  // refuse to run programs).
  void SetUp() override {
    bin_ = std::string(TMR_BINARY_DIR) + "/killtmr_sleepers." + std::to_string(sys_pid());
    fs::create_directories(bin_);
  }
  void TearDown() override {
    std::error_code ec;
    for (int pid : started_) {
      int st;
      if (sys_wait(pid, 0, &st) == 0) {
        sys_kill(pid, 9);
        sys_wait(pid, -1, &st);
      }
    }
    fs::remove_all(bin_, ec);
  }

  // A sleeper whose program file is named `name`.
  int sleeper(const std::string& name) {
    std::string path = bin_ + "/" + name;
    if (!fs::exists(path)) fs::copy_file("/bin/sleep", path);
    SysChild c;
    EXPECT_EQ(testkit::spawn({path, "30"}, {}, 0, &c), 0);
    sys_child_close(&c);
    started_.push_back(c.pid);
    return c.pid;
  }

  testing::ToolResult kill(const std::vector<std::string>& args, const std::string& input = "") {
    return inst_.run(TMR_PROG_KILLTMR, args, input,
                     {"TMRKILLPARENT=" + std::to_string(sys_pid())});
  }

  // The exit status of a child that should have been killed (reaped here).
  static int ended(int pid) {
    int st = 0;
    return sys_wait(pid, 5000, &st) == 1 ? st : 1000;
  }
  static bool running(int pid) {
    int st;
    return sys_wait(pid, 0, &st) == 0;
  }

  ToolInstall inst_;
  std::string bin_;
  std::vector<int> started_;
};

TEST_F(Killtmr, AllSilentEndsOnlyTheListedPrograms) {
  int sys = sleeper("stmsys"), tam = sleeper("tamrol.bin"), other = sleeper("stmsysx");
  auto r = kill({"-e", std::to_string(sys)});
  EXPECT_EQ(r.out, "STILL ALIVE\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(running(sys));  // -e tells, it ends nothing
  r = kill({"-a", "-s"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  // Killed but not yet reaped: ended all the same. The kill takes effect
  // when the sleeper next runs: its end is awaited, without reaping it.
  ASSERT_TRUE(testkit::wait_unreaped(sys, 20000));
  EXPECT_EQ(kill({"-e", std::to_string(sys)}).out, "");
  EXPECT_EQ(ended(sys), -9);
  EXPECT_EQ(ended(tam), -9);
  EXPECT_TRUE(running(other));
  EXPECT_EQ(kill({"-e", std::to_string(other)}).out, "STILL ALIVE\n");
}

TEST_F(Killtmr, ConfirmationIsCaseInsensitive) {
  int tam = sleeper("tamrol");
  auto r = kill({"-a"}, "n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("Voulez-vous", 0), 0u) << r.out;
  EXPECT_TRUE(running(tam));
  r = kill({"-a"}, "o");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(ended(tam), -9);
  int again = sleeper("tamrol");
  kill({"-a"}, "O");
  EXPECT_EQ(ended(again), -9);
}

TEST_F(Killtmr, OneProcessById) {
  int other = sleeper("plain");
  auto r = kill({"-9", std::to_string(other)});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ended(other), -9);
  // No such process any more: a fatal end with the error's text.
  r = kill({std::to_string(other)});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(std::to_string(other) + " :"), std::string::npos) << r.err;
}

TEST_F(Killtmr, UsageBreaches) {
  const std::string usage = std::string("Usage :\r\n") + TMR_PROG_KILLTMR +
                            " [-as](NT) [-l language] [[-e][-1][-9] pid]\r\n"
                            "-? -h : Affiche l'Usage\r\n";
  const std::vector<std::vector<std::string>> cases = {
      {"-a", "-e"}, {"-a", "123"}, {}, {"-e"}, {"0"}, {"12x"}, {"-s", "-s", "1"},
      {"-l"},       {"-?"},        {"-h"}, {"1", "2"}};
  for (const auto& args : cases) {
    auto r = kill(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, usage) << (args.empty() ? "" : args[0]);
  }
  auto r = kill({"-z", "1"});  // an unknown option fails
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, usage);
}

}  // namespace
}  // namespace tmr
