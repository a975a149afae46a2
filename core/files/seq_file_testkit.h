// seq_file_testkit.h - the fixture of the sequential-file tests: a
// private installation tree (TMRDIR) with a reserve file, a sandboxed zone
// state, and 7 slots.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "core/mem/mem.h"
#include "core/files/file_name.h"
#include "core/files/seq_file.h"
#include "core/files/volume.h"
#include "tests/support/test_support.h"

namespace tmr {

class SeqFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    ASSERT_TRUE(tmp_.ok());
    inivol(nullptr);
    for (int i = 0; i < kFolderCount; ++i) fld_set(i, "", "");
    write("lan/FRA", "reserve\n");
    fs::create_directories(root_ + "/APP");
    tmf_resv((root_ + "/lan/FRA").c_str());
    tmg_test_begin();
    ASSERT_EQ(Ini_malloc(128, kZoneBackSystem), 0);
    raz_err();
    ASSERT_EQ(tmf_init(7), 0);
    fds_ = fd_count();
  }
  void TearDown() override {
    EXPECT_EQ(tmf_init(0), 0);
    tmg_test_end();
  }

  // Descriptors open in this process.
  static int fd_count() {
    std::error_code ec;
    auto it = std::filesystem::directory_iterator("/proc/self/fd", ec);
    return static_cast<int>(std::distance(it, std::filesystem::directory_iterator()));
  }

  void write(const std::string& rel, const std::string& text) {
    std::filesystem::path p = std::filesystem::path(root_) / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
  std::string read(const std::string& rel) {
    std::ifstream in(std::filesystem::path(root_) / rel, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // The ref of file `name` of folder APP (root/APP/name).
  static FileRef ref_of(const char* name) {
    FileRef ref;
    EXPECT_GE(fn_build(ref, "", name, "", "APP", "", nullptr), 0);
    return ref;
  }

  // Opens APP/name in `zone`.
  static int open_in(ZoneHandle zone, const char* name, const char* mode) {
    return tmf_open(zone, ref_of(name), mode);
  }

  testkit::TempDir tmp_{"tmrseq"};
  std::string root_ = tmp_.path();
  testkit::EnvGuard dir_env_{"TMRDIR", root_};
  int fds_ = 0;  // descriptors open after the set-up
};

}  // namespace tmr
