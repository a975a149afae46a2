// tool_run_test_support.h - the tools' tests: a private installation in a
// temporary folder and a tool run as a process.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "core/sys/sys.h"

namespace tmr::testing {

struct ToolResult {
  int status = -1000;
  std::string out;
  std::string err;
};

// A copy of the installation tree in a temporary folder, with application
// folders made on demand; removed at the end.
class ToolInstall {
 public:
  ToolInstall() {
    char templ[] = "/tmp/tmrtoolXXXXXX";
    char* p = mkdtemp(templ);
    root_ = p != nullptr ? p : "";
    std::error_code ec;
    std::filesystem::copy(TMR_INSTALL_TREE, root_, std::filesystem::copy_options::recursive, ec);
  }
  ~ToolInstall() {
    std::error_code ec;
    if (!root_.empty()) std::filesystem::remove_all(root_, ec);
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

  // Runs `prog` with `args`, TMRDIR set to the installation and the extra
  // environment entries, `input` on its standard input.
  ToolResult run(const char* prog, const std::vector<std::string>& args,
                 const std::string& input = "", const std::vector<std::string>& env_extra = {},
                 int wait_ms = 20000) const {
    std::vector<std::string> words = {prog};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_words = {"TMRDIR=" + root_};
    env_words.insert(env_words.end(), env_extra.begin(), env_extra.end());
    std::vector<const char*> env;
    for (auto& e : env_words) env.push_back(e.c_str());
    env.push_back(nullptr);
    ToolResult r;
    SysChild child;
    if (sys_spawn_io(prog, argv.data(), env.data(), 1, &child) != 0) return r;
    if (!input.empty()) sys_fd_write(child.in_fd, input.data(), static_cast<int>(input.size()));
    sys_close_fd(&child.in_fd);
    drain(child.out_fd, &r.out, wait_ms);
    drain(child.err_fd, &r.err, wait_ms);
    if (sys_wait(child.pid, wait_ms, &r.status) != 1) {
      sys_kill(child.pid, 9);
      sys_wait(child.pid, -1, &r.status);
      r.status = -1001;
    }
    sys_child_close(&child);
    return r;
  }

 private:
  static void sys_close_fd(int* fd) {
    SysChild c;
    c.in_fd = *fd;
    sys_child_close(&c);
    *fd = -1;
  }
  static void drain(int fd, std::string* out, int wait_ms) {
    char buf[4096];
    for (;;) {
      int got = sys_read_wait(fd, buf, sizeof buf, wait_ms);
      if (got <= 0) break;
      out->append(buf, static_cast<size_t>(got));
    }
  }

  std::string root_;
};

}  // namespace tmr::testing
