// tool_run_testkit.h - the tools' tests: a private installation in a
// temporary folder and a tool run as a process.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "core/sys/sys.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace tmr::testing {

// What a tool's run left: its exit status (-1000 when it could not be
// started or did not end in time), its standard output and error.
using ToolResult = testkit::RunResult;

// A copy of the installation tree in a temporary folder, with application
// folders made on demand; removed at the end.
class ToolInstall {
 public:
  ToolInstall() : root_(dir_.path()) {
    std::error_code ec;
    std::filesystem::copy(TMR_INSTALL_TREE, root_, std::filesystem::copy_options::recursive, ec);
  }
  ToolInstall(const ToolInstall&) = delete;
  ToolInstall& operator=(const ToolInstall&) = delete;

  const std::string& root() const { return root_; }

  // Makes application folder `name` (with its sessions file ".users").
  std::string app(const std::string& name) {
    std::string dir = root_ + "/" + name;
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/.users").flush();
    return dir;
  }

  // Runs `prog` with `args`, TMRDIR set to the installation (unless an
  // extra entry is "TMRDIR" alone: then it is unset) and the extra
  // environment entries, `input` on its standard input.
  ToolResult run(const char* prog, const std::vector<std::string>& args,
                 const std::string& input = "", const std::vector<std::string>& env_extra = {},
                 int wait_ms = 20000) const {
    std::vector<std::string> words = {prog};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<std::string> env;
    if (std::find(env_extra.begin(), env_extra.end(), "TMRDIR") == env_extra.end()) env.push_back("TMRDIR=" + root_);
    env.insert(env.end(), env_extra.begin(), env_extra.end());
    return testkit::run(words, env, 1, input, wait_ms);
  }

 private:
  testkit::TempDir dir_{"tmrtool"};
  std::string root_;
};

}  // namespace tmr::testing
