// section_test.cpp - sections of a compiled file and loading a whole unit
// with ld_ctx, from files written by a small writer following the layout.
#include "core/units/section.h"

#include <string>

#include <gtest/gtest.h>

#include "core/units/unit_file_testkit.h"

namespace tmr {
namespace {

using SectionTest = UnitFileTest;

TEST_F(SectionTest, SectionWithCountZeroHasNoBody) {
  // Length field 5, count 0, then a real section of 3 bytes.
  int slot = open("s", section("", 0).replace(0, 2, be16(5)) + section("abc", 3));
  ASSERT_GT(slot, 0);
  uint8_t* buf = nullptr;
  int length = -1;
  EXPECT_EQ(rd_sec(slot, &buf, &length, zone_), 0);
  EXPECT_EQ(length, 5);
  EXPECT_EQ(buf, nullptr);
  EXPECT_EQ(rd_sec(slot, &buf, &length, zone_), 3);
  EXPECT_EQ(length, 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 3), "abc");
}

TEST_F(SectionTest, ShortSectionFreesTheZone) {
  int slot = open("s", be16(10) + be16(2) + "abc");
  ASSERT_GT(slot, 0);
  std::string path = tmf_name(slot);
  uint8_t* buf = nullptr;
  int length = 0;
  EXPECT_EQ(rd_sec(slot, &buf, &length, zone_), -E_FORMAT);
  EXPECT_EQ(err_name(), path);
  raz_err();
  EXPECT_EQ(tmg_index(zone_), 0);
  EXPECT_EQ(tmf_valid(slot), 0);  // the zone's file went with it
}

TEST_F(SectionTest, LoadGivesBackTheUnitAsWritten) {
  fill_sample(&u_);
  FileRef ref = put("prog", unit_file(&u_, 't', 11));
  CodeUnit* u = new_unit();
  ZoneHandle z = u->zone;
  ASSERT_EQ(ld_ctx(u, ref, 11, 't'), 0);
  EXPECT_EQ(u->type, 't');
  EXPECT_EQ(u->entry, 1);
  EXPECT_STREQ(u->name, ref.full);
  for (int id = 0; id < kPoolCount; ++id)
    if (id != kPoolEst) expect_same_pool(&u_, u, id);
  EXPECT_EQ(u->est.count, 0);        // not stored in compiled files
  EXPECT_EQ(gtist(u, 0)->line, 1);  // one header line
  EXPECT_EQ(gtcid(u, 1)->desc, nullptr);
  for (int s = 1; s <= 4; ++s) EXPECT_EQ(tmf_valid(s), 0);  // file closed
  EXPECT_GT(tmg_index(z), 0);
}

TEST_F(SectionTest, APoolTooLargeForMemoryFailsTheLoadWithoutTouchingTheUnit) {
  // A header, its trailer, then an exp section whose count (17920) asks for
  // more than the session's memory: the allocation frees the unit's zone,
  // the unit with it, and the loader must not read the unit afterwards.
  const unsigned char bytes[] = {0x23, 0x3c, 0x54, 0x6d, 0x72, 0x74, 0x4c, 0x3e, 0x0a, 0x00, 0x00,
                                 0x00, 0x00, 0x46, 0x00, 0x00, 0x01, 0x00, 0x00, 0x46, 0x00};
  FileRef ref = put("huge", std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
  ASSERT_EQ(Ini_malloc(128, kZoneBackSystem), 0);  // the runtime's own limit
  CodeUnit* u = new_unit();
  ZoneHandle z = u->zone;
  EXPECT_EQ(ld_ctx(u, ref, 11, 't'), -E_NOMEM);
  EXPECT_EQ(tmg_index(z), 0);
  EXPECT_EQ(err_last(), E_NOMEM);  // the load's own error, named by the file
  EXPECT_STREQ(err_name(), ref.full);
  for (int s = 1; s <= 4; ++s) EXPECT_EQ(tmf_valid(s), 0);
  raz_err();
}

TEST_F(SectionTest, ExpressionPoolsAloneBelowFormatEight) {
  fill_sample(&u_);
  FileRef ref = put("expr", unit_file(&u_, 'f', 7));
  CodeUnit* u = new_unit();
  ASSERT_EQ(ld_ctx(u, ref, 7, 'f'), 0);
  expect_same_pool(&u_, u, kPoolExp);
  expect_same_pool(&u_, u, kPoolCid);
  EXPECT_EQ(u->ins.count, 0);
  EXPECT_EQ(u->ist.buf, nullptr);
}

TEST_F(SectionTest, EmptyPositionSectionStillGetsItsSlotZero) {
  u_.type = 't';
  std::string file = unit_file(&u_, 't', 11);
  file.replace(file.size() - 8, 8, section("", 0));  // ist: no slot at all
  FileRef ref = put("empty", file);
  CodeUnit* u = new_unit();
  ASSERT_EQ(ld_ctx(u, ref, 11, 't'), 0);
  ASSERT_NE(u->ist.buf, nullptr);
  EXPECT_EQ(u->ist.count, 0);
  EXPECT_EQ(gtist(u, 0)->line, 1);
}

TEST_F(SectionTest, OldFilesStoreStringsOneBytePerCharacter) {
  ASSERT_EQ(stfstu(&u_, u"AB"), 1);
  std::string file = unit_file(&u_, 't', 11);
  file[6] = 'K';
  // Replace the stu section (4th) by its one-byte form: slot 0, A, B, 0.
  std::string wide = pool_section(&u_, kPoolStu);
  file.replace(file.find(wide), wide.size(), section(std::string("\0AB\0", 4), 4));
  FileRef ref = put("old", file);
  CodeUnit* u = new_unit();
  ASSERT_EQ(ld_ctx(u, ref, 11, 't'), 0);
  EXPECT_EQ(stfstu(u, u"AB"), 1);
  EXPECT_EQ(u->stu.count, 3);
}

TEST_F(SectionTest, DamagedFilesAreFormatErrorsAndFreeTheZone) {
  fill_sample(&u_);
  const std::string good = unit_file(&u_, 't', 11);
  const std::string head = good.substr(0, good.find('\n') + 1 + 8);
  const std::string body = good.substr(head.size());
  std::string bad_ref = good;
  // The first instruction's next (bytes 2-3 of its record) beyond the pool.
  std::string ins = pool_section(&u_, kPoolIns);
  std::string spoilt = ins;
  spoilt[4 + 5 + 3] = 9;  // head, slot 0, then byte 3 of record 1
  bad_ref.replace(bad_ref.find(ins), ins.size(), spoilt);
  std::string short_int = good;
  std::string ints = pool_section(&u_, kPoolInt);
  short_int.replace(short_int.find(ints), ints.size(),
                    section(ints.substr(4, 8), 3));  // 3 elements in 8 bytes
  struct Case {
    const char* what;
    std::string bytes;
    int min_format;
  };
  const Case cases[] = {
      {"wrong type", unit_file(&u_, 'v', 11), 11},
      {"older format", unit_file(&u_, 't', 10), 11},
      {"no header", "x" + body, 11},
      {"cut in a section", good.substr(0, good.size() - 3), 11},
      {"missing sections", head + pool_section(&u_, kPoolExp), 11},
      {"count beyond the length", short_int, 11},
      {"reference beyond its pool", bad_ref, 11},
  };
  for (const Case& c : cases) {
    FileRef ref = put("bad", c.bytes);
    CodeUnit* u = new_unit();
    ZoneHandle z = u->zone;
    EXPECT_EQ(ld_ctx(u, ref, c.min_format, 't'), -E_FORMAT) << c.what;
    EXPECT_EQ(err_last(), E_FORMAT) << c.what;
    EXPECT_EQ(tmg_index(z), 0) << c.what;
    for (int s = 1; s <= 4; ++s) EXPECT_EQ(tmf_valid(s), 0) << c.what;
    raz_err();
  }
}

TEST_F(SectionTest, MissingFileIsNotFound) {
  FileRef ref;
  ASSERT_GE(fn_build(ref, "", (dir_ + "/none$tmr").c_str(), "", "", "", nullptr), 0);
  CodeUnit* u = new_unit();
  ZoneHandle z = u->zone;
  EXPECT_EQ(ld_ctx(u, ref, 11, 't'), -E_NOTFOUND);
  raz_err();
  EXPECT_EQ(tmg_index(z), 0);
}

}  // namespace
}  // namespace tmr
