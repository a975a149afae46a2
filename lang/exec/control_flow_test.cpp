// control_flow_test.cpp - For, Next, Break, While, Repeat, If, Case, Goto,
// Gosub, Return, End and Chain on assembled processes.
#include <gtest/gtest.h>

#include "lang/exec/control_flow.h"
#include "lang/exec/exec_loop_testkit.h"
#include "lang/parse/parse.h"

namespace tmr {
namespace {

using ControlFlowTest = ExecTest;

// ---- counted and list loops ----

struct CountedCase {
  const char* what;
  int type;                // storage type of I declared first (0: none)
  const char* start;       // decimal texts
  const char* limit;
  const char* step;        // null: no step
  int result;              // run result
  const char* count;       // body runs
  const char* sum;         // sum of I over the body runs
  const char* last;        // I afterwards
  bool integers = false;   // bounds and step as Integer constants
};

TEST_F(ControlFlowTest, CountedLoops) {
  const CountedCase cases[] = {
      {"1 to 0 skips the body", 0, "1", "0", nullptr, 0, "0", "0", "1"},
      {"1 to 3", 0, "1", "3", nullptr, 0, "3", "6", "4"},
      {"10 to 1 step -3", 0, "10", "1", "-3", 0, "4", "22", "-2"},
      {"decimal step", 0, "1", "2", "0.5", 0, "3", "4.5", "2.5"},
      {"integer variable truncates each sum", VT_INT, "1", "4", "1.5", 0, "4", "10", "5"},
      {"up to the largest integer ends", VT_INT, "2147483645", "2147483647", nullptr, 0, "3",
       "6442450938", "2147483647"},
      {"down to the smallest integer ends", VT_INT, "-2147483647", "-2147483648", "-1", 0, "2",
       "-4294967295", "-2147483648"},
      // Integer bounds and steps: Next's short way on an Integer variable.
      {"integers 1 to 3", VT_INT, "1", "3", nullptr, 0, "3", "6", "4", true},
      {"integers 10 to 1 step -3", VT_INT, "10", "1", "-3", 0, "4", "22", "-2", true},
      {"integers up to the largest", VT_INT, "2147483645", "2147483647", nullptr, 0, "3",
       "6442450938", "2147483647", true},
      {"integers down to the smallest", VT_INT, "-2147483647", "-2147483648", "-1", 0, "2",
       "-4294967295", "-2147483648", true},
      {"integers stepping past the largest", VT_INT, "2147483640", "2147483647", "5", 0, "2",
       "4294967285", "2147483645", true},
      {"integers into a decimal variable", 0, "1", "3", nullptr, 0, "3", "6", "4", true},
  };
  for (const CountedCase& c : cases) {
    SCOPED_TRACE(c.what);
    renew();
    if (c.type != 0) declare("I", c.type);
    UnitAssembler a;
    a.assign(a.var("N"), a.integer(0));
    a.assign(a.var("S"), a.integer(0));
    // Integer constants go through atoll and a cast to int32_t; every text used with integers set
    // fits that range.
    auto num = [&](const char* t) {
      return c.integers ? a.integer(static_cast<int32_t>(std::atoll(t))) : a.decimal(t);
    };
    // A step operand of 0 leaves Step out, so the loop steps by 1, as the 1 To 3 case's sum of 6
    // shows.
    a.for_(a.var("I"), num(c.start), num(c.limit), c.step ? num(c.step) : 0);
    a.assign(a.var("N"), a.integer(1), '+');
    a.assign(a.var("S"), a.var("I"), '+');
    a.next();
    a.end();
    EXPECT_EQ(run(a), c.result);
    EXPECT_EQ(var("N"), c.count);
    EXPECT_EQ(var("S"), c.sum);
    EXPECT_EQ(var("I"), c.last);
    // get_lpd must be back to 0 once the loop has ended normally.
    EXPECT_EQ(get_lpd(), 0);
  }
}

struct LoopErrorCase {
  const char* what;
  int type;
  int start, limit, step;  // step 0 with `zero_step` set means Step 0
  bool zero_step;
  int error;
  const char* name;
  const char* count;
};

TEST_F(ControlFlowTest, LoopsThatCannotEnd) {
  const LoopErrorCase cases[] = {
      {"step 0", 0, 1, 3, 0, true, E_STEP, "For", "0"},
      {"integer variable, step 0.5", VT_INT, 1, 3, 0, false, E_STEP, "For", "0"},
      {"short variable, step 0.5", VT_SHORT, 1, 3, 0, false, E_STEP, "For", "0"},
      // 16777217 is not a float: the sum leaves the variable unchanged.
      {"float variable that cannot move", VT_FLOAT, 16777216, 16777220, 1, false, E_STEP, "Next",
       "1"},
  };
  for (const LoopErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    renew();
    if (c.type != 0) declare("I", c.type);
    UnitAssembler a;
    a.assign(a.var("N"), a.integer(0));
    // zero_step gives an explicit Integer 0. Otherwise a nonzero step is an Integer, and 0 selects
    // a decimal 0.5.
    int step = c.zero_step ? a.integer(0) : c.step != 0 ? a.integer(c.step) : a.decimal("0.5");
    a.for_(a.var("I"), a.integer(c.start), a.integer(c.limit), step);
    a.assign(a.var("N"), a.integer(1), '+');
    a.next();
    a.end();
    // run answers a failure as the negated error code.
    EXPECT_EQ(run(a), -c.error);
    expect_error(c.error, c.name);
    EXPECT_EQ(var("N"), c.count);
    // A failing loop also leaves get_lpd at 0.
    EXPECT_EQ(get_lpd(), 0);
  }
}

TEST_F(ControlFlowTest, LoopBoundsMustBeNumbers) {
  UnitAssembler a;
  a.for_(a.var("I"), a.text("a"), a.integer(3));
  a.next();
  EXPECT_EQ(run(a), -E_TYPE);
  expect_error(E_TYPE, "For");
}

TEST_F(ControlFlowTest, ValueListLoop) {
  UnitAssembler a;
  a.assign(a.var("S"), a.integer(0));
  a.for_list(a.var("I"), {a.integer(4), a.integer(-1), a.decimal("2.5")});
  a.assign(a.var("S"), a.var("I"), '+');
  a.next();
  a.end();
  EXPECT_EQ(run(a), 0);
  EXPECT_EQ(var("S"), "5.5");
  EXPECT_EQ(var("I"), "2.5");
  EXPECT_EQ(get_lpd(), 0);
}

TEST_F(ControlFlowTest, NextWithoutLoop) {
  UnitAssembler a;
  // A Next with no open loop fails with E_STACK named Next.
  a.ins(ST_NEXT);
  EXPECT_EQ(run(a), -E_STACK);
  expect_error(E_STACK, "Next");
}

TEST_F(ControlFlowTest, TableLoopWithoutTablesRoom) {
  UnitAssembler a;
  // For with variant operand 3, the table loop of the test name, fails with E_NOTAVAIL in this
  // set-up.
  a.ins(ST_FOR, 3);
  EXPECT_EQ(run(a), -E_NOTAVAIL);
  expect_error(E_NOTAVAIL, "For");
}

// ---- Break ----

TEST_F(ControlFlowTest, BreakTwoFromWhileInForKeepsTheOuterLoop) {
  // For J = 1 To 2 / For I = 1 To 3 / While 1 / N += 1 / Break 2 / Wend /
  // N += 100 / Next / M += 1 / Next
  UnitAssembler a;
  a.assign(a.var("N"), a.integer(0));
  a.assign(a.var("M"), a.integer(0));
  a.for_(a.var("J"), a.integer(1), a.integer(2));
  a.for_(a.var("I"), a.integer(1), a.integer(3));
  a.while_(a.integer(1));
  a.assign(a.var("N"), a.integer(1), '+');
  a.brk(a.integer(2));
  a.wend();
  a.assign(a.var("N"), a.integer(100), '+');
  a.next();
  a.assign(a.var("M"), a.integer(1), '+');
  a.next();
  a.end();
  EXPECT_EQ(run(a), 0);
  EXPECT_EQ(var("N"), "2");
  EXPECT_EQ(var("M"), "2");
  EXPECT_EQ(var("J"), "3");
  EXPECT_EQ(var("I"), "1");
}

TEST_F(ControlFlowTest, BreakCounts) {
  struct Case {
    int count;   // Break count (INT32_MIN: none)
    int result;
    const char* n;
  } cases[] = {
      {INT32_MIN, 0, "1"},  // Break alone leaves the loop at once
      {0, 0, "3"},          // Break 0 does nothing
      {-1, -E_BOUNDS, "1"},
      {2, -E_BOUNDS, "1"},  // one enclosing loop only
  };
  // Each failing count stops after the first body run, so N is 1; Break 0 lets all three runs
  // finish.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    renew();
    UnitAssembler a;
    a.assign(a.var("N"), a.integer(0));
    a.for_(a.var("I"), a.integer(1), a.integer(3));
    a.assign(a.var("N"), a.integer(1), '+');
    // brk(0) assembles Break with no count operand.
    a.brk(c.count == INT32_MIN ? 0 : a.integer(c.count));
    a.next();
    a.end();
    EXPECT_EQ(run(a), c.result);
    EXPECT_EQ(var("N"), c.n);
    if (c.result < 0) expect_error(E_BOUNDS, "Break");
    EXPECT_EQ(get_lpd(), 0);
  }
}

TEST_F(ControlFlowTest, BreakOutOfRepeat) {
  UnitAssembler a;
  a.assign(a.var("N"), a.integer(0));
  a.repeat();
  a.assign(a.var("N"), a.integer(1), '+');
  // Until 0 never ends the Repeat, so only the Break inside the If at N = 4 leaves it. N += 10
  // after the loop then gives 14, which shows that Break passes through the If.
  a.if_(a.op(ND_EQ, a.var("N"), a.integer(4)));
  a.brk();
  a.endif();
  a.until(a.integer(0));
  a.assign(a.var("N"), a.integer(10), '+');
  a.end();
  EXPECT_EQ(run(a), 0);
  EXPECT_EQ(var("N"), "14");
}

// ---- While, Repeat, If, Case ----

TEST_F(ControlFlowTest, WhileAndRepeat) {
  UnitAssembler a;
  a.assign(a.var("N"), a.integer(0));
  // While tests first and stops at N = 5; Repeat tests after its body, so M reaches 3 after three
  // runs.
  a.while_(a.op(ND_LT, a.var("N"), a.integer(5)));
  a.assign(a.var("N"), a.integer(1), '+');
  a.wend();
  a.assign(a.var("M"), a.integer(0));
  a.repeat();
  a.assign(a.var("M"), a.integer(1), '+');
  a.until(a.op(ND_GE, a.var("M"), a.integer(3)));
  a.end();
  EXPECT_EQ(run(a), 0);
  EXPECT_EQ(var("N"), "5");
  EXPECT_EQ(var("M"), "3");
}

TEST_F(ControlFlowTest, ConditionMustBeANumber) {
  UnitAssembler a;
  // A text condition fails with E_TYPE.
  a.while_(a.text("x"));
  a.wend();
  EXPECT_EQ(run(a), -E_TYPE);
}

TEST_F(ControlFlowTest, IfChainAndNestedIfAtTheEndOfABranch) {
  // If X > 0 / If X > 5 / R = "big" / Else / R = "small" / Endif /
  // Elsif X = 0 / R = "zero" / Else / R = "neg" / Endif / N += 1
  struct Case {
    int x;
    const char* r;
  } cases[] = {{7, "big"}, {3, "small"}, {0, "zero"}, {-1, "neg"}};
  // X = 7 and X = 3 take the outer If and then the inner If or Else; 0 takes Elsif; -1 takes Else.
  // The inner Endif stands right before the outer Elsif, and N = 1 shows the statement after the
  // outer Endif runs exactly once.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    renew();
    UnitAssembler a;
    a.assign(a.var("X"), a.integer(c.x));
    a.assign(a.var("N"), a.integer(0));
    a.if_(a.op(ND_GT, a.var("X"), a.integer(0)));
    a.if_(a.op(ND_GT, a.var("X"), a.integer(5)));
    a.assign(a.var("R"), a.text("big"));
    a.else_();
    a.assign(a.var("R"), a.text("small"));
    a.endif();
    a.elsif(a.op(ND_EQ, a.var("X"), a.integer(0)));
    a.assign(a.var("R"), a.text("zero"));
    a.else_();
    a.assign(a.var("R"), a.text("neg"));
    a.endif();
    a.assign(a.var("N"), a.integer(1), '+');
    a.end();
    EXPECT_EQ(run(a), 0);
    EXPECT_EQ(var("R"), c.r);
    EXPECT_EQ(var("N"), "1");
  }
}

