// exec_loop_test.cpp - the execution loop: stops and errors, the error
// branch and Resume, the error report with the source line, interrupts,
// unwinding, and the executor table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/units/units.h"
#include "core/files/files.h"
#include "lang/exec/assign.h"
#include "lang/exec/exec_loop_testkit.h"
#include "lang/exec/exec_table.h"
#include "lang/parse/parse.h"
#include "lang/vars/vars.h"
#include "tests/support/test_support.h"
#include "tests/support/zone_unit.h"

namespace tmr {
namespace {

using ExecLoopTest = ExecTest;

// ---- stops and errors ----

TEST_F(ExecLoopTest, StopsAtZeroAndRefusesAnIndexOutsideTheUnit) {
  UnitAssembler a;
  a.assign(a.var("N"), a.integer(1));
  int g = a.go_to("FAR");
  a.label("FAR");
  CodeUnit* u = a.finish();
  EXPECT_EQ(execute(u, 1, 0), 0);  // the last instruction's next is 0
  EXPECT_EQ(var("N"), "1");
  a.at(g).op3 = 99;
  EXPECT_EQ(execute(u, 1, 0), -E_INVALID);
  expect_error(E_INVALID, "execute");
}

TEST_F(ExecLoopTest, StatementsWithoutExecutorContinueOrFail) {
  UnitAssembler a;
  a.ins(ST_THEN);   // no executor of its own: continues at next
  a.ins(68);        // a number without keyword: the same
  a.assign(a.var("N"), a.integer(1));
  a.ins(ST_READ);   // the tables room is not there: never pretends
  a.assign(a.var("N"), a.integer(2));
  EXPECT_EQ(run(a), -E_NOTAVAIL);
  expect_error(E_NOTAVAIL, "Read");
  EXPECT_EQ(var("N"), "1");
}

// A run that starts with statements without executor (a call's
// parameter declarations) goes past them to what follows: to its end, or
// to an index outside the unit, which the loop refuses, whether or not
// the loop polls for interrupts (then it takes each instruction itself).
TEST_F(ExecLoopTest, ARunOfStatementsWithoutExecutorEndsOrFailsAsTheLoopDecides) {
  struct Case {
    bool inter;  // interrupts polled
    int next;    // the last one's next (0: the end)
    int result;
  } cases[] = {{false, 0, 0}, {true, 0, 0}, {false, 99, -E_INVALID}, {true, 99, -E_INVALID}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.inter) + " " + std::to_string(c.next));
    UnitAssembler a;
    a.ins(ST_THEN);
    int last = a.ins(68);
    CodeUnit* u = a.finish();
    a.at(last).next = c.next;
    exec_state.inter = c.inter ? 1 : 0;
    EXPECT_EQ(execute(u, 1, 0), c.result);
    exec_state.inter = 0;
    raz_err();
  }
}

// A run whose instructions the loop does in its own pass from its start
// (kept sums, from its second run on) ends as the loop would end it:
// its working forms left to whoever ran it (their fields as the caller's
// write-back leaves them), the unit hook even; a run that
// goes on to an executor after them reports that executor's line.
TEST_F(ExecLoopTest, ARunDoneFromItsStartInTheLoopsOwnPassEndsAsTheLoopWould) {
  declare("D", VT_DECIMAL);
  declare("N", VT_INT);
  UnitAssembler a("PROC");
  a.line(10);
  a.assign(a.var("D"), a.op(ND_ADD, a.var("D"), a.decimal("0.5")));
  a.assign(a.var("N"), a.op(ND_ADD, a.var("N"), a.integer(1)));
  a.end();
  CodeUnit* u = a.finish();
  UnitAssembler b("PROB");
  b.line(20);
  b.assign(b.var("N"), b.op(ND_ADD, b.var("N"), b.integer(1)));
  b.assign(b.var("N"), b.op(ND_DIV, b.var("N"), b.integer(0)));
  CodeUnit* w = b.finish();
  struct Run {
    const char* d;
    const char* n;
  };
  const Run runs[] = {{"0.5", "1"}, {"1", "2"}, {"1.5", "3"}};
  for (const Run& r : runs) {
    SCOPED_TRACE(r.d);
    EXPECT_EQ(execute(u, u->entry, 0), 0);
    sum_work_flush();  // (as the run's caller does)
    EXPECT_EQ(var("D"), r.d);
    EXPECT_EQ(var("N"), r.n);
    EXPECT_EQ(hook_depth_, 0);
  }
  for (const char* n : {"4", "5", "6"}) {
    SCOPED_TRACE(n);
    exec_state.err_line[0] = 0;
    EXPECT_EQ(execute(w, w->entry, 0), -E_DIVZERO);
    EXPECT_STREQ(exec_state.err_line, "PROB(21) : ");
    EXPECT_EQ(var("N"), n);
    EXPECT_EQ(hook_depth_, 0);
    raz_err();
  }
}

