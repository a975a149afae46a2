// table_stmts_test.cpp - the table statements against a counting test
// driver: lock retries, key operands, File twice, Filter without a
// selection, failed requests and fstat, Rewrite that finds another record.
#include <gtest/gtest.h>

#include "core/sys/sys.h"
#include "data/local_tables/local_tables.h"
#include "data/table_stmts/tab_testkit.h"

namespace tmr {
namespace {

class TabStmt : public TabTest {
 protected:
  // Runs a unit from its entry; returns execute's result.
  int run(UnitAssembler& a, int entry = 1) {
    CodeUnit* u = a.finish(entry);
    return execute(u, u->entry, 0);
  }
  int slot() { return cur_dft(kKindF); }
};

// Readlock on a record that stays locked: lockwait 0 asks once; lockwait 3
// asks four times, a second apart; fstat is 1 either way.
TEST_F(TabStmt, ReadlockRetriesLockwaitTimes) {
  struct Case {
    int lockwait;
    int requests;
    int64_t min_ms, max_ms;
  } cases[] = {{0, 1, 0, 900}, {3, 4, 2900, 6000}};
  for (const Case& c : cases) {
    UnitAssembler a;
    file(a);
    a.ins(ST_READLOCK, 322, tst(a), ST_CURR);
    drv.reads = 0;
    drv.forced = 1;
    fsr_lockwait = c.lockwait;
    sv_fstat = 9;
    int64_t t0 = sys_mono_ms();
    EXPECT_EQ(run(a), 0) << err_name();
    int64_t ms = sys_mono_ms() - t0;
    EXPECT_EQ(drv.reads, c.requests) << c.lockwait;
    EXPECT_EQ(sv_fstat, 1);
    EXPECT_GE(ms, c.min_ms);
    EXPECT_LE(ms, c.max_ms);
  }
  fsr_lockwait = 0;
}

// Key operands: an index outside 0..16, two indexes, an unknown key name.
TEST_F(TabStmt, KeyOperandErrors) {
  struct Case {
    const char* key;
    std::vector<int> idx;
    int err;
  } cases[] = {{"K", {17}, E_INDEX}, {"K", {1, 1}, E_NINDEX}, {"NOKEY", {}, E_NOKEY}};
  for (const Case& c : cases) {
    UnitAssembler a;
    file(a);
    std::vector<int> nodes;
    for (int n : c.idx) nodes.push_back(num(a, n));
    int var = a.node(ND_VAR, 0);
    {
      VarRef r{};
      r.cla = static_cast<uint16_t>(tst(a));
      r.ide = static_cast<uint16_t>(a.ide(c.key));
      int ref = stfcid(a.unit(), &r);
      gtep(a.unit(), var)->oper = static_cast<uint16_t>(ref);
      gtep(a.unit(), var)->first = static_cast<uint16_t>(a.link(nodes));
    }
    a.ins(ST_READ, 309, var, ND_EQ, num(a, 1));
    drv.reads = 0;
    EXPECT_EQ(run(a), -c.err) << c.key << " " << c.idx.size();
    EXPECT_EQ(drv.reads, 0);
  }
}

// The same table named by two File statements in a row is opened once;
// the second File clears its fields.
TEST_F(TabStmt, SecondFileReusesAndClears) {
  UnitAssembler a;
  file(a);
  a.ins(kOpAssign, 0, a.var("GRP", {}, tst(a)), num(a, 7));
  a.ins(kProbe);
  file(a);
  a.ins(kProbe);
  EXPECT_EQ(run(a), 0) << err_name();
  EXPECT_EQ(drv.opens, 1);
  EXPECT_EQ(seen, (std::vector<std::string>{"7.0", "0.0"}));
}

// Filter without a selection changes nothing: no request, the current key,
// its length and the record stay as they were.
TEST_F(TabStmt, FilterWithoutSelection) {
  drv.rows = {{1, 1}, {1, 2}};
  UnitAssembler a;
  file(a);
  a.ins(ST_READ, 309, key(a, 1), ND_EQ, a.link({num(a, 1), num(a, 2)}));
  a.ins(ST_FILTER);
  a.ins(kProbe);
  EXPECT_EQ(run(a), 0) << err_name();
  FilDesc* d = gt_fil(slot());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->currind, 1);
  EXPECT_EQ(d->currlen, 1);
  EXPECT_EQ(drv.reads, 1);
  EXPECT_EQ(seen, (std::vector<std::string>{"1.2"}));
}

// A request the server fails leaves fstat as it was; a status is stored.
TEST_F(TabStmt, FstatOnlyFromAnswers) {
  drv.rows = {{1, 1}};
  struct Case {
    int mode;      // the compare word
    int result;    // execute's result sign: 0 or negative
    int fstat;
  } cases[] = {{ST_LAST, -1, 9}, {ST_FIRST, 0, 0}, {ST_NXT, 0, kTabNotFound}};
  for (const Case& c : cases) {
    UnitAssembler a;
    file(a);
    a.ins(ST_READ, 322, tst(a), c.mode);
    sv_fstat = 9;
    int r = run(a);
    if (c.result < 0) {
      EXPECT_LT(r, 0);
    } else {
      EXPECT_EQ(r, 0) << err_name();
    }
    EXPECT_EQ(sv_fstat, c.fstat) << c.mode;
  }
}

// Rewrite with a key reads that record again first: a key that finds no
// record, or finds another one, writes nothing; the record read is written.
TEST_F(TabStmt, RewriteNeverOverwritesAnotherRecord) {
  drv.rows = {{1, 1}, {1, 2}};
  struct Case {
    int g, c;
    int updates;
    int fstat;
  } cases[] = {{9, 9, 0, kTabNotFound}, {1, 2, 1, 0}};
  for (const Case& c : cases) {
    UnitAssembler a;
    file(a);
    a.ins(ST_READ, 322, tst(a), ST_FIRST);
    a.ins(ST_REWRITE, 309, key(a, -1), ND_EQ, a.link({num(a, c.g), num(a, c.c)}));
    drv.updates = 0;
    EXPECT_EQ(run(a), 0) << err_name();
    EXPECT_EQ(drv.updates, c.updates) << c.g;
    EXPECT_EQ(sv_fstat, c.fstat);
  }
}

// A local binary table only appends: Delete and Update answer error 4
// named by the statement instead of reporting a change never made, and
// fstat keeps its value.
TEST_F(TabStmt, LocalTablesRefuseChangesTheyCannotMake) {
  ASSERT_EQ(tiv_reg(), 0);
  write("TST.dat", std::string(4, '\0'));
  struct Case {
    bool update;
    const char* name;
  } cases[] = {{false, "Delete"}, {true, "Update"}};
  for (const Case& c : cases) {
    UnitAssembler a;
    file(a);
    int cond = a.node(ND_EQ, 0, a.var("CODE", {}, tst(a)), num(a, 2), VT_INT);
    if (c.update) {
      int assign = a.apart(kOpAssign, 0, a.var("GRP", {}, tst(a)), num(a, 5));
      a.ins(ST_UPDATE, 321, a.node(321, tst(a), cond), 0, assign);
    } else {
      a.ins(ST_DELETE, 322, tst(a), cond);
    }
    sv_fstat = 9;
    raz_err();
    EXPECT_EQ(run(a), -E_NOTAVAIL) << c.name;
    EXPECT_STREQ(err_name(), c.name);
    EXPECT_EQ(sv_fstat, 9);
  }
}

// Delete and Update with a Where condition attach it for the statement
// and detach it after the request; so does Delete of the current record
// (the compiler's key compare on Curr), whose condition names that record
// alone: a delete request never goes without a condition.
TEST_F(TabStmt, WhereAttachedForTheStatement) {
  drv.rows = {{1, 1}, {1, 2}};
  struct Case {
    bool update;
    bool where;
    int attached, deletes, writefs;
  } cases[] = {{false, true, 1, 1, 0}, {false, false, 1, 1, 0}, {true, true, 1, 0, 1}};
  for (const Case& c : cases) {
    UnitAssembler a;
    file(a);
    a.ins(ST_READ, 322, tst(a), ST_FIRST);
    int cond = c.where ? a.node(ND_EQ, 0, a.var("CODE", {}, tst(a)), num(a, 2), VT_INT)
                       : a.node(ND_KEYCMP, ST_CURR);
    if (c.update) {
      int assign = a.apart(kOpAssign, 0, a.var("GRP", {}, tst(a)), num(a, 5));
      a.ins(ST_UPDATE, 321, a.node(321, tst(a), cond), 0, assign);
    } else {
      a.ins(ST_DELETE, 322, tst(a), cond);
    }
    drv.attached = drv.detached = drv.deletes = drv.writefs = 0;
    sv_fstat = 9;
    EXPECT_EQ(run(a), 0) << err_name();
    EXPECT_EQ(drv.attached, c.attached) << c.update << c.where;
    EXPECT_EQ(drv.detached, c.attached);
    EXPECT_EQ(drv.deletes, c.deletes);
    EXPECT_EQ(drv.writefs, c.writefs);
    EXPECT_EQ(sv_fstat, 0);
  }
}

// Default File: by class reference the table moves to the front of the
// kind-F list; by a text the compiled list replaces it, every name having
// to be an open table; an unknown variant is refused.
TEST_F(TabStmt, DefaultFile) {
  describe("TA");
  struct Case {
    int variant;
    const char* text;  // Default File text, else the class TA
    const char* current;
    int err;
  } cases[] = {{20, nullptr, "TA", 0},     {0, "[TA], [TST]", "TA", 0}, {0, "[TST]", "TST", 0},
               {0, "[TST], [NONE]", "TST", E_NOCLASS}, {99, nullptr, "TST", E_INVALID}};
  for (const Case& c : cases) {
    UnitAssembler a;
    int items = a.link({a.node(315, a.text("TST"), tst(a)), a.node(315, a.text("TA"), a.clref(0, "TA"))});
    a.ins(ST_FILE, 0, items);
    if (c.text != nullptr) {
      a.ins(ST_DEFAULT, 0, 20, a.text(c.text));
    } else {
      a.ins(ST_DEFAULT, c.variant, a.clref(0, "TA"));
    }
    EXPECT_EQ(run(a), -c.err) << c.variant << " " << (c.text ? c.text : "");
    EXPECT_STREQ(gt_filabr(slot()), c.current) << c.variant << " " << (c.text ? c.text : "");
  }
}

}  // namespace
}  // namespace tmr