TEST_F(ControlFlowTest, IfWithoutElseAndEmptyBranch) {
  UnitAssembler a;
  a.assign(a.var("N"), a.integer(0));
  // If 0 skips its branch. If 1 with an empty branch must still skip the Else, so neither 100 nor
  // 200 is stored and N ends at 1.
  a.if_(a.integer(0));
  a.assign(a.var("N"), a.integer(100));
  a.endif();
  a.if_(a.integer(1));
  a.else_();
  a.assign(a.var("N"), a.integer(200));
  a.endif();
  a.assign(a.var("N"), a.integer(1), '+');
  a.end();
  EXPECT_EQ(run(a), 0);
  EXPECT_EQ(var("N"), "1");
}

TEST_F(ControlFlowTest, CaseChoosesTheFirstEqualValue) {
  struct Case {
    const char* x;  // a number, or a text in quotes
    const char* r;
  } cases[] = {{"2", "low"},      {"3", "three"},    {"9", "none"},
               {"'b'", "letter"}, {"'z'", "none"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    renew();
    // A leading quote marks a text case, and the one letter after the quote is the Case value.
    bool text = c.x[0] == '\'';
    UnitAssembler a;
    a.assign(a.var("R"), a.text("none"));
    a.assign(a.var("N"), a.integer(0));
    if (text) {
      a.case_(a.text(std::string(c.x + 1, 1).c_str()));
      // 'b' matches the second value of the only When; 'z' matches nothing, so R keeps none.
      a.when({a.text("a"), a.text("b")});
      a.assign(a.var("R"), a.text("letter"));
    } else {
      a.case_(a.integer(std::atoi(c.x)));
      // 2 matches the first When's second value, giving low; 9 matches no When, so R stays none.
      a.when({a.integer(1), a.integer(2)});
      a.assign(a.var("R"), a.text("low"));
      a.when({a.integer(3)});
      a.assign(a.var("R"), a.text("three"));
    }
    a.endcase();
    a.assign(a.var("N"), a.integer(1), '+');
    a.end();
    EXPECT_EQ(run(a), 0);
    EXPECT_EQ(var("R"), c.r);
    EXPECT_EQ(var("N"), "1");
  }
}

TEST_F(ControlFlowTest, CaseValueOfAnotherType) {
  UnitAssembler a;
  // An Integer Case value compared with a text When value fails with E_TYPE.
  a.case_(a.integer(1));
  a.when({a.text("a")});
  a.endcase();
  EXPECT_EQ(run(a), -E_TYPE);
}

TEST_F(ControlFlowTest, CaseWithoutValuesMatchesAtOnce) {
  UnitAssembler a;
  a.case_(a.integer(9));
  a.when({a.integer(1)});
  a.assign(a.var("R"), a.text("one"));
  // A When with no values matches any value that reaches it: 9 passes When 1 and stops here, so R
  // is other.
  a.when({});
  a.assign(a.var("R"), a.text("other"));
  a.endcase();
  a.end();
  EXPECT_EQ(run(a), 0);
  EXPECT_EQ(var("R"), "other");
}

// ---- labels, Gosub, Return, Goto, End, Chain ----

TEST_F(ControlFlowTest, GosubAndReturnWithinAProcess) {
  UnitAssembler a;
  a.assign(a.var("N"), a.integer(0));
  a.gosub("SUB");
  a.gosub("SUB");
  a.end();
  a.label("SUB");
  a.assign(a.var("N"), a.integer(1), '+');
  a.ret();
  // Afterwards the Gosub stack must be empty, the unit's uses back at 0, and hook_depth_ back at
  // 0.
  EXPECT_EQ(run(a), 0);
  EXPECT_EQ(var("N"), "2");
  EXPECT_EQ(get_gsd(), 0);
  EXPECT_EQ(a.unit()->uses, 0u);
  EXPECT_EQ(hook_depth_, 0);
}

TEST_F(ControlFlowTest, GosubWithinAHeldProcessGivesItsUsesBack) {
  // The run's caller holds the process (as a session's does): each Gosub
  // takes one more use of it and each Return, or the Goto From that
  // leaves it, gives one back, down to the caller's.
  UnitAssembler b("B");
  b.label("L");
  b.assign(b.var("N"), b.integer(5), '+');
  b.ret();
  procs->add("B", b.finish());
  // Expected N: each Gosub SUB adds 10 through INNER and 1 itself, 22 for the two calls. Gosub
  // AWAY jumps to L in B, which adds 5 and returns to the End after Gosub AWAY, giving 27.
  for (uint32_t held : {1u, 3u}) {
    SCOPED_TRACE(held);
    UnitAssembler a;
    a.assign(a.var("N"), a.integer(0));
    a.gosub("SUB");
    a.gosub("SUB");
    a.gosub("AWAY");
    a.end();
    a.label("SUB");
    a.gosub("INNER");
    a.assign(a.var("N"), a.integer(1), '+');
    a.ret();
    a.label("INNER");
    a.assign(a.var("N"), a.integer(10), '+');
    a.ret();
    a.label("AWAY");
    a.go_to_from("L", a.text("B"));
    CodeUnit* u = a.unit();
    // uses is set before the run to stand for the caller's hold; afterwards it must equal that
    // hold again.
    u->uses = held;
    EXPECT_EQ(run(a), 0);
    EXPECT_EQ(var("N"), "27");
    EXPECT_EQ(u->uses, held);
    EXPECT_EQ(b.unit()->uses, 0u);
    EXPECT_EQ(get_gsd(), 0);
    EXPECT_EQ(hook_depth_, 0);
  }
}

TEST_F(ControlFlowTest, ReturnWithoutGosub) {
  UnitAssembler a;
  a.ret();
  EXPECT_EQ(run(a), -E_STACK);
  expect_error(E_STACK, "Return");
}

TEST_F(ControlFlowTest, GosubIntoAnotherProcess) {
  UnitAssembler b("B");
  b.label("SUB");
  b.assign(b.var("N"), b.integer(10), '+');
  b.ret();
  procs->add("B", b.finish());

  UnitAssembler a;
  a.assign(a.var("N"), a.integer(0));
  a.gosub("SUB", a.text("B"));
  a.assign(a.var("N"), a.integer(1), '+');
  a.gosub("SUB", a.text("B"));
  a.end();
  EXPECT_EQ(run(a), 0);
  EXPECT_EQ(var("N"), "21");
  // N is 10 + 1 + 10 = 21. Each Gosub into B loads it once, and both units end with no uses.
  EXPECT_EQ(procs->loads(), 2);
  EXPECT_EQ(b.unit()->uses, 0u);
  EXPECT_EQ(a.unit()->uses, 0u);
  EXPECT_EQ(hook_depth_, 0);
}

TEST_F(ControlFlowTest, GosubFailures) {
  UnitAssembler b("B");
  b.end();
  procs->add("B", b.finish());
  struct Case {
    int proc;  // 0 none, 1 "B", 2 "NOSUCH", 3 a number
    int error;
    const char* name;
  } cases[] = {{1, E_NOLABEL, "SUB"}, {2, E_NOPROC, "NOSUCH"}, {3, E_TYPE, "Gosub"}};
  // B has no SUB label, so the first case fails naming the label. An unknown process fails naming
  // that process, and a numeric process operand fails with E_TYPE named Gosub. Each failure leaves
  // B unheld and the Gosub stack empty.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.proc);
    UnitAssembler a;
    int p = c.proc == 1 ? a.text("B") : c.proc == 2 ? a.text("NOSUCH") : a.integer(1);
    a.gosub("SUB", p);
    a.end();
    EXPECT_EQ(run(a), -c.error);
    expect_error(c.error, c.name);
    EXPECT_EQ(b.unit()->uses, 0u);
    EXPECT_EQ(get_gsd(), 0);
  }
}