TEST_F(ExecLoopTest, TopLevelErrorShowsTwoBoxesNestedOnlyPreparesTheLine) {
  for (int report : {1, 0}) {
    SCOPED_TRACE(report);
    renew();
    UnitAssembler a("PROC");
    a.line(10);
    a.assign(a.var("N"), a.integer(1));
    a.assign(a.var("N"), a.op(ND_DIV, a.integer(1), a.integer(0)));
    EXPECT_EQ(run(a, report), -E_DIVZERO);
    if (report == 1) {
      EXPECT_EQ(client.errs, std::vector<int>{E_DIVZERO});
      EXPECT_EQ(client.texts, std::vector<std::string>{"PROC(11) : "});
      EXPECT_STREQ(exec_state.err_line, "");
    } else {
      EXPECT_TRUE(client.errs.empty());
      EXPECT_STREQ(exec_state.err_line, "PROC(11) : ");
      expect_error(E_DIVZERO, "");
    }
    EXPECT_STREQ(exec_state.err_proc, "PROC");
  }
}

// ---- the error branch and Resume ----

// Onerrgo H / <failing statement> / N += 1 / End / H: M += 1 / Resume
struct ResumeCase {
  const char* what;
  int kind;        // the failing statement
  const char* n;   // N afterwards: where Resume went on
};

TEST_F(ExecLoopTest, ResumeContinuesAfterTheFailingStatement) {
  const ResumeCase cases[] = {
      {"plain statement", 0, "1"},
      {"For: after the loop", 1, "1"},
      {"While: after the loop", 2, "1"},
      {"If: after its Elsif chain", 3, "1"},
      {"Case: after its Whens", 4, "1"},
  };
  for (const ResumeCase& c : cases) {
    SCOPED_TRACE(c.what);
    renew();
    UnitAssembler a;
    int bad = 0;
    a.assign(a.var("N"), a.integer(0));
    a.assign(a.var("M"), a.integer(0));
    a.onerrgo("H");
    switch (c.kind) {
      case 0:
        a.assign(a.var("X"), a.op(ND_DIV, a.integer(1), a.integer(0)));
        break;
      case 1:
        a.for_(a.var("I"), a.integer(1), a.text("x"));
        a.assign(a.var("N"), a.integer(100), '+');
        a.next();
        break;
      case 2:
        a.while_(a.text("x"));
        a.assign(a.var("N"), a.integer(100), '+');
        a.wend();
        break;
      case 3:
        a.if_(a.text("x"));
        a.assign(a.var("N"), a.integer(100), '+');
        a.elsif(a.integer(1));
        a.assign(a.var("N"), a.integer(100), '+');
        a.else_();
        a.assign(a.var("N"), a.integer(100), '+');
        a.endif();
        break;
      case 4:
        a.case_(a.op(ND_DIV, a.integer(1), a.integer(0)));
        a.when({a.integer(1)});
        a.assign(a.var("N"), a.integer(100), '+');
        a.when({});
        a.assign(a.var("N"), a.integer(100), '+');
        a.endcase();
        break;
    }
    (void)bad;
    a.assign(a.var("N"), a.integer(1), '+');
    a.end();
    a.label("H");
    a.assign(a.var("M"), a.integer(1), '+');
    a.resume();
    EXPECT_EQ(run(a, 1), 0);
    EXPECT_EQ(var("N"), c.n);
    EXPECT_EQ(var("M"), "1");
    EXPECT_TRUE(client.errs.empty());
    EXPECT_EQ(err_last(), 0);  // Resume clears the error state
    EXPECT_EQ(get_gsd(), 0);
    EXPECT_EQ(a.unit()->uses, 0u);
  }
}

