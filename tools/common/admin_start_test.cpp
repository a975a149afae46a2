// admin_start_test.cpp - the tools started without an installation root.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tools/common/tool_run_testkit.h"

namespace tmr {
namespace {

using testing::ToolInstall;

// Without TMRDIR a tool finds neither its application nor its message
// file: its failure says that TMRDIR is not set, and it fails.
TEST(AdminStart, EachToolNamesAnUnsetRoot) {
  ToolInstall inst;
  inst.app("APP");
  struct Case {
    const char* prog;
    std::vector<std::string> args;
  } const cases[] = {
      {TMR_PROG_TMRORA, {"-b", "base", "-u", "u", "-p", "p", "APP"}},
      {TMR_PROG_TMRODBC, {"-d", "source", "-u", "u", "-p", "p", "APP"}},
      {TMR_PROG_KILLTMR, {"-e", "1"}},
      {TMR_PROG_PSTMR, {}},
      {TMR_PROG_LSTMR, {"-a", "APP", "TRT"}},
  };
  for (const Case& c : cases) {
    testing::ToolResult r = inst.run(c.prog, c.args, "", {"TMRDIR"});
    EXPECT_NE(r.status, 0) << c.prog << r.out << r.err;
    EXPECT_NE(r.err.find("(TMRDIR non defini)"), std::string::npos) << c.prog << "\n" << r.err;
  }
}

// pstmr copied into the bin folder of an installation finds that
// installation without TMRDIR: the folder above its own.
TEST(AdminStart, PstmrInAnInstallationsBinNeedsNoRoot) {
  ToolInstall inst;
  std::filesystem::create_directories(inst.root() + "/bin");
  const std::string prog = inst.root() + "/bin/pstmr";
  std::filesystem::copy_file(TMR_PROG_PSTMR, prog);
  testing::ToolResult r = inst.run(prog.c_str(), {}, "", {"TMRDIR"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("\n0 "), std::string::npos) << r.out;
}

}  // namespace
}  // namespace tmr
