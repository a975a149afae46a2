// sql_proc_test.cpp - the process cache of the SQL servers: kept
// processes, the 26th loaded unkept, the label check, fsrclp.
#include <gtest/gtest.h>

#include <string>

#include "core/mem/mem.h"
#include "core/units/units.h"
#include "servers/sql/sql_internal.h"

namespace tmr {
namespace {

int g_reads = 0;

// Every process has one instruction and the label SUB.
int fake_reader(const char* name, CodeUnit* u) {
  if (std::string(name) == "MISSING") return seterr(E_NOTINARCHIVE, name);
  ++g_reads;
  InstrRec ins{};
  if (int r = gc_add(&u->ins, &ins, 1); r < 0) return r;
  int ide = stfide(u, "SUB");
  if (ide < 0) return ide;
  LabelRec lab{static_cast<uint16_t>(ide), 1};
  int r = gc_add(&u->lab, &lab, 1);
  return r < 0 ? r : 0;
}

class SqlProc : public ::testing::Test {
 protected:
  void SetUp() override {
    tmg_test_begin();
    ASSERT_EQ(Ini_malloc(64 * 1024, kZoneBackSystem), 0);
    raz_err();
    sql_proc_reset();
    sql_proc_set_reader(fake_reader);
    g_reads = 0;
  }
  void TearDown() override {
    sql_proc_set_reader(nullptr);
    sql_proc_reset();
    tmg_test_end();
  }
};

TEST_F(SqlProc, TheTwentySixthProcessLoadsUnkept) {
  for (int i = 0; i < kSqlProcKept + 1; ++i) {
    std::string name = "P" + std::to_string(i);
    ASSERT_GE(sql_proc_get(name.c_str(), "SUB"), 0) << name;
  }
  EXPECT_EQ(sql_proc_kept(), kSqlProcKept);
  EXPECT_EQ(g_reads, kSqlProcKept + 1);
  // A process met again is not read again.
  ASSERT_GE(sql_proc_get("P3", "SUB"), 0);
  EXPECT_EQ(g_reads, kSqlProcKept + 1);
  // The clean-up frees the one that is not kept: it is read again.
  ASSERT_EQ(fsrclp(0), 0);
  ASSERT_GE(sql_proc_get("P25", "SUB"), 0);
  EXPECT_EQ(g_reads, kSqlProcKept + 2);
  EXPECT_EQ(sql_proc_kept(), kSqlProcKept);
}

TEST_F(SqlProc, AMissingSubprogramOrProcessIsAnError) {
  EXPECT_EQ(sql_proc_get("Q1", "NOSUCH"), -E_NOLABEL);
  EXPECT_STREQ(err_name(), "NOSUCH");
  raz_err();
  EXPECT_EQ(sql_proc_get("MISSING", "SUB"), -E_NOTINARCHIVE);
  raz_err();
  std::string long_name(300, 'x');
  EXPECT_EQ(sql_proc_get(long_name.c_str(), "SUB"), -E_BOUNDS);
}

}  // namespace
}  // namespace tmr
