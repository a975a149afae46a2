// compile_context_test.cpp - the compile context's primitives, its grammar
// helpers under the parse runner, and the compile driver over source files.
#include "devtools/compiler/compile_context.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/units/units.h"
#include "core/mem/mem.h"
#include "core/files/seq_file_testkit.h"
#include "devtools/compiler/front_end.h"
#include "devtools/compiler/front_end_testkit.h"
#include "lang/parse/parse.h"

namespace tmr {
namespace {

class ContextTest : public CompilerTest {
 protected:
  void SetUp() override {
    CompilerTest::SetUp();
    ASSERT_EQ(ini_cmp(&u_, 0), 0);
    ASSERT_EQ(pool_rsv(&u_), 0);
  }
  void TearDown() override {
    raz_ctx(&u_);
    CompilerTest::TearDown();
  }
  CodeUnit u_;
};

// Every pool owns its slot 0 before the parse; nothing is counted.
TEST_F(ContextTest, PoolsReserveSlotZero) {
  const Container* pools[] = {&u_.ints, &u_.dcb, &u_.stu, &u_.cid, &u_.exp,
                              &u_.ins,  &u_.lab, &u_.ist, &u_.est};
  for (const Container* c : pools) {
    EXPECT_NE(c->buf, nullptr);
    EXPECT_EQ(c->count, 0);
  }
  EXPECT_EQ(u_.ide.count, kCmpIdeBytes);  // the predefined kind letters stay
  EXPECT_EQ(u_.cla.count, kCmpClaCount);
}

TEST_F(ContextTest, InstructionsAndFlags) {
  ASSERT_EQ(add_ins(&u_, 7, 1, 2, 3, 0, 0), 1);
  ASSERT_EQ(add_ins(&u_, 5, 0, 0, 0, 9, 0), 2);
  EXPECT_EQ(gticod(&u_, 2), 5);
  EXPECT_EQ(gtins(&u_, 2)->variant, 9);
  EXPECT_EQ(upiflg(&u_, 2, 4), 0);  // the last instruction
  EXPECT_EQ(gtins(&u_, 2)->variant, 4);
  EXPECT_EQ(upiflg(&u_, 0, 1), -E_INVALID);
  EXPECT_STREQ(err_name(), "upiflg");
  EXPECT_EQ(upiflg(&u_, 3, 1), -E_INVALID);
  EXPECT_EQ(gticod(&u_, 0), -E_INVALID);
  EXPECT_EQ(gticod(&u_, 3), -E_INVALID);
}

// upinxt follows the chain to its end and refuses what is out of the pool
// or does not end.
TEST_F(ContextTest, ChainLinks) {
  for (int i = 0; i < 4; ++i) ASSERT_EQ(add_ins(&u_, 0, 0, 0, 0, 0, 0), i + 1);
  EXPECT_EQ(upinxt(&u_, 1, 2), 0);
  EXPECT_EQ(upinxt(&u_, 1, 3), 0);  // after 2, the chain's end
  EXPECT_EQ(gtins(&u_, 1)->next, 2);
  EXPECT_EQ(gtins(&u_, 2)->next, 3);
  EXPECT_EQ(upinxt(&u_, 0, 1), -E_INVALID);
  EXPECT_EQ(upinxt(&u_, 1, 5), -E_INVALID);
  EXPECT_EQ(gtins(&u_, 3)->next, 0);  // nothing changed
  gtins(&u_, 3)->next = 1;             // a cycle
  EXPECT_EQ(upinxt(&u_, 1, 4), -E_INVALID);
  EXPECT_STREQ(err_name(), "upinxt");
  gtins(&u_, 4)->next = 9;  // a next beyond the pool
  EXPECT_EQ(upinxt(&u_, 4, 1), -E_INVALID);
}

TEST_F(ContextTest, NodeAccessors) {
  ASSERT_EQ(newep(&u_, 258, 0, 4, 5, 0, 0), 1);
  EXPECT_EQ(gtepcod(&u_, 1), 258);
  EXPECT_EQ(gtephe(&u_, 1), 4);
  EXPECT_EQ(gtepta(&u_, 1), 5);
  EXPECT_EQ(gtepcod(&u_, 2), -E_INVALID);
  EXPECT_STREQ(err_name(), "gtepcod");
  EXPECT_EQ(gtephe(&u_, 0), -E_INVALID);
  EXPECT_EQ(gtepta(&u_, -1), -E_INVALID);
}

// The declaration types.
TEST_F(ContextTest, DeclarationTypes) {
  const int table[][2] = {{36, 302}, {37, 305}, {38, 378}, {69, 301}, {70, 300},
                          {71, 307}, {72, 307}, {73, 303}, {74, 304}, {181, 380},
                          {187, 381}, {189, 306}, {1, 255},   {0, 255},  {500, 255}};
  for (const auto& row : table) EXPECT_EQ(dcl_type(row[0]), row[1]) << row[0];
}

// ---- helpers under the parse runner ----

int (*step)() = nullptr;
int run_step() { return step(); }

// Labels: a second definition of a name returns minus the first's number
// and adds nothing.
TEST_F(ContextTest, LabelDefinedTwice) {
  step = [] {
    CodeUnit* u = cmp_unit();
    LexValue at = {0, 0, 1, 1};
    int a = ins_stmt(u, kOpLabel, 1, 0, 0, at);
    int b = ins_stmt(u, kOpLabel, 1, 0, 0, at);
    EXPECT_EQ(lab_def(u, 3, a), 1);
    EXPECT_EQ(lab_def(u, 5, b), 2);
    EXPECT_EQ(lab_def(u, 3, b), -1);
    EXPECT_EQ(u->lab.count, 2);
    EXPECT_EQ(lab_find(u, 5), 2);
    EXPECT_EQ(lab_find(u, 9), 0);
    return 0;
  };
  EXPECT_EQ(cmp_run(&u_, run_step), 0);
}

// The pools statements and nodes fill grow faster in a compile context,
// and still hold exactly as many elements as a pool of their own step.
TEST_F(ContextTest, StatementPoolsHoldAsManyAsBefore) {
  auto fill = [](Container* c) {
    std::vector<uint8_t> zero(static_cast<size_t>(c->esize), 0);
    int last = 0;
    for (int r = 0; (r = gc_put(c, zero.data(), 1)) > 0;) last = r;
    raz_err();
    return last;
  };
  CodeUnit fresh{};
  fresh.zone = u_.zone;
  ini_ctx(&fresh);  // the pools as a unit sets them up
  for (Container CodeUnit::*pool : {&CodeUnit::exp, &CodeUnit::ins, &CodeUnit::ist, &CodeUnit::est}) {
    Container* c = &(u_.*pool);
    Container* plain = &(fresh.*pool);
    ASSERT_EQ(gc_ext(plain, 1), 0);
    EXPECT_GT(c->step, plain->step);
    EXPECT_EQ(fill(c), fill(plain));
  }
}

// Labels are found by name however many there are (the name index is
// made again as the pool grows), the first of a name added twice, and none
// of the names of a pool emptied and filled again.
TEST_F(ContextTest, LabelsFoundByName) {
  struct Case {
    int labels;
    int names;  // names cycle through 1..names: repeats when fewer
  } cases[] = {{1, 1}, {300, 7}, {300, 40000}, {3000, 40000}, {20, 40000}};
  for (const Case& c : cases) {
    u_.lab.count = 0;
    std::map<int, int> first;
    for (int k = 0; k < c.labels; ++k) {
      int name = (k * 7919 + c.labels) % c.names + 1;
      int n = lab_add(&u_, name, k + 1);
      ASSERT_GT(n, 0);
      first.emplace(name, n);
      if (k % 61 != 0 && k != c.labels - 1) continue;
      for (const auto& [nm, at] : first) ASSERT_EQ(lab_find(&u_, nm), at) << c.labels << " " << nm;
      ASSERT_EQ(lab_find(&u_, c.names + 1), 0);
    }
  }
  EXPECT_EQ(lab_find(&u_, (20 * 7919 + 300) % 40000 + 1), 0);  // a label of a pool emptied
}

// ins_stmt: the position goes to the ist pool; a code above 255 records
// message 13/26 at its position and aborts the parse.
TEST_F(ContextTest, StatementCodes) {
  step = [] {
    CodeUnit* u = cmp_unit();
    LexValue at = {0, 0, 4, 9};
    EXPECT_EQ(ins_stmt(u, 255, 1, 2, 3, at), 1);
    EXPECT_EQ(gtist(u, 1)->line, 4);
    EXPECT_EQ(gtist(u, 1)->col, 9);
    ins_stmt(u, 256, 0, 0, 0, at);
    ADD_FAILURE() << "not aborted";
    return 0;
  };
  EXPECT_EQ(cmp_run(&u_, run_step), -E_SYNTAX);
  int chapter = 0;
  int number = 0;
  cmp_errmsg(&chapter, &number);
  EXPECT_EQ(chapter, 13);
  EXPECT_EQ(number, 26);
  EXPECT_EQ(u_.zone, 0);  // the abort emptied the context
}

// The value stack takes 65503 words; the next push records 21/32.
TEST_F(ContextTest, ValueStackLimit) {
  ASSERT_EQ(ini_lab(u_.zone), 0);
  step = [] {
    LexValue at = {0, 0, 2, 3};
    for (int i = 1; i <= 65503; ++i) {
      if (vstk_push(i & 0x7fff, &at) != i) return 1;
    }
    EXPECT_EQ(vstk_count(), 65503);
    EXPECT_EQ(vstk_word(65503), 65503 & 0x7fff);
    EXPECT_EQ(vstk_word(1), 1);
    vstk_set(1, 44);
    EXPECT_EQ(vstk_word(1), 44);
    EXPECT_EQ(vstk_word(0), 0);
    EXPECT_EQ(vstk_word(65504), 0);
    vstk_push(1, &at);
    ADD_FAILURE() << "not aborted";
    return 0;
  };
  EXPECT_EQ(cmp_run(&u_, run_step), -E_SYNTAX);
  int chapter = 0;
  int number = 0;
  cmp_errmsg(&chapter, &number);
  EXPECT_EQ(chapter, 21);
  EXPECT_EQ(number, 32);
  EXPECT_EQ(vstk_count(), 0);  // the stack went with the context's zone
}

// ---- the compile driver over source files ----

class DriverTest : public SeqFileTest {
 protected:
  void TearDown() override {
    raz_ctx(cmp_ctx());
    SeqFileTest::TearDown();
  }
};

TEST_F(DriverTest, CompilesASourceFile) {
  write("APP/P1", "#<TmrTL> @(#) 1.0.0.0 A process\nx = 1\n\nGoto L\nL\n");
  ASSERT_EQ(cmp_file(ref_of("P1"), kSrcProcess), 0);
  const CodeUnit* u = cmp_ctx();
  EXPECT_EQ(listing::instructions(u, 1, u->ins.count),
            "1:255 ->2 309=X | 302=1\n2:11 ->3 L\n3:254 ->4 L\n4:0");
  EXPECT_EQ(u->entry, 1);
  EXPECT_EQ(gtist(u, 2)->line, 4);  // lines numbered on after the header
  EXPECT_EQ(fd_count(), fds_);      // the source is closed
}

// The type letter: 'V' is refused before any parse; '?' is taken.
TEST_F(DriverTest, HeaderTypeLetter) {
  write("APP/S1", "#<TmrVL> @(#) 1.0.0.0 A screen\nx = 1\n");
  EXPECT_EQ(cmp_file(ref_of("S1"), kSrcProcess), -E_FORMAT);
  EXPECT_NE(std::string(err_name()).find("S1"), std::string::npos);
  EXPECT_EQ(cmp_ctx()->zone, 0);
  write("APP/Q1", "#<Tmr?L> @(#) 1.0.0.0 Any\nx = 2\n");
  EXPECT_EQ(cmp_file(ref_of("Q1"), kSrcProcess), 0);
  write("APP/N1", "x = 3\n");  // no header: type '?'
  EXPECT_EQ(cmp_file(ref_of("N1"), kSrcProcess), 0);
  EXPECT_EQ(cmp_file(ref_of("NONE"), kSrcProcess), -E_NOTFOUND);
  EXPECT_EQ(fd_count(), fds_);
}

// A failed compilation empties the context, keeps the fault's position
// and lets the next one start cleanly.
TEST_F(DriverTest, FailureThenSuccess) {
  write("APP/BAD", "#<TmrTL> @(#) 1.0.0.0 Bad\nx = 1\nWend\n");
  write("APP/GOOD", "#<TmrTL> @(#) 1.0.0.0 Good\ny = 2\n");
  EXPECT_EQ(cmp_file(ref_of("BAD"), kSrcProcess), -E_SYNTAX);
  int line = 0;
  int col = 0;
  stmt_getpos(&line, &col);
  EXPECT_EQ(line, 3);
  EXPECT_EQ(col, 1);
  const CodeUnit* u = cmp_ctx();
  EXPECT_EQ(u->zone, 0);
  EXPECT_EQ(u->ins.count, 0);
  EXPECT_EQ(u->exp.count, 0);
  ASSERT_EQ(cmp_file(ref_of("GOOD"), kSrcProcess), 0);
  stmt_getpos(&line, &col);
  EXPECT_EQ(line, 0);
  EXPECT_EQ(listing::instructions(u, 1, u->ins.count), "1:255 ->2 309=Y | 302=2\n2:0");
  EXPECT_EQ(u->cid.count, 1);  // nothing left from the failed source
  EXPECT_EQ(fd_count(), fds_);
}

}  // namespace
}  // namespace tmr