TEST_F(ControlFlowTest, GotoLabelAndGotoFromAnotherProcess) {
  UnitAssembler b("B");
  b.assign(b.var("N"), b.integer(1000), '+');  // not run: the label is further
  b.label("L");
  b.assign(b.var("N"), b.integer(7), '+');
  b.end();
  procs->add("B", b.finish());

  UnitAssembler a;
  a.assign(a.var("N"), a.integer(0));
  // Goto SKIP jumps over the first N += 100. Goto L From B then continues in B after its label,
  // adding 7 and ending there, so the second N += 100 never runs.
  a.go_to("SKIP");
  a.assign(a.var("N"), a.integer(100), '+');
  a.label("SKIP");
  a.go_to_from("L", a.text("B"));
  a.assign(a.var("N"), a.integer(100), '+');
  a.end();
  EXPECT_EQ(run(a), 0);
  EXPECT_EQ(var("N"), "7");
  EXPECT_EQ(b.unit()->uses, 0u);
  EXPECT_EQ(a.unit()->uses, 0u);
  EXPECT_EQ(hook_depth_, 0);
}

TEST_F(ControlFlowTest, GotoFromInsideAGosubKeepsTheUsesBalanced) {
  // A: Gosub SUB / N += 1 / End; SUB: Goto L From "B"; B: L: N += 5 / Return
  UnitAssembler b("B");
  b.label("L");
  b.assign(b.var("N"), b.integer(5), '+');
  b.ret();
  procs->add("B", b.finish());

  UnitAssembler a;
  a.assign(a.var("N"), a.integer(0));
  a.gosub("SUB");
  a.assign(a.var("N"), a.integer(1), '+');
  a.end();
  a.label("SUB");
  // The Goto From leaves SUB for B, whose Return goes back to just after Gosub SUB in A: N = 5 + 1
  // = 6.
  a.go_to_from("L", a.text("B"));
  EXPECT_EQ(run(a), 0);
  EXPECT_EQ(var("N"), "6");
  EXPECT_EQ(b.unit()->uses, 0u);
  EXPECT_EQ(a.unit()->uses, 0u);
  EXPECT_EQ(hook_depth_, 0);
}