TEST_F(ExecLoopTest, ResumeAfterAFailingReturnStops) {
  UnitAssembler a;
  a.onerrgo("H");
  a.ret();  // no Gosub: error 32, handled
  a.assign(a.var("N"), a.integer(1));
  a.label("H");
  a.resume();
  EXPECT_EQ(run(a), 0);
  EXPECT_EQ(var("N"), "?");
}

TEST_F(ExecLoopTest, ResumeWithoutErrorFrame) {
  UnitAssembler a;
  a.resume();
  EXPECT_EQ(run(a), -E_STACK);
  expect_error(E_STACK, "Resume");

  UnitAssembler b;  // a Gosub frame is not an error frame
  b.gosub("SUB");
  b.end();
  b.label("SUB");
  b.resume();
  EXPECT_EQ(run(b), -E_STACK);
  expect_error(E_STACK, "Resume");
  EXPECT_EQ(get_gsd(), 0);
  EXPECT_EQ(b.unit()->uses, 0u);
}

TEST_F(ExecLoopTest, ReturnFromAnErrorHandlerFails) {
  UnitAssembler a;
  a.onerrgo("H");
  a.assign(a.var("X"), a.op(ND_DIV, a.integer(1), a.integer(0)));
  a.end();
  a.label("H");
  a.ret();
  EXPECT_EQ(run(a), -E_STACK);
  EXPECT_EQ(err_last(), E_STACK);
  EXPECT_EQ(get_gsd(), 0);
  EXPECT_EQ(a.unit()->uses, 0u);
}

TEST_F(ExecLoopTest, ResumeAtALabelAndInAnotherProcess) {
  UnitAssembler b("B");
  b.label("THERE");
  b.assign(b.var("N"), b.integer(20), '+');
  b.end();
  procs->add("B", b.finish());
  for (bool other : {false, true}) {
    SCOPED_TRACE(other);
    UnitAssembler a;
    a.assign(a.var("N"), a.integer(0));
    a.onerrgo("H");
    a.gosub("SUB");
    a.end();
    a.label("SUB");
    a.assign(a.var("X"), a.op(ND_DIV, a.integer(1), a.integer(0)));
    a.ret();
    a.label("HERE");
    a.assign(a.var("N"), a.integer(10), '+');
    a.end();
    a.label("H");
    a.resume(other ? "THERE" : "HERE", other ? a.text("B") : 0);
    EXPECT_EQ(run(a), 0);
    EXPECT_EQ(var("N"), other ? "20" : "10");
    EXPECT_EQ(a.unit()->uses, 0u);
    EXPECT_EQ(b.unit()->uses, 0u);
    EXPECT_EQ(hook_depth_, 0);
  }
}

TEST_F(ExecLoopTest, AnErrorInTheHandlerTakesTheBranchAgain) {
  // H fails once (X is 0 the first time), then resumes twice.
  UnitAssembler a;
  a.assign(a.var("X"), a.integer(0));
  a.assign(a.var("M"), a.integer(0));
  a.onerrgo("H");
  a.assign(a.var("Y"), a.op(ND_DIV, a.integer(1), a.integer(0)));
  a.assign(a.var("N"), a.integer(1));
  a.end();
  a.label("H");
  a.assign(a.var("M"), a.integer(1), '+');
  a.assign(a.var("X"), a.integer(1), '+');
  a.assign(a.var("Y"), a.op(ND_DIV, a.integer(1), a.op(ND_SUB, a.var("X"), a.integer(1))));
  a.resume();
  EXPECT_EQ(run(a, 1), 0);
  EXPECT_EQ(var("M"), "2");
  EXPECT_EQ(var("N"), "1");
}

// A handler whose statement fails again: it branches to itself at every
// failure.
void failing_handler(UnitAssembler& a) {
  a.assign(a.var("Y"), a.integer(0));
  a.onerrgo("H");
  a.assign(a.var("Y"), a.op(ND_DIV, a.integer(1), a.integer(0)));
  a.end();
  a.label("H");
  a.assign(a.var("Y"), a.text("x"), '*');
  a.resume();
}

TEST_F(ExecLoopTest, AHandlerThatAlwaysFailsEndsWithItsError) {
  UnitAssembler a;
  failing_handler(a);
  EXPECT_EQ(run(a, 1), -E_TYPE);
  EXPECT_EQ(client.errs, std::vector<int>{E_TYPE});
  EXPECT_EQ(get_gsd(), 0);
  EXPECT_EQ(a.unit()->uses, 0u);
}

