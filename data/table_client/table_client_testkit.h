// table_client_testkit.h - a session as far as the tables need it: a
// private installation with the folder APP and its FIL directory, the
// classes V and S with the table system variables, and the in-process
// table servers.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "core/files/files.h"
#include "core/mem/mem.h"
#include "core/wire/wire.h"
#include "data/table_builtins/table_builtins.h"
#include "data/table_client/table_client.h"
#include "data/table_open/table_open.h"
#include "lang/vars/vars.h"
#include "lang/vars/var_testkit.h"
#include "tests/support/test_support.h"

namespace tmr {

class ClientTest : public VarTest {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    ASSERT_TRUE(tmp_.ok());
    inivol(nullptr);
    for (int i = 0; i < kFolderCount; ++i) fld_set(i, "", "");
    fs::create_directories(root_ + "/APP/FIL");
    fld_set(0, "APP", "");
    fs::create_directories(root_ + "/lan");
    std::ofstream(root_ + "/lan/FRA") << "reserve\n";
    tmf_resv((root_ + "/lan/FRA").c_str());
    set_sysv_init(sysv_ini);
    VarTest::SetUp();
    set_sysv_init(nullptr);
    ASSERT_EQ(tmf_init(7), 0);
    ASSERT_EQ(ini_filvar(), 0);
    fsr_set_drivers(tbl_drivers);
    ASSERT_EQ(fsrint(), 0) << err_name();
    zone_ = tmg_new(nullptr, nullptr);
  }
  void TearDown() override {
    fsrfin();
    for (int c = 0; c < kChanCount; c++)
      if (chnptr(c) != nullptr) chnfree(c);
    tmg_free(zone_);
    tmf_init(0);
    VarTest::TearDown();
  }

  std::string read(const std::string& rel) const {
    std::ifstream in(root_ + "/APP/FIL/" + rel, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void write(const std::string& rel, const std::string& bytes) const {
    std::ofstream(root_ + "/APP/FIL/" + rel, std::ios::binary) << bytes;
  }

  testkit::TempDir tmp_{"tmrclnt"};
  std::string root_ = tmp_.path();
  testkit::EnvGuard dir_env_{"TMRDIR", root_};
  ZoneHandle zone_ = 0;
};

}  // namespace tmr
