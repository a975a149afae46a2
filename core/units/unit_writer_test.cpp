// unit_writer_test.cpp - compiled-unit files: bytes as written, units read
// back with the runtime's loader, and failures that leave the previous file
// as it was.
#include "core/units/unit_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/mem/mem.h"
#include "core/units/section.h"
#include "core/files/files.h"
#include "core/units/unit_file_testkit.h"
#include "core/units/unit_header.h"

namespace tmr {
namespace {

namespace fs = std::filesystem;

class UnitWriterTest : public UnitFileTest {
 protected:
  void TearDown() override {
    wr_unit_fault(0, 0);
    UnitFileTest::TearDown();
  }

  FileRef ref_of(const std::string& name) {
    FileRef ref;
    EXPECT_GE(fn_build(ref, "", (dir_ + "/" + name + "$tmr").c_str(), "", "", "", nullptr), 0);
    return ref;
  }

  std::string read(const std::string& name) {
    std::ifstream in(dir_ + "/" + name + ".tmr", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Names of the files of the private folder.
  std::string listing() {
    std::string s;
    for (const auto& e : fs::directory_iterator(dir_)) s += e.path().filename().string() + " ";
    return s;
  }

  // A unit whose instruction section packs to more than 65535 bytes.
  void fill_long(CodeUnit* u) {
    InstrRec x{0x1234, 0x5678, 1, 0x9abc, 0xdef0, 0x1357};
    for (int i = 0; i < 6000; ++i) ASSERT_GT(gc_add(&u->ins, &x, 1), 0);
  }

  static std::string bytes(std::initializer_list<int> b) {
    std::string s;
    for (int c : b) s += static_cast<char>(c);
    return s;
  }
};

// One node whose type word is 306 (5 + 2 bytes, flags 3), one instruction,
// two positions for one instruction (the second is not written), no node
// position (written as zeros).
TEST_F(UnitWriterTest, SmallUnitBytes) {
  ASSERT_EQ(newep(&u_, 0, 0, 0, 0, 306, 0), 1);
  InstrRec x{255, 0, 0, 1, 0, 0};
  ASSERT_EQ(gc_add(&u_.ins, &x, 1), 1);
  SrcPos p[2] = {{3, 4}, {9, 9}};
  ASSERT_EQ(gc_add(&u_.ist, p, 2), 1);
  u_.entry = 1;
  ASSERT_EQ(wr_unit(ref_of("small"), &u_, 't', 'L', "Title", "ab"), 0);
  std::string want = "#<TmrtL>@(#)%I% Title\n" + bytes({'a', 'b', 0, 0, 0, 11, 0, 1});
  want += bytes({0, 12, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 1, 50});  // exp
  want += bytes({0, 4, 0, 1, 0, 0, 0, 0});                            // int
  want += bytes({0, 17, 0, 1}) + std::string(17, '\0');               // dcb
  want += bytes({0, 2, 0, 1, 0, 0});                                  // stu
  want += bytes({0, 1, 0, 1, 0});                                     // ide
  want += bytes({0, 4, 0, 1, 0, 0, 0, 0});                            // cla
  want += bytes({0, 4, 0, 1, 0, 0, 0, 0});                            // cid
  want += bytes({0, 11, 0, 2, 0, 0, 0, 0, 0, 0, 255, 0, 0, 8, 1});    // ins
  want += bytes({0, 4, 0, 1, 0, 0, 0, 0});                            // lab
  want += bytes({0, 8, 0, 2, 0, 0, 0, 0, 0, 3, 0, 4});                // ist
  want += bytes({0, 8, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0});                // est
  EXPECT_EQ(read("small"), want);
  EXPECT_EQ(listing(), "small.tmr ");
}

TEST_F(UnitWriterTest, UnitReadBackEqualsTheOriginal) {
  fill_sample(&u_);
  u_.entry = 2;
  ASSERT_EQ(wr_unit(ref_of("sample"), &u_, 't', 'L', "A sample unit", "xyzw+"), 0);
  CodeUnit* back = new_unit();
  ASSERT_EQ(ld_ctx(back, ref_of("sample"), 11, 't'), 0);
  EXPECT_EQ(back->entry, 2);
  EXPECT_EQ(back->type, 't');
  for (int id = kPoolExp; id <= kPoolIst; ++id) expect_same_pool(&u_, back, id);
  EXPECT_EQ(gtist(back, 0)->line, 1);  // the loader's count of header lines
  tmg_free(back->zone);
}

// Versions and the trailer as the header reader sees them.
TEST_F(UnitWriterTest, HeaderLines) {
  struct Case {
    int16_t version[4];
    char type;
    const char* line;
    bool trailer;
  } cases[] = {
      {{1, 2, 0, 3}, 't', "#<TmrtL>@(#)1.2.0.3 Title\n", true},
      {{-1, 0, 0, 0}, 't', "#<TmrtL>@(#)%I% Title\n", true},
      {{1, 2, 0, 3}, 'T', "#<TmrTL>@(#)1.2.0.3 Title\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    UnitHeader h{};
    std::memcpy(h.version, c.version, sizeof h.version);
    h.format = 11;
    h.entry = 0x0102;
    h.type = c.type;
    h.subtype = 'L';
    std::strcpy(h.text, "xy");
    std::strcpy(h.title, "Title");
    int slot = tmf_open(zone_, ref_of("hdr"), "w");
    ASSERT_GT(slot, 0);
    ASSERT_EQ(wr_hdr(slot, &h), 0);
    ASSERT_EQ(tmf_close(slot), 0);
    std::string want = c.line;
    if (c.trailer) want += bytes({'x', 'y', 0, 0, 0, 11, 1, 2});
    EXPECT_EQ(read("hdr"), want);

    slot = tmf_open(zone_, ref_of("hdr"), "r");
    ASSERT_GT(slot, 0);
    UnitHeader back;
    EXPECT_EQ(rd_hdr(slot, &back), 1);
    EXPECT_EQ(back.version[0], c.version[0]);
    EXPECT_EQ(back.version[3], c.version[0] < 0 ? 0 : 3);
    EXPECT_EQ(back.type, c.type);
    EXPECT_STREQ(back.title, "Title");
    EXPECT_EQ(back.format, c.trailer ? 11 : 1);
    EXPECT_EQ(back.entry, c.trailer ? 0x0102 : 0);
    EXPECT_STREQ(back.text, c.trailer ? "xy" : "");
    EXPECT_EQ(tmf_close(slot), 0);
  }
}

TEST_F(UnitWriterTest, LongTitleAndTextAreCut) {
  std::string title(300, 'T');
  title[100] = '\n';
  ASSERT_EQ(wr_unit(ref_of("cut"), &u_, 't', 'L', title.c_str(), "abcdef"), 0);
  std::string got = read("cut");
  EXPECT_EQ(got.substr(0, got.find('\n') + 5),
            "#<TmrtL>@(#)%I% " + std::string(100, 'T') + "\nabcd");
}

TEST_F(UnitWriterTest, WriteSectionRefusesWhatDoesNotFit) {
  int slot = tmf_open(zone_, ref_of("sec"), "w");
  ASSERT_GT(slot, 0);
  uint8_t body[2] = {7, 8};
  EXPECT_EQ(write_section(slot, body, 65536, 1), -E_NOMEM);
  expect_error(E_NOMEM, "write_section");
  EXPECT_EQ(write_section(slot, body, 2, 65536), -E_NOMEM);
  expect_error(E_NOMEM, "write_section");
  EXPECT_EQ(write_section(slot, body, 2, 0), 0);  // head only
  EXPECT_EQ(write_section(slot, body, 2, 3), 3);
  ASSERT_EQ(tmf_close(slot), 0);
  EXPECT_EQ(read("sec"), bytes({0, 2, 0, 0, 0, 2, 0, 3, 7, 8}));
}

// Every failure while the unit is written leaves the previous file as it
// was and no temporary file behind.
TEST_F(UnitWriterTest, FailedWritesLeaveThePreviousFile) {
  ASSERT_EQ(wr_unit(ref_of("p"), &u_, 't', 'L', "old", ""), 0);
  std::string old = read("p");
  fill_sample(&u_);
  int writes = 0;
  for (;; ++writes) {
    SCOPED_TRACE(writes);
    wr_unit_fault(writes, E_NOSPACE);
    int rc = wr_unit(ref_of("p"), &u_, 't', 'L', "new", "");
    if (rc == 0) break;
    EXPECT_EQ(rc, -E_NOSPACE);
    EXPECT_EQ(read("p"), old);
    EXPECT_EQ(listing(), "p.tmr ");
    raz_err();
    ASSERT_LT(writes, 40);
  }
  EXPECT_GE(writes, 12);  // the header and at least one write per section
  wr_unit_fault(0, 0);
  CodeUnit* back = new_unit();
  ASSERT_EQ(ld_ctx(back, ref_of("p"), 11, 't'), 0);
  expect_same_pool(&u_, back, kPoolIns);
  tmg_free(back->zone);
}

TEST_F(UnitWriterTest, SectionTooLongLeavesThePreviousFile) {
  ASSERT_EQ(wr_unit(ref_of("q"), &u_, 't', 'L', "old", ""), 0);
  std::string old = read("q");
  fill_long(&u_);
  EXPECT_EQ(wr_unit(ref_of("q"), &u_, 't', 'L', "new", ""), -E_NOMEM);
  expect_error(E_NOMEM, "write_section");
  EXPECT_EQ(read("q"), old);
  EXPECT_EQ(listing(), "q.tmr ");
}

TEST_F(UnitWriterTest, FailedOpenAndRenameKeepTheContext) {
  FileRef missing;
  ASSERT_GE(fn_build(missing, "", (dir_ + "/none/x$tmr").c_str(), "", "", "", nullptr), 0);
  EXPECT_LT(wr_unit(missing, &u_, 't', 'L', "", ""), 0);
  EXPECT_NE(tmg_index(u_.zone), 0);  // the compile context's zone lives
  raz_err();

  fs::create_directory(dir_ + "/d.tmr");  // a target that cannot be replaced
  EXPECT_LT(wr_unit(ref_of("d"), &u_, 't', 'L', "", ""), 0);
  EXPECT_EQ(listing(), "d.tmr ");
  EXPECT_NE(tmg_index(u_.zone), 0);
}

}  // namespace
}  // namespace tmr