TEST_F(ExecLoopTest, OnerrgoOffAndMissingLabel) {
  UnitAssembler a;
  a.onerrgo("H");
  a.ins(ST_ONERRGO);  // an empty label switches the branch off
  a.assign(a.var("Y"), a.op(ND_DIV, a.integer(1), a.integer(0)));
  a.label("H");
  a.resume();
  EXPECT_EQ(run(a), -E_DIVZERO);

  UnitAssembler b;
  b.onerrgo("NOWHERE");
  b.assign(b.var("Y"), b.op(ND_DIV, b.integer(1), b.integer(0)));
  EXPECT_EQ(run(b, 1), -E_NOLABEL);
  EXPECT_EQ(client.errs, std::vector<int>{E_NOLABEL});
}

TEST_F(ExecLoopTest, OnerrgoInAnotherProcess) {
  UnitAssembler b("B");
  b.label("H");
  b.assign(b.var("M"), b.integer(5));
  b.resume();
  procs->add("B", b.finish());
  UnitAssembler a;
  a.onerrgo("H", a.text("B"));
  a.assign(a.var("Y"), a.op(ND_DIV, a.integer(1), a.integer(0)));
  a.assign(a.var("N"), a.integer(1));
  EXPECT_EQ(run(a), 0);
  EXPECT_EQ(var("M"), "5");
  EXPECT_EQ(var("N"), "1");
  EXPECT_EQ(b.unit()->uses, 0u);
  EXPECT_EQ(hook_depth_, 0);
}

// ---- the source line of the error ----

class ErrSrcTest : public ExecLoopTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.ok());
    tmp_.mkdir("TRT");
    tmf_resv("/dev/null");
    ExecLoopTest::SetUp();
    ASSERT_EQ(tmf_init(2), 0);
  }
  void TearDown() override {
    tmf_init(0);
    ExecLoopTest::TearDown();
  }
  std::string error_line(const char* source, int line, bool write = true) {
    std::string name = (dir_ / "TRT" / "PROC").string();
    if (write) {
      std::ofstream(name + ".src", std::ios::binary) << source;
    } else {
      std::filesystem::remove(name + ".src");
    }
    UnitAssembler a(name.c_str());
    a.header_lines(2);
    a.line(line);
    a.assign(a.var("Y"), a.op(ND_DIV, a.integer(1), a.integer(0)));
    EXPECT_EQ(run(a, 0), -E_DIVZERO);
    std::string out = exec_state.err_line;
    exec_state.err_line[0] = '\0';
    EXPECT_EQ(out.rfind(name + "(", 0), 0u) << out;
    return out.substr(name.size() + 1);
  }
  testkit::TempDir tmp_{"tmr_exec_"};
  std::filesystem::path dir_ = tmp_.path();
};

TEST_F(ErrSrcTest, QuotesTheSourceLine) {
  EXPECT_EQ(error_line("A = 1\n \t  Y = 1 / 0\r\nC\n", 2), "2) : Y = 1 / 0");
  EXPECT_EQ(error_line("#<TmrT L> header\nA\nB\n", 2), "2) : B");
  EXPECT_EQ(error_line("A\n", 5), "5) : ");
  EXPECT_EQ(error_line("", 1, false), "1) : ");
  // A line longer than the error line: cut at 255 characters in all.
  std::string longline(300, 'x');
  std::string quoted = error_line(("A\n" + longline + "\n").c_str(), 2);
  EXPECT_EQ(quoted.size() + (dir_ / "TRT" / "PROC").string().size() + 1, 255u);
  EXPECT_EQ(quoted.substr(0, 6), "2) : x");
}

TEST_F(ErrSrcTest, AssembledUnitsRunFromTheirCompiledFile) {
  UnitAssembler a("P1");
  a.assign(a.var("N"), a.integer(0));
  a.for_(a.var("I"), a.integer(1), a.integer(4));
  a.assign(a.var("N"), a.var("I"), '+');
  a.next();
  a.finish();
  a.write(dir_.string());
  CodeUnit* u = testkit::zone_unit();
  ASSERT_NE(u, nullptr);
  ZoneHandle z = u->zone;
  FileRef ref;
  ASSERT_GE(fn_build(ref, "", (dir_ / "TRT" / "P1$tmr").c_str(), "", "", "", nullptr), 0);
  ASSERT_EQ(ld_ctx(u, ref, 11, 't'), 0);
  EXPECT_EQ(gc_len(&u->ins), gc_len(&a.unit()->ins));
  EXPECT_EQ(execute(u, u->entry, 0), 0);
  sum_work_flush();  // (as the run's caller does)
  EXPECT_EQ(var("N"), "10");
  tmg_free(z);
}

