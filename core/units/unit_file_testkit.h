// unit_file_testkit.h - the fixture of the compiled-file tests: unit
// tests (code_unit_testkit.h) plus a private folder, four sequential
// slots, and a small writer of compiled files following their layout.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "core/units/code_unit_testkit.h"
#include "core/files/files.h"
#include "core/units/section.h"
#include "core/units/unit_pool.h"
#include "tests/support/test_support.h"

namespace tmr {

class UnitFileTest : public UnitTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.ok());
    tmf_resv("/dev/null");
    UnitTest::SetUp();
    ASSERT_EQ(tmf_init(4), 0);
  }
  void TearDown() override {
    EXPECT_EQ(tmf_init(0), 0);
    UnitTest::TearDown();
  }

  // Writes `bytes` as file `name` of the private folder; returns its ref.
  FileRef put(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ + "/" + name + ".tmr", std::ios::binary) << bytes;
    FileRef ref;
    EXPECT_GE(fn_build(ref, "", (dir_ + "/" + name + "$tmr").c_str(), "", "",
                       "", nullptr),
              0);
    return ref;
  }

  // Opens file `name` for reading in the fixture's zone.
  int open(const std::string& name, const std::string& bytes) {
    return tmf_open(zone_, put(name, bytes), "r");
  }

  static std::string be16(int v) { return testkit::be16(v); }

  // A section: length, count, body.
  static std::string section(const std::string& body, int count) {
    return be16(static_cast<int>(body.size())) + be16(count) + body;
  }

  // The stored form of pool `id` of `u` as a section.
  static std::string pool_section(const CodeUnit* u, int id) {
    uint8_t out[4096];
    int n = pool_writer(id)(out, sizeof out, u);
    EXPECT_GT(n, 0);
    const Container* c = unit_pool(const_cast<CodeUnit*>(u), id);
    return section(std::string(reinterpret_cast<char*>(out), n), c->count + 1);
  }

  // A compiled file of `u`: header line and trailer, then the sections
  // exp..cid and, from format 8 on, ins, lab, ist.
  static std::string unit_file(const CodeUnit* u, char type, int format) {
    std::string s = "#<Tmr";
    s.append(1, type).append("L>@(#)1.0.0.0 Sample\n");
    s += std::string(4, '\0') + be16(format) + be16(u->entry);
    for (int id = kPoolExp; id <= kPoolCid; ++id) s += pool_section(u, id);
    if (format >= 8)
      for (int id = kPoolIns; id <= kPoolIst; ++id) s += pool_section(u, id);
    return s;
  }

  testkit::TempDir tmp_{"tmrunit"};
  std::string dir_ = tmp_.path();
};

}  // namespace tmr
