// loc_table_testkit.h - a private installation tree with the session
// folder APP and its FIL directory, for the local-table tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "core/files/files.h"
#include "core/mem/mem.h"
#include "tests/support/test_support.h"

namespace tmr {

// Each test runs in its own temporary tree, with TMRDIR pointing at it, the folder APP and its FIL
// directory, and a fresh memory zone.
class LocTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    ASSERT_TRUE(tmp_.ok());
    inivol(nullptr);
    // Every folder slot is cleared before slot 0 is set to APP, so no slot set by an earlier test
    // is left behind.
    for (int i = 0; i < kFolderCount; ++i) fld_set(i, "", "");
    fs::create_directories(root_ + "/APP/FIL");
    fld_set(0, "APP", "");
    zone_ = tmg_new(nullptr, nullptr);
    raz_err();
  }
  void TearDown() override {
    tmg_free(zone_);
  }

  std::string file(const std::string& rel) const { return root_ + "/APP/FIL/" + rel; }
  std::string read(const std::string& rel) const {
    std::ifstream in(file(rel), std::ios::binary);
    // The whole file as raw bytes; a missing file reads as "".
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void write(const std::string& rel, const std::string& bytes) const {
    // Replaces the whole file, so a test can plant hand-made records.
    std::ofstream(file(rel), std::ios::binary) << bytes;
  }

  // Keep this order: root_ is built from tmp_, and dir_env_ from root_.
  testkit::TempDir tmp_{"tmrloct"};
  std::string root_ = tmp_.path();
  testkit::EnvGuard dir_env_{"TMRDIR", root_};
  ZoneHandle zone_ = 0;
};

// Bytes from a list of values 0..255.
inline std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s += static_cast<char>(c);
  return s;
}

}  // namespace tmr