// ---- interrupts ----

TEST_F(ExecLoopTest, InterruptCheck) {
  UnitAssembler a;
  a.line(12);
  a.assign(a.var("N"), a.integer(1));
  a.label("INT");
  a.assign(a.var("N"), a.integer(2));
  CodeUnit* u = a.finish();

  EXPECT_EQ(int_chk(u, 1, 7), 7);  // interrupts off
  exec_state.inter = 1;
  client.box_answer = 1;
  EXPECT_EQ(int_chk(u, 1, 7), 7);
  ASSERT_EQ(client.boxes.size(), 1u);
  EXPECT_NE(client.boxes[0].find("12"), std::string::npos);
  client.box_answer = 4;
  EXPECT_EQ(int_chk(u, 1, 7), 0);
  client.box_answer = 5;
  EXPECT_EQ(int_chk(u, 1, 7), 0);
  client.box_answer = -E_CHANNEL;
  EXPECT_EQ(int_chk(u, 1, 7), -E_CHANNEL);

  // With Onintgo: a branch with return index -i, for Resume.
  std::snprintf(exec_state.onint_lab, sizeof exec_state.onint_lab, "INT");
  EXPECT_EQ(int_chk(u, 1, 7), 2);
  GosubFrame f{};
  ASSERT_EQ(pop_gos(&f), 0);
  EXPECT_EQ(f.ret, -1);
  EXPECT_EQ(exec_state.run.pending, u);
  exec_state.run.pending = nullptr;
}

TEST_F(ExecLoopTest, InterAndNointer) {
  struct Case {
    int stmt;
    int operand;  // -1 none
    int on;
  } cases[] = {{ST_INTER, -1, 1}, {ST_NOINTER, -1, 0}, {ST_INTER, 0, 0},
               {ST_INTER, 3, 1},  {ST_NOINTER, 0, 1},  {ST_NOINTER, 2, 0}};
  for (const Case& c : cases) {
    UnitAssembler a;
    a.ins(c.stmt, 0, c.operand < 0 ? 0 : a.integer(c.operand));
    exec_state.inter = static_cast<uint8_t>(1 - c.on);
    EXPECT_EQ(run(a), 0);
    EXPECT_EQ(exec_state.inter, c.on) << c.stmt << " " << c.operand;
  }
  exec_state.inter = 0;
}

TEST_F(ExecLoopTest, TheLoopPollsTheClientWhileInterruptsAreOn) {
  // Inter / While 1 / Wend: the first interrupt the client reports (at most
  // a second later) asks the user, whose answer 4 stops the run.
  client.inter_answer = 1;
  client.box_answer = 4;
  UnitAssembler a;
  a.ins(ST_INTER);
  a.while_(a.integer(1));
  a.wend();
  EXPECT_EQ(run(a), 0);
  EXPECT_EQ(client.inter_calls, 1);
  EXPECT_EQ(client.boxes.size(), 1u);
  exec_state.inter = 0;
}

TEST_F(ExecLoopTest, InterruptsStopALoopWhoseNextStepsInThePass) {
  // Inter / For I = 1 To 2147483647 / Next on an Integer I, with an empty
  // body and with a sum in it: the loop steps Next and the sum itself once
  // their memos are taken, yet still polls the client, whose first
  // interrupt (at most a second later) the user answers with 4.
  declare("I", VT_INT);
  declare("N", VT_INT);
  for (bool body : {false, true}) {
    SCOPED_TRACE(body);
    client.inter_answer = 1;
    client.box_answer = 4;
    client.inter_calls = 0;
    UnitAssembler a;
    a.ins(ST_INTER);
    a.for_(a.var("I"), a.integer(1), a.integer(2147483647));
    if (body) a.assign(a.var("N"), a.integer(1), '+');
    a.next();
    EXPECT_EQ(run(a), 0);
    EXPECT_EQ(client.inter_calls, 1);
    EXPECT_NE(var("I"), "2147483647");
    exec_state.inter = 0;
  }
}

// ---- unwinding, the hook, errp ----

