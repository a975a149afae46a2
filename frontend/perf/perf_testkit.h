// perf_testkit.h - a private name space of shared objects per test,
// removed afterwards, and a stand-in for another process's open.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/sys/sys.h"
#include "frontend/perf/perf_memory.h"

namespace tmr::testing {

class PerfNamespace {
 public:
  PerfNamespace() {
    static int n = 0;
    ns_ = "tmrt" + std::to_string(sys_pid()) + "_" + std::to_string(++n) + "_";
    sys_setenv("TMRSHMNS", ns_.c_str());
  }
  ~PerfNamespace() {
    shdetach();
    shclose_ses();
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/dev/shm", ec))
      if (e.path().filename().string().rfind(ns_, 0) == 0) std::filesystem::remove(e.path(), ec);
    sys_setenv("TMRSHMNS", nullptr);
  }
  const std::string& ns() const { return ns_; }
  std::string path(const std::string& name) const { return "/dev/shm/" + ns_ + name; }

 private:
  std::string ns_;
};

// An open of a block of its own: its byte locks behave as another
// process's (open-file-description locks), and closing it is that
// process's death.
struct OtherOpen {
  explicit OtherOpen(const char* name, int size) { fd = sys_shm_open(name, size, 1, 1, 0, nullptr); }
  ~OtherOpen() { close(); }
  void close() {
    if (fd >= 0) sys_close_fd(fd);
    fd = -1;
  }
  static void sys_close_fd(int f) { sys_close(f); }
  int fd = -1;
};

}  // namespace tmr::testing
