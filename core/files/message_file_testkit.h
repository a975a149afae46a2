// message_file_testkit.h - a private installation tree for the
// message-file tests (a temporary folder with lan/ files written by the
// test or copied from the installation tree) and the fixture that opens
// message files through it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "core/mem/mem.h"
#include "core/files/message_file.h"
#include "core/files/seq_file.h"
#include "core/files/volume.h"
#include "tests/support/test_support.h"

namespace tmr {

class TempTree {
 public:
  TempTree() { dir_.mkdir("lan"); }

  std::string root() const { return dir_.path(); }

  // Writes lan/<lang> with the given bytes.
  void write(const std::string& lang, const std::string& bytes) const {
    std::ofstream f(root_ / "lan" / lang, std::ios::binary);
    f << bytes;
  }

  // Copies the installation tree's lan/FRA.
  void copy_fra() const {
    std::filesystem::copy_file(std::filesystem::path(TMR_INSTALL_TREE) / "lan" / "FRA",
                               root_ / "lan" / "FRA",
                               std::filesystem::copy_options::overwrite_existing);
  }

 private:
  testkit::TempDir dir_{"tmr_mess_"};
  std::filesystem::path root_ = dir_.path();
};

// Chapters joined by form-feed lines, each chapter given as its lines.
inline std::string chapters(std::initializer_list<std::initializer_list<const char*>> list) {
  std::string out;
  bool first = true;
  for (const auto& ch : list) {
    if (!first) out += "\f\n";
    first = false;
    for (const char* line : ch) {
      out += line;
      out += '\n';
    }
  }
  return out;
}

// A fresh zone state, the temporary tree as TMRDIR with its volumes read,
// and sequential files, for the tests that open message files by slot.
class MessageFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmg_test_begin();
    raz_err();
    ASSERT_EQ(Ini_malloc(4096, kZoneBackSystem), 0);
    root_env_.set(tree_.root().c_str());
    inivol(nullptr);
    tmf_resv("/dev/null");
    ASSERT_EQ(tmf_init(slots_), 0);
    mess_test_reset();
  }
  void TearDown() override {
    mess_test_reset();
    tmf_init(0);
    tmg_test_end();
    root_env_.restore();
    inivol(nullptr);
    raz_err();
  }
  TempTree tree_;
  int slots_ = 7;
  testkit::EnvGuard root_env_{"TMRDIR"};
};

}  // namespace tmr