TEST_F(ExecLoopTest, TheRunUnwindsWhatItPushed) {
  UnitAssembler b("B");
  b.label("SUB");
  b.for_(b.var("I"), b.integer(1), b.integer(3));
  b.end();  // stops inside a loop and a Gosub
  b.next();
  b.ret();
  procs->add("B", b.finish());
  UnitAssembler a;
  a.gosub("SUB", a.text("B"));
  a.end();
  LoopFrame outer{};
  outer.kind = kLoopCounted;
  ASSERT_EQ(psh_for(&outer), 0);  // a caller's frame stays
  EXPECT_EQ(run(a), 0);
  EXPECT_EQ(get_lpd(), 1);
  EXPECT_EQ(get_gsd(), 0);
  EXPECT_EQ(b.unit()->uses, 0u);
  EXPECT_EQ(hook_depth_, 0);
  EXPECT_EQ(pop_for(), 0);
}

TEST_F(ExecLoopTest, ARunGivesBackTheStackRoomItGrew) {
  // A handler that keeps failing (an error frame a branch) and a Gosub
  // recursion 500 deep that returns: what the stacks grew to is not held
  // for the runs after, whichever way the run ended.
  struct Case {
    const char* what;
    int result;
  };
  const Case cases[] = {{"failing handler", -E_TYPE}, {"deep Gosub", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UnitAssembler a;
    if (c.result != 0) {
      failing_handler(a);
    } else {
      a.assign(a.var("N"), a.integer(0));
      a.gosub("SUB");
      a.end();
      a.label("SUB");
      a.assign(a.var("N"), a.integer(1), '+');
      a.if_(a.op(ND_LT, a.var("N"), a.integer(500)));
      a.gosub("SUB");
      a.endif();
      a.ret();
    }
    ASSERT_EQ(ini_stk(), 0);  // (each case from stacks without room)
    const uint32_t before = tmg_used();
    EXPECT_EQ(run(a), c.result);
    EXPECT_EQ(get_gsd(), 0);
    // (the run's other memory, a few hundred bytes, stays: the variables)
    EXPECT_LT(tmg_used(), before + 500 * sizeof(GosubFrame));
  }
}

TEST_F(ExecLoopTest, ErrpGivesTheProcessOfTheLastError) {
  UnitAssembler a("PROC7");
  a.assign(a.var("Y"), a.op(ND_DIV, a.integer(1), a.integer(0)));
  EXPECT_EQ(run(a), -E_DIVZERO);
  raz_err();
  UnitAssembler b;
  b.assign(b.var("P"), b.node(FN_ERRP));
  EXPECT_EQ(run(b), 0);
  EXPECT_EQ(var("P"), "PROC7");
  char16_t w[8];
  EXPECT_EQ(errp_u(w, 8), 5);
  EXPECT_EQ(std::u16string(w), u"PROC7");
}

// The error line is UTF-8 (a UCS-2 name is written into it in UTF-8):
// errm_u gives each character once, not each of its bytes.
TEST(ErrmText, TheErrorLineIsReadAsUtf8) {
  raz_err();
  seterrw(E_DIVZERO, u"r\u00e9gl\u00e9 \u20ac");
  char16_t w[256];
  int n = errm_u(w, 256);
  std::u16string line(w);
  EXPECT_EQ(n, static_cast<int>(line.size()));
  EXPECT_NE(line.find(u"r\u00e9gl\u00e9 \u20ac"), std::u16string::npos);
  // A short room cuts at a character.
  char16_t cut[4];
  EXPECT_LE(errm_u(cut, 4), 3);
  // A byte that starts no sequence (an 8-bit name) stands for itself, and
  // the error being reported stays as it was.
  raz_err();
  seterr(E_DIVZERO, "ab\xe9z");
  errm_u(w, 256);
  EXPECT_EQ(std::u16string(w).rfind(u"ab\u00e9z", 0), 0u);
  EXPECT_EQ(err_last(), E_DIVZERO);
  raz_err();
}

TEST_F(ExecLoopTest, StartUpRegistersTmrium) {
  TearDown();
  set_sysv_init(sysv_ini);
  SetUp();
  set_sysv_init(nullptr);
  VarDesc* d = sysv_find(SV_TMRIUM);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->type, VT_BYTE);
  EXPECT_EQ(ini_exec(hook), 0);  // again: already there
}

// ---- the executor table ----

