// debug_test.cpp - the debugger switch, the instruction description and the
// diagnostic variables' accessors on assembled processes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lang/calls/calls.h"
#include "core/wire/wire.h"
#include "lang/debug/debug.h"
#include "lang/debug/debug_internal.h"
#include "lang/exec/exec_loop_testkit.h"
#include "lang/parse/parse.h"
#include "lang/vars/vars.h"
#include "tests/support/test_support.h"

namespace tmr {
namespace {

class DebugTest : public ExecTest {
 protected:
  // The debugger state is reset before the system variables and diagnostics are registered, so a
  // class LDB or traced executor slots left by an earlier test cannot leak into this one.
  void SetUp() override {
    ExecTest::SetUp();
    dbg_test_reset();
    ASSERT_EQ(ini_varsys(s_), 0);
    ASSERT_EQ(ini_diag(), 0);
  }
  // The reset runs before the base teardown, so the executor slots are put back and LDB is deleted
  // while the base fixture's runtime still exists.
  void TearDown() override {
    dbg_test_reset();
    ExecTest::TearDown();
  }

  // The debugger process: INIDBG counts its runs in [V]ON, ENDDBG in
  // [V]OFF.
  void add_debugger() {
    declare("ON", VT_INT);
    declare("OFF", VT_INT);
    // The leading end() makes the process body finish at once, so only the INIDBG and ENDDBG
    // labels do anything; each adds 1 to its counter in class V.
    auto* a = new UnitAssembler("!debugger");
    a->end();
    a->label("INIDBG");
    a->assign(a->var("ON", {}, a->clref('V')),
              a->node(ND_ADD, 0, a->var("ON", {}, a->clref('V')), a->integer(1)));
    a->end();
    a->label("ENDDBG");
    a->assign(a->var("OFF", {}, a->clref('V')),
              a->node(ND_ADD, 0, a->var("OFF", {}, a->clref('V')), a->integer(1)));
    a->end();
    procs->add("!debugger", a->finish());
    units_.push_back(a);
  }

  // The buffer holds kDftMax + 1 entries, the same size switch_on uses, and is cut to the count
  // gt_dftl returns.
  std::vector<uint16_t> list8() {
    std::vector<uint16_t> l(kDftMax + 1);
    int n = gt_dftl(kKindL, l.data(), kDftMax + 1);
    l.resize(static_cast<size_t>(n));
    return l;
  }

  // Reads variable `number` of S element i as a short text.
  std::string read(int number, std::vector<int16_t> idx) {
    // A failing load shows as "err" and the positive error number, e.g. a return of -26 gives "err
    // 26".
    VarDesc* d = sysv_find(number);
    if (d == nullptr) return "?";
    TypedValue v{};
    int r = ld_var(d, idx.data(), static_cast<int>(idx.size()), &v);
    std::string out = r < 0 ? "err " + std::to_string(-r) : show(&v);
    tmp_free(&v);
    return out;
  }

  int write(int number, std::vector<int16_t> idx, TypedValue* v) {
    VarDesc* d = sysv_find(number);
    return d == nullptr ? -1 : st_var(d, idx.data(), static_cast<int>(idx.size()), v);
  }

  // The text is stored with room for 255 characters and released after the store, whatever st_var
  // returns.
  int write_text(int number, std::vector<int16_t> idx, const char* text) {
    TypedValue v{};
    v.type = VT_LONGTEXT;
    val_text(&v, 255);
    wst_seta(v.text, text, static_cast<int>(std::strlen(text)));
    int r = write(number, idx, &v);
    tmp_free(&v);
    return r;
  }

