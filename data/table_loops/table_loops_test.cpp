// table_loops_test.cpp - For loops over a table against a counting test
// driver: empty ranges, nested loops handing records over, Break in an
// inner loop, a deep stack of loops.
#include <gtest/gtest.h>

#include "data/table_stmts/tab_testkit.h"

namespace tmr {
namespace {

class TabLoop : public TabTest {
 protected:
  int run(UnitAssembler& a) {
    CodeUnit* u = a.finish(entry_);
    return execute(u, u->entry, 0);
  }
  // The range chain: no Where, then From and To values.
  int range(UnitAssembler& a, std::vector<int> from, std::vector<int> to) {
    std::vector<int> chain = {a.node(0)};
    chain.push_back(a.node(0));
    for (int n : from) chain.push_back(n);
    chain.push_back(a.node(0));
    for (int n : to) chain.push_back(n);
    return a.link(chain);
  }
  int entry_ = 1;
};

// No record in the range: the body never runs, fstat keeps its value and
// the loop leaves nothing on the stacks.
TEST_F(TabLoop, EmptyRange) {
  drv.rows = {{1, 1}, {2, 2}};
  UnitAssembler a;
  int rd = a.apart(ST_READ, 309, key(a, 1));
  entry_ = rd + 1;
  file(a);
  a.for_table(rd, 3, range(a, {num(a, 7)}, {num(a, 8)}));
  a.ins(kProbe);
  a.next();
  sv_fstat = 7;
  EXPECT_EQ(run(a), 0) << err_name();
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(sv_fstat, 7);
  EXPECT_EQ(nb_for3(), 0);
  EXPECT_EQ(get_lpd(), 0);
  EXPECT_EQ(drv.ranges, 1);
}

// Outer loop on the first key part, inner loop on both: the inner loop
// stops on the first record of the next group and the outer loop takes it
// without reading it again - every record is read once.
TEST_F(TabLoop, NestedLoopHandsRecordOver) {
  drv.rows = {{1, 1}, {1, 2}, {2, 3}, {2, 4}, {3, 5}};
  UnitAssembler a;
  int outer = a.apart(ST_READ, 309, key(a, 1));
  int inner = a.apart(ST_READ, 309, key(a, 2));
  entry_ = inner + 1;
  file(a);
  a.for_table(outer, 3);
  a.ins(kProbe, 0, 1);
  a.for_table(inner, 3);
  a.ins(kProbe);
  a.next();
  a.next();
  a.ins(kProbe, 0, 2);
  EXPECT_EQ(run(a), 0) << err_name();
  EXPECT_EQ(seen, (std::vector<std::string>{"<1.1", "1.1", "1.2", "<2.3", "2.3", "2.4", "<3.5",
                                            "3.5", "0"}));
  EXPECT_EQ(drv.ranges, 1);
  EXPECT_EQ(drv.reads, 5);
  EXPECT_EQ(get_lpd(), 0);
}

// Break in the inner loop: the outer loop goes on from the next record.
TEST_F(TabLoop, BreakInInnerLoop) {
  drv.rows = {{1, 1}, {1, 2}, {2, 3}};
  UnitAssembler a;
  int outer = a.apart(ST_READ, 309, key(a, 1));
  int inner = a.apart(ST_READ, 309, key(a, 2));
  entry_ = inner + 1;
  file(a);
  a.for_table(outer, 3);
  a.ins(kProbe, 0, 1);
  a.for_table(inner, 3);
  a.ins(kProbe);
  a.brk();
  a.next();
  a.next();
  a.ins(kProbe, 0, 2);
  EXPECT_EQ(run(a), 0) << err_name();
  EXPECT_EQ(seen, (std::vector<std::string>{"<1.1", "1.1", "<1.2", "1.2", "<2.3", "2.3", "0"}));
  EXPECT_EQ(get_lpd(), 0);
}

// A nested loop on another key, or with no more parts than the outer one,
// is refused; the outer loop's frame is unwound with the run.
TEST_F(TabLoop, NestedLoopErrors) {
  drv.rows = {{1, 1}};
  for (const char* inner_key : {"K", "KC"}) {
    UnitAssembler a;
    int outer = a.apart(ST_READ, 309, key(a, 1));
    int inner = a.apart(ST_READ, 309, key(a, 1, inner_key));
    entry_ = inner + 1;
    file(a);
    a.for_table(outer, 3);
    a.for_table(inner, 3);
    a.next();
    a.next();
    EXPECT_EQ(run(a), -E_STACK) << inner_key;
    EXPECT_EQ(nb_for3(), 0);
    EXPECT_EQ(get_lpd(), 0);
  }
}

// A Where condition is attached for the loop and detached when it ends; a
// nested loop may not have one (error 5), and the outer loop's condition
// is detached when the run unwinds it.
TEST_F(TabLoop, WhereAttachedForTheLoop) {
  drv.rows = {{1, 1}, {2, 2}};
  for (bool nested : {false, true}) {
    UnitAssembler a;
    int outer = a.apart(ST_READ, 309, key(a, 1));
    int inner = a.apart(ST_READ, 309, key(a, 2));
    entry_ = inner + 1;
    int cond = a.node(ND_EQ, 0, a.var("CODE", {}, tst(a)), num(a, 2), VT_INT);
    int chain = a.link({cond});
    file(a);
    if (nested) {
      a.for_table(outer, 3);
      a.for_table(inner, 3, chain);
      a.next();
      a.next();
    } else {
      a.for_table(outer, 3, chain);
      a.ins(kProbe);
      a.next();
    }
    drv.attached = drv.detached = 0;
    seen.clear();
    EXPECT_EQ(run(a), nested ? -E_SYNTAX : 0) << err_name();
    EXPECT_EQ(drv.attached, nested ? 0 : 1);
    EXPECT_EQ(drv.detached, drv.attached);
    EXPECT_EQ(nb_for3(), 0);
    EXPECT_EQ(get_lpd(), 0);
  }
}

// Six loops over six tables, one inside the other, grow the For3 stack
// beyond its first five frames.
TEST_F(TabLoop, SixLoopsGrowTheStack) {
  drv.rows = {{1, 1}};
  const char* abbr[] = {"TA", "TB", "TC", "TD", "TE", "TF"};
  for (const char* ab : abbr) describe(ab);
  UnitAssembler a;
  std::vector<int> reads;
  for (const char* ab : abbr) {
    int var = a.var("K", {num(a, 1)}, a.clref(0, ab));
    reads.push_back(a.apart(ST_READ, 309, var));
  }
  entry_ = reads.back() + 1;
  std::vector<int> items;
  for (const char* ab : abbr) items.push_back(a.node(315, a.text(ab), a.clref(0, ab)));
  a.ins(ST_FILE, 0, a.link(items));
  for (int rd : reads) a.for_table(rd, 3);
  a.ins(kProbe, 0, 2);
  for (size_t k = 0; k < reads.size(); ++k) a.next();
  a.ins(kProbe, 0, 2);
  EXPECT_EQ(run(a), 0) << err_name();
  EXPECT_EQ(seen, (std::vector<std::string>{"6", "0"}));
  EXPECT_EQ(get_lpd(), 0);
}

}  // namespace
}  // namespace tmr