int probe_calls = 0;
int probe(CodeUnit* u, int i) {
  ++probe_calls;
  return ins_next(u, i);
}

int next_probe(CodeUnit* u, int i) {
  ++probe_calls;
  return next_i(u, i);
}

int end_probe(CodeUnit* u, int i) {
  ++probe_calls;
  return end_i(u, i);
}

int assign_probe(CodeUnit* u, int i) {
  ++probe_calls;
  return assign_i(u, i);
}

TEST_F(ExecLoopTest, LiveTableChanges) {
  EXPECT_EQ(exec_get(ST_FOR), for_i);
  EXPECT_EQ(exec_get(ST_ELSE), ins_next);
  EXPECT_EQ(exec_get(ST_READ), no_exec);
  EXPECT_EQ(exec_get(kOpAssign), assign_i);
  EXPECT_EQ(exec_get(kExecSlots), nullptr);
  EXPECT_EQ(st_ins(kExecSlots, probe), -E_INVALID);
  EXPECT_EQ(trc_exec(-1, &exec_master, probe), -E_INVALID);
  raz_err();

  UnitAssembler a;
  a.assign(a.var("N"), a.integer(1));
  a.assign(a.var("N"), a.integer(2));
  a.finish();
  ExecTable saved{};
  ASSERT_EQ(trc_exec(0, &saved, probe), 0);  // every slot traced
  probe_calls = 0;
  EXPECT_EQ(execute(a.unit(), 1, 0), 0);
  EXPECT_EQ(probe_calls, 2);
  EXPECT_EQ(var("N"), "?");  // the tracer ran instead of the assignment
  EXPECT_EQ(exec_master_get(kOpAssign), assign_i);
  ASSERT_EQ(ld_exec(&saved), 0);
  EXPECT_EQ(execute(a.unit(), 1, 0), 0);
  EXPECT_EQ(var("N"), "2");

  // A tracer in Next's, the assignment's or End's place sees every Next,
  // assignment or End, also those the loop would step itself: For I = 1
  // To 3 / For J = 1 To 4 / N = N + J / Next / Next (Integers) after
  // N = 0 runs Next 3 * 5 times and the assignments 1 + 3 * 4 times, and
  // the End after them once (the assignment behind it never). Run as a
  // kept call's run, by a walk of its start kept from case to case and
  // made again for each table (N = 0 done by its kept plan once made).
  renew();
  declare("I", VT_INT);
  declare("J", VT_INT);
  declare("N", VT_INT);
  UnitAssembler b;
  b.assign(b.var("N"), b.integer(0));
  b.for_(b.var("I"), b.integer(1), b.integer(3));
  b.for_(b.var("J"), b.integer(1), b.integer(4));
  b.assign(b.var("N"), b.op(ND_ADD, b.var("N"), b.var("J")));
  b.next();
  b.next();
  b.end();
  b.assign(b.var("N"), b.integer(99));
  b.finish();
  struct TracedCase {
    int opcode;  // 0: none traced
    ExecFn probe;
    int calls;
  };
  LeanWalk walk{};
  for (const TracedCase& c : {TracedCase{0, nullptr, 0}, TracedCase{ST_NEXT, next_probe, 15},
                              TracedCase{kOpAssign, assign_probe, 13},
                              TracedCase{ST_END, end_probe, 1}}) {
    SCOPED_TRACE(c.opcode);
    ExecTable plain = exec_live;
    if (c.opcode != 0) {
      ASSERT_EQ(trc_exec(c.opcode, &plain, c.probe), 0);
    }
    probe_calls = 0;
    EXPECT_EQ(execute_walk(b.unit(), 1, &walk), 0);
    EXPECT_EQ(probe_calls, c.calls);
    EXPECT_EQ(var("I"), "4");
    EXPECT_EQ(var("J"), "5");
    EXPECT_EQ(var("N"), "30");
    EXPECT_EQ(get_lpd(), 0);
    if (c.opcode != 0) {
      ASSERT_EQ(ld_exec(&plain), 0);
    }
  }

  ASSERT_EQ(exec_reg(ST_READ, probe), 0);  // a room installs its executor
  EXPECT_EQ(exec_get(ST_READ), probe);
  EXPECT_EQ(exec_master_get(ST_READ), probe);
  ini_exec_table();
  EXPECT_EQ(exec_get(ST_READ), no_exec);
}

}  // namespace
}  // namespace tmr