  std::vector<UnitAssembler*> units_;
  // The destructor runs after TearDown, so units built by the assemblers stay alive through the
  // reset that may still reach them.
  ~DebugTest() override {
    for (UnitAssembler* a : units_) delete a;
  }
};

TEST_F(DebugTest, SwitchedOnTwiceRunsInidbgOnceAndKeepsTheWholeLocalList) {
  add_debugger();
  // A session deep in calls: more local classes than any fixed prefix.
  std::vector<uint16_t> deep;
  // Forty entries, each class v_, make a kind-8 list longer than any fixed prefix would keep;
  // switch_on must restore all of it.
  for (int k = 0; k < 40; ++k) deep.push_back(static_cast<uint16_t>(v_));
  deep.push_back(0);
  st_dftl(kKindL, deep.data());
  const std::vector<uint16_t> before = list8();
  ASSERT_EQ(before.size(), 40u);

  ExecFn if_exec = exec_get(ST_IF);
  ASSERT_EQ(dbg_sw(1), 0);
  // The second call finds LDB alive and returns 0 without running INIDBG again, so ON stays at 1.
  ASSERT_EQ(dbg_sw(1), 0);
  EXPECT_EQ(var("ON"), "1");
  EXPECT_EQ(dbg_on(), 1);
  EXPECT_EQ(dbg_mode(), kDbgStep);
  EXPECT_EQ(list8(), before);
  // Opcode 0, the debugger's own statement and numbers past 214 are all redirected, not only
  // ordinary statements.
  for (int op : {0, static_cast<int>(ST_IF), static_cast<int>(ST_DBGAFF), 254, 256}) {
    EXPECT_EQ(exec_get(op), trace_i) << op;
  }

  // Off puts ST_IF's original executor back, runs ENDDBG once and leaves the kind-8 list as it was
  // before switching on.
  ASSERT_EQ(dbg_sw(0), 0);
  EXPECT_EQ(var("OFF"), "1");
  EXPECT_EQ(dbg_on(), 0);
  EXPECT_EQ(exec_get(ST_IF), if_exec);
  EXPECT_EQ(list8(), before);
}

TEST_F(DebugTest, AFailingInidbgLeavesTheDebuggerOff) {
  UnitAssembler* a = new UnitAssembler("!debugger");
  units_.push_back(a);
  // The failed label call makes switch_on delete LDB before any slot is redirected, so ST_IF keeps
  // its executor.
  a->end();  // no INIDBG label: the call fails with error 39
  procs->add("!debugger", a->finish());
  ExecFn if_exec = exec_get(ST_IF);
  EXPECT_EQ(dbg_sw(1), -E_NOLABEL);
  EXPECT_EQ(dbg_on(), 0);
  EXPECT_EQ(exec_get(ST_IF), if_exec);
  raz_err();
}

TEST_F(DebugTest, InstructionDescriptions) {
  declare("X", VT_INT);
  UnitAssembler a("P");
  struct Case {
    int index;
    const char* text;
  };
  std::vector<Case> cases;
  cases.push_back({a.ins(0), "Nop"});
  cases.push_back({a.ins(ST_GOTO, 0, a.ide("L1")), "Goto $L1"});
  cases.push_back({a.ins(ST_GOSUB, 0, a.ide("L2"), a.text("Q")), "Gosub $L2"});
  cases.push_back({a.ins(ST_CHAIN, 0, a.text("NEXT")), "Chain NEXT"});
  // The description never evaluates anything, so a variable as Chain's target leaves only "Chain "
  // with nothing after it.
  cases.push_back({a.ins(ST_CHAIN, 0, a.var("X")), "Chain "});
  cases.push_back({a.ins(ST_CALL, 0, a.ide("SUB")), "Call SUB"});
  cases.push_back({a.ins(254, 0, a.ide("HERE")), "Label $HERE"});
  cases.push_back({a.assign(a.var("X", {}, a.clref('V')), a.integer(1)), "[V]X = ..."});
  cases.push_back({a.assign(a.var("X"), a.integer(1)), "X = ..."});
  cases.push_back({a.assign(a.node(ND_SYSVAR, SV_TITRE), a.text("t")), "titre"});
  cases.push_back({a.assign_class(a.clref('V'), a.clref('M', "SCR")), "[V] = [M:SCR]"});
  cases.push_back({a.ins(ST_DBGAFF), "Dbgaff"});
  cases.push_back({a.ins(230), "??? 230 ???"});
  // An integer node is neither a variable nor a system variable, so describing this assignment
  // fails with E_INVALID.
  int bad = a.assign(a.integer(3), a.integer(1));
  CodeUnit* u = a.finish();
  for (const Case& c : cases) {
    char out[256];
    EXPECT_EQ(insdsc(u, c.index, out, sizeof out), 0);
    EXPECT_STREQ(out, c.text) << c.index;
  }
  char out[256];
  EXPECT_EQ(insdsc(u, bad, out, sizeof out), -E_INVALID);
  expect_error(E_INVALID, "insdsc");
  // One past the last instruction is outside the unit and is refused the same way.
  EXPECT_EQ(insdsc(u, gc_len(&u->ins) + 1, out, sizeof out), -E_INVALID);
  raz_err();
}

TEST_F(DebugTest, DiagnosticReadsAndWrites) {
  struct Case {
    int number;
    std::vector<int16_t> idx;
    const char* expect;
  } reads[] = {
      {SV_DBGLONG, {14}, "80"},         {SV_DBGLONG, {96}, "255"},
      {SV_DBGLONG, {106}, "255"},       {SV_DBGLONG, {50}, "0"},
      {SV_DBGLONG, {1, 2}, "err 26"},   {SV_DBGLONG, {-3}, "0"},
      {SV_DBGSTR, {106}, "[ ]3#"},      {SV_DBGSTR, {108}, "2.1"},
      {SV_DBGSTR, {5}, "err 4"},        {SV_DBGMODE, {2}, "0"},
      {SV_DBGMODE, {3}, "err 8"},       {SV_DBGMODE, {0, 1}, "err 8"},
      {SV_DBGLOG, {0}, "err 8"},        {SV_DBGLOG, {2}, ""},
  };
  for (const Case& c : reads) {
    EXPECT_EQ(read(c.number, c.idx), c.expect) << c.number << " " << c.idx[0];
    raz_err();
  }
  // dbglong(35) tunes the class layer.
  TypedValue v{};
  v.type = VT_INT;
  v.integer = 64;
  // Writing dbglong(35) passes the value through to the class layer's tuning word 3, and a read of
  // 35 returns it.
  EXPECT_EQ(write(SV_DBGLONG, {35}, &v), 0);
  EXPECT_EQ(var_tune(3), 64);
  EXPECT_EQ(read(SV_DBGLONG, {35}), "64");
  EXPECT_EQ(write(SV_DBGLONG, {40}, &v), -E_READONLY);
  expect_error(E_READONLY, "dbglong");
  // dbgmode(1) while dbgmode(0) is 0 does nothing at all.
  v.integer = 1;
  // While dbgmode(0) is 0, writing dbgmode(1) is ignored and still reads back as 0.
  EXPECT_EQ(write(SV_DBGMODE, {1}, &v), 0);
  EXPECT_EQ(read(SV_DBGMODE, {1}), "0");
  v.integer = 256;
  // 256 is out of range for dbgmode(2), so the write fails with E_RANGE.
  EXPECT_EQ(write(SV_DBGMODE, {2}, &v), -E_RANGE);
  EXPECT_EQ(write_text(SV_DBGSTR, {5}, "x"), -E_READONLY);
  // With no table layer installed, dbgstr(129) fails with E_NOCLASS.
  EXPECT_EQ(write_text(SV_DBGSTR, {129}, "x"), -E_NOCLASS);  // no table layer
  raz_err();
}

// A handler that leaves no integer is refused; byte totals never wrap.
TEST_F(DebugTest, DbglongHandlers) {
  // This handler leaves a double, not an integer, so the read of element 40 fails with E_INVALID
  // tagged "io_dbgl(1)".
  ASSERT_EQ(dbgl_set(40, [](TypedValue* v, int) {
              v->type = VT_DOUBLE;
              return 0;
            }),
            0);
  EXPECT_EQ(read(SV_DBGLONG, {40}), "err 26");
  expect_error(E_INVALID, "io_dbgl(1)");
  raz_err();
  // Elements run from 0 to 130, so 131 is the first index refused.
  EXPECT_EQ(dbgl_set(131, nullptr), -E_INVALID);
  raz_err();
  dbgl_set(40, nullptr);
  // Without a handler, element 40 reads as 0.
  EXPECT_EQ(read(SV_DBGLONG, {40}), "0");
  // Element 0 is one of the elements this layer serves itself; its value must be a positive
  // integer.
  int64_t held = std::stoll(read(SV_DBGLONG, {0}));
  EXPECT_GT(held, 0);
}

TEST_F(DebugTest, ClearingDbglogReleasesAllThreeTexts) {
  for (int16_t k = 1; k <= 3; ++k) ASSERT_EQ(write_text(SV_DBGLOG, {k}, "abc"), 0);
  EXPECT_EQ(read(SV_DBGLOG, {3}), "abc");
  EXPECT_NE(dbg_logtext(3), nullptr);
  VarDesc* d = sysv_find(SV_DBGLOG);
  // Clearing with no index releases the texts of elements 1 to 3, and each element then reads as
  // empty.
  ASSERT_EQ(raz_var(d, nullptr, 0), 0);
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(dbg_logtext(k), nullptr) << k;
    EXPECT_EQ(read(SV_DBGLOG, {static_cast<int16_t>(k)}), "") << k;
  }
  ASSERT_EQ(write_text(SV_DBGLOG, {2}, "x"), 0);
  int16_t two = 2;
  // Clearing with one index releases only that element's text.
  ASSERT_EQ(raz_var(d, &two, 1), 0);
  EXPECT_EQ(dbg_logtext(2), nullptr);
}

TEST_F(DebugTest, LocalTraceFilesArePrivateAndFollowNoLink) {
  namespace fs = std::filesystem;
  testkit::TempDir dir;
  const std::string path = dir.file("calls.trc");
  // dbgstr(131) opens the label trace; the file is created with owner read and write only, and an
  // empty name closes it again.
  ASSERT_EQ(write_text(SV_DBGSTR, {131}, path.c_str()), 0);
  EXPECT_NE(lab_trace(), nullptr);
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(write_text(SV_DBGSTR, {131}, ""), 0);
  EXPECT_EQ(lab_trace(), nullptr);
  // 133: the debug log of the channels to servers of kind 5.
  ASSERT_EQ(write_text(SV_DBGSTR, {133}, dir.file("chan.log").c_str()), 0);
  // dbgstr(133) sets one stream that both dbg_logstream and the server-channel debug log return.
  EXPECT_EQ(chn_getdbg(), dbg_logstream());
  EXPECT_NE(chn_getdbg(), nullptr);
  ASSERT_EQ(write_text(SV_DBGSTR, {133}, ""), 0);
  EXPECT_EQ(chn_getdbg(), nullptr);

  const std::string target = dir.write("target", "keep");
  const std::string link = dir.file("link.trc");
  fs::create_symlink(target, link);
  // A symbolic link at the path is refused; no stream is left open and the link's target keeps its
  // content.
  EXPECT_LT(write_text(SV_DBGSTR, {133}, link.c_str()), 0);
  EXPECT_EQ(dbg_logstream(), nullptr);
  EXPECT_EQ(dir.read("target"), "keep");
  raz_err();
}

}  // namespace
}  // namespace tmr
