// sql_proc_test.cpp - the process cache of the SQL servers: kept
// processes, the 26th loaded unkept, the label check, fsrclp; formulas
// that call a subprogram of a compiled process read from the
// application's TRT folder and run by the runtime's engine.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/files/files.h"
#include "core/mem/mem.h"
#include "core/units/units.h"
#include "lang/calls/label_call_testkit.h"
#include "servers/sql/sql_internal.h"
#include "servers/sql/sql_table_testkit.h"
#include "tests/support/test_support.h"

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

// The compiled-file writer of the process-cache tests.
struct Files : ProcessCacheTest {
  using ProcessCacheTest::free_unit;
  using ProcessCacheTest::unit_file;
};

// ITEMS rows by QTY 10, 20, 20, 30, 20, 40, and the process CALC in
// APP/TRT: DOUBLE(X) gives X * 2.
class SqlProcCall : public sqltest::SqlFixture {
 protected:
  void SetUp() override {
    SqlFixture::SetUp();
    std::filesystem::create_directories(root_ + "/APP/TRT");
    inivol(nullptr);
    for (int i = 0; i < kFolderCount; ++i) fld_set(i, "", "");
    fld_set(0, "APP", "");
    tmf_resv("/dev/null");
    ASSERT_EQ(tmf_init(4), 0);
    set_prg_loader(kLoaderFiles);
    sql_proc_reset();
    put_calc();
    rows({sqltest::image(1, 10, "AA"), sqltest::image(2, 20, "BB"), sqltest::image(3, 20, "CC"),
          sqltest::image(4, 30, "DD"), sqltest::image(5, 20, "BB"), sqltest::image(6, 40, "EE")});
    raz_err();
  }
  void TearDown() override {
    SqlFixture::TearDown();
    sql_proc_reset();
    for (int c = 1; c <= kClassCount; ++c) del_class(c);
    tmf_init(0);
    set_prg_loader(kLoaderArchive);
    for (int i = 0; i < kFolderCount; ++i) fld_set(i, "", "");
  }

  void put_calc() {
    ProcBuilder b;
    b.end();
    int fp = b.ins(kStFunprog, 0, 0, 0, b.ident("X"), 0);
    int decl = b.ins(ST_INTEGER, VT_INT, 0, 0, kParValue, b.var("X"));
    int body = b.ins(ST_END, 0, 0, newep(b.unit(), ND_MUL, 0, b.var("X"), b.cint(2), 0, 0), 0, 0);
    gtins(b.unit(), fp)->op3 = static_cast<uint16_t>(decl);
    b.set_next(fp, body);
    b.label("DOUBLE", fp);
    std::ofstream(root_ + "/APP/TRT/CALC.tmr", std::ios::binary) << Files::unit_file(b.unit());
    Files::free_unit(b.unit());
  }

  // label(QTY) of process `proc` compared with `want` under `mode`.
  int call(sqltest::Unit& u, int mode, int32_t want, const char* label, const char* proc = "CALC") {
    int lab = u.txt(label);
    int name = u.txt(proc);
    int arg = u.fld(h_, 4);
    gtep(&u.u, lab)->next = static_cast<uint16_t>(name);
    gtep(&u.u, name)->next = static_cast<uint16_t>(arg);
    return newep(&u.u, ND_PROCCALL, mode, u.num(want), lab, h_, 0);
  }

  // The answer of a count of the rows that pass the formulas.
  sqltest::Bytes count() {
    TabBody b;
    tab_long(&b, 2, TT_COUNTIF, 0);
    send(h_, b);
    return answer();
  }

  testkit::TempDir tmp_{"tmrsqlprc"};
  std::string root_ = tmp_.path();
  testkit::EnvGuard dir_env_{"TMRDIR", root_};
};

TEST_F(SqlProcCall, AFormulaCallsTheSubprogramOfAProcess) {
  struct Case {
    const char* name;
    int mode;
    int32_t want;
    const char* label;
    sqltest::Bytes answer;
    const char* err;  // the error's name when it fails
  } cases[] = {
      {"equal", RM_EQ, 40, "DOUBLE", {0, 0, 0, 0, 3}, ""},
      {"greater", RM_GT, 40, "DOUBLE", {0, 0, 0, 0, 2}, ""},
      {"no such subprogram", RM_EQ, 40, "TRIPLE", {256 - E_NOLABEL}, "TRIPLE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sqltest::Unit u;
    ASSERT_EQ(attach(u, call(u, c.mode, c.want, c.label)), 1);
    EXPECT_EQ(count(), c.answer);
    if (c.err[0] != 0) {
      EXPECT_STREQ(err_name(), c.err);
    }
    raz_err();
    TabBody b;
    tab_byte(&b, 2, TT_FRMDET, 1);
    send(h_, b);
    answer();
  }
  // The process was read once and stays kept after its calls.
  EXPECT_EQ(sql_proc_kept(), 1);
  int entry = sql_proc_get("CALC", "DOUBLE");
  ASSERT_GE(entry, 0);
  EXPECT_EQ(tmg_iskept(sql_proc_zone(entry)), 1);
}

TEST_F(SqlProcCall, AProcessNamedWithoutFolderIsReadFromTheTablesFolder) {
  fld_set(0, "", "");
  EXPECT_GE(sql_proc_get("CALC", "DOUBLE", "APP.ITEMS"), 0);
  // Without a folder anywhere the reader has nothing to read from.
  sql_proc_reset();
  EXPECT_LT(sql_proc_get("CALC", "DOUBLE", "ITEMS"), 0);
  raz_err();
}

}  // namespace
}  // namespace tmr
