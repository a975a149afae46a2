// sql_proc_test.cpp - the process cache of the SQL servers: kept
// processes, the 26th loaded unkept, the label check, fsrclp; formulas
// that call a subprogram of a compiled process read from the
// application's TRT folder and run by the runtime's engine.
#include <gtest/gtest.h>

#include <cstring>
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

  // A process whose identifiers start with the kind letters, as the
  // compiler leaves them.
  struct Proc : ProcBuilder {
    Proc() {
      static const char kLetters[16] = {'V', 0, 'S', 0, 'C', 0, 0, 0, 'M', 0, 'F', 0, 'G', 0, 'L', 0};
      EXPECT_EQ(gc_add(&unit()->ide, kLetters, 16), 1);
      end();
    }
    // Subprogram `label`(X) giving the value of node `value`.
    void sub(const char* label, int value) {
      int fp = ins(kStFunprog, 0, 0, 0, ident("X"), 0);
      int decl = ins(ST_INTEGER, VT_INT, 0, 0, kParValue, var("X"));
      int body = ins(ST_END, 0, 0, value, 0, 0);
      gtins(unit(), fp)->op3 = static_cast<uint16_t>(decl);
      set_next(fp, body);
      this->label(label, fp);
    }
    // [TABLE]FIELD, or [F:TABLE]FIELD with the kind letter.
    int field(const char* table, const char* name, bool letter = false) {
      ClassRef c{static_cast<uint16_t>(letter ? 11 : ide(table)),
                 static_cast<uint16_t>(letter ? ide(table) : 0)};
      VarRef r{static_cast<uint16_t>(stfcla(unit(), &c)), static_cast<uint16_t>(ide(name)), 0, nullptr};
      return newep(unit(), ND_VAR, stfcid(unit(), &r), 0, 0, 0, 0);
    }
    void put(const std::string& path) {
      std::ofstream(path, std::ios::binary) << Files::unit_file(unit());
      Files::free_unit(unit());
    }
  };

  // CALC: DOUBLE(X) gives X * 2, OWN(X) the calling table's QTY.
  void put_calc() {
    Proc b;
    b.sub("DOUBLE", newep(b.unit(), ND_MUL, 0, b.var("X"), b.cint(2), 0, 0));
    b.sub("OWN", b.field("ITEMS", "QTY"));
    b.put(root_ + "/APP/TRT/CALC.tmr");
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

  // The formulas attached for a read taken off the table again.
  void detach_formulas() {
    TabBody b;
    tab_byte(&b, 2, TT_FRMDET, 1);
    send(h_, b);
    answer();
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
      // Every fetched row is the one the subprogram reads.
      {"a field of the calling table", RM_EQ, 20, "OWN", {0, 0, 0, 0, 3}, ""},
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
    detach_formulas();
  }
  // The process was read once and stays kept after its calls.
  EXPECT_EQ(sql_proc_kept(), 1);
  int entry = sql_proc_get("CALC", "DOUBLE");
  ASSERT_GE(entry, 0);
  EXPECT_EQ(tmg_iskept(sql_proc_zone(entry)), 1);
}

// A read whose call names a label the process lacks loads the process and
// fails; the next read calling a label it has finds it in the cache and
// runs it (the evaluator's table takes in a process loaded by a failed
// read too, though reads enter the table again only after a change).
TEST_F(SqlProcCall, AProcessLoadedByAFailedReadIsCalledByTheNext) {
  struct Step {
    const char* label;
    sqltest::Bytes answer;
  } steps[] = {{"TRIPLE", {256 - E_NOLABEL}}, {"DOUBLE", {0, 0, 0, 0, 3}}, {"DOUBLE", {0, 0, 0, 0, 3}}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.label);
    sqltest::Unit u;
    ASSERT_EQ(attach(u, call(u, RM_EQ, 40, s.label)), 1);
    EXPECT_EQ(count(), s.answer);
    raz_err();
    detach_formulas();
  }
}

// The tables a process names are the calling table and the tables of the
// link being read; their fields hold the current rows.
TEST_F(SqlProcCall, ASubprogramReadsTheTablesOfItsLink) {
  int stock = open_items("APP.STOCK");
  ASSERT_GT(stock, 0);
  {
    Proc b;
    b.sub("BOTH", newep(b.unit(), ND_ADD, 0, newep(b.unit(), ND_MUL, 0, b.field("ITEMS", "QTY"), b.cint(100), 0, 0),
                        b.field("STOCK", "QTY", true), 0, 0));
    b.put(root_ + "/APP/TRT/LINKED.tmr");
    Proc bad;
    bad.sub("GONE", bad.field("NOSUCH", "QTY"));
    bad.put(root_ + "/APP/TRT/BAD.tmr");
  }
  sqltest::Unit lu;
  lu.num(1);
  lu.sized();
  TabBody lb;
  int hs[1] = {stock}, ks[1] = {1}, rs[1] = {0};
  tab_link(&lb, 2, 1, lu.sizes, hs, ks, rs);
  send(h_, lb, [&](int c) {
    uint8_t work[512];
    ASSERT_EQ(snd_sec(c, lu.sizes, &lu.u, work, sizeof work), 0);
  });
  ASSERT_EQ(answer(), sqltest::Bytes{1});
  SqlTable* items = sql_table(h_);
  SqlTable* other = sql_table(stock);
  ASSERT_NE(items, nullptr);
  ASSERT_NE(other, nullptr);
  auto row = [](SqlTable* t, int32_t qty) {
    sqltest::Bytes i = sqltest::image(1, qty, "AA");
    std::memcpy(t->fsr->rec, i.data(), i.size());
  };
  struct Case {
    const char* name;
    const char* proc;
    const char* label;
    int link;
    int err;           // the load's error, 0 when it loads
    const char* what;  // the error's name
  } cases[] = {
      {"the calling table and a linked one", "LINKED", "BOTH", 1, 0, ""},
      {"a table out of the link being read", "LINKED", "BOTH", 0, E_NOCLASS, "STOCK"},
      {"a table that is not open", "BAD", "GONE", 1, E_NOCLASS, "NOSUCH"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sqltest::Unit u;
    ASSERT_EQ(attach(u, call(u, RM_EQ, 2007, c.label, c.proc), c.link), 1);
    row(items, 20);
    row(other, 7);
    int r = sql_proc_load(items, c.link);
    if (c.err != 0) {
      EXPECT_EQ(r, -c.err);
      EXPECT_STREQ(err_name(), c.what);
    } else {
      ASSERT_EQ(r, 0);
      EXPECT_EQ(sql_rowtest(items, c.link), 1);
      // Another current row is read at the next call.
      row(other, 8);
      EXPECT_EQ(sql_rowtest(items, c.link), 0);
    }
    raz_err();
    detach_formulas();
  }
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