TEST_F(ControlFlowTest, EndFillsTheResultObjectOfAFunctionCall) {
  UnitAssembler a;
  a.end(a.op(ND_ADD, a.integer(40), a.integer(2)));
  CodeUnit* u = a.finish();
  EXPECT_EQ(execute(u, u->entry, 0), 0);  // no result object: nothing to fill
  TypedValue result{};
  // With a result object set, End stores 40 + 2 in it as the Integer 42.
  procs->set_result(u, &result);
  EXPECT_EQ(execute(u, u->entry, 0), 0);
  EXPECT_EQ(result.type, VT_INT);
  EXPECT_EQ(result.integer, 42);
}

TEST_F(ControlFlowTest, ChainHandsTheUnitOnAndStops) {
  UnitAssembler b("B");
  b.end();
  procs->add("B", b.finish());
  UnitAssembler a;
  a.ins(ST_CHAIN, 0, a.text("B"));
  a.assign(a.var("N"), a.integer(1));
  // Chain stops the run: the assignment N = 1 never runs, so N reads as ?, and B is recorded as
  // the chained unit.
  EXPECT_EQ(run(a), 0);
  EXPECT_EQ(procs->chained(), b.unit());
  EXPECT_EQ(b.unit()->uses, 1u);  // held for the chained run
  EXPECT_EQ(var("N"), "?");
}

TEST_F(ControlFlowTest, ChainWithoutLabelCallLayerFails) {
  UnitAssembler b("B");
  b.end();
  procs->add("B", b.finish());
  ExecLoader l = exec_loader();
  // Without set_chain in the loader, Chain fails with E_NOTAVAIL and takes no use of B.
  l.set_chain = nullptr;
  exec_set_loader(&l);
  UnitAssembler a;
  a.ins(ST_CHAIN, 0, a.text("B"));
  EXPECT_EQ(run(a), -E_NOTAVAIL);
  expect_error(E_NOTAVAIL, "Chain");
  EXPECT_EQ(b.unit()->uses, 0u);
}

}  // namespace
}  // namespace tmr
