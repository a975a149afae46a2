// label_call_test.cpp - label calls: what a call level saves and gives
// back, the closers of a level, the label-call trace, the result object
// of call_labx, and the figures built-ins evaluated in a process.
#include <cstdio>
#include <string>
#include <vector>

#include "lang/calls/label_call_testkit.h"
#include "lang/session/session.h"

namespace tmr {
namespace {

using LC = LabelCallTest;

int g_closed_level = -1;
int g_closer_calls = 0;
int closer(int level) {
  g_closed_level = level;
  ++g_closer_calls;
  return 0;
}
int failing_closer(int) { return seterr(E_INVALID, "closer"); }

// The lines of a label trace written to `f`, each cut before its clock
// (" : "), and `f` closed.
std::string label_trace_lines(FILE* f) {
  std::rewind(f);
  std::string lines;
  char buf[256];
  while (std::fgets(buf, sizeof buf, f) != nullptr) {
    std::string line(buf);
    lines += line.substr(0, line.find(" : ")) + "\n";
  }
  std::fclose(f);
  return lines;
}

TEST_F(LC, ACallGivesTheCallerItsStateBack) {
  ProcBuilder b;
  b.end();
  int l = b.ins(ST_ONERRGO, 0, 0, b.ide("H"), 0, 0);  // the callee sets its own
  b.label("SUB", l);
  b.set_next(l, b.count() + 1);
  int l2 = b.ins(ST_ONINTGO, 0, 0, b.ide("HI"), 0, 0);  // and one the caller has not
  b.set_next(l2, b.count() + 1);
  b.end();
  put_proc("MAIN", b);
  std::strcpy(exec_state.onerr_lab, "CALLER");
  std::strcpy(exec_state.onerr_proc, "MAIN");
  g_level_busy |= kLevHandler;  // (as Onerrgo marks it)
  exec_state.inter = 1;
  set_call_lvl(3);
  uint16_t before[kDftMax + 1];
  gt_dftl(kKindL, before, kDftMax + 1);
  ASSERT_EQ(add_cl_lev(closer), 0);
  g_closed_level = -1;
  CodeUnit* u = nullptr;
  ASSERT_GT(prg_load("MAIN", &u), 0);
  EXPECT_EQ(call_lab(u, "SUB", nullptr, kRunNewL | kRunDeclL, 0), 0);
  rls_prg(u);
  EXPECT_STREQ(exec_state.onerr_lab, "CALLER");
  EXPECT_STREQ(exec_state.onerr_proc, "MAIN");
  EXPECT_STREQ(exec_state.onint_lab, "");
  EXPECT_STREQ(exec_state.onint_proc, "");
  EXPECT_EQ(exec_state.inter, 1);
  EXPECT_EQ(call_lvl(), 3);
  EXPECT_EQ(g_closed_level, 5);  // what the call at level 4 opened, not the caller's
  uint16_t after[kDftMax + 1];
  gt_dftl(kKindL, after, kDftMax + 1);
  EXPECT_EQ(after[0], before[0]);
  EXPECT_EQ(dcl_class(), v_);
  exec_state.onerr_lab[0] = 0;
  exec_state.inter = 0;
}

// The caller's handler names come back whatever their lengths (each kept
// in the level's record, cut to its field), through calls that set none
// and calls that set their own.
TEST_F(LC, HandlerNamesComeBackWhateverTheirLengths) {
  ProcBuilder b;
  b.end();
  int l = b.ins(ST_ONERRGO, 0, 0, b.ide("H"), 0, 0);
  b.label("SETS", l);
  b.set_next(l, b.count() + 1);
  b.end();
  b.label("NONE", b.end());
  put_proc("MAIN", b);
  const std::string full(kLabelLen, 'L'), proc(kProcLen, 'P');
  struct Case {
    std::string int_lab, int_proc, err_lab, err_proc;
  } cases[] = {
      {"", "", "", ""},
      {"", "", "", "P"},
      {"I", "", "E", ""},
      {full, proc, full, proc},
  };
  CodeUnit* u = nullptr;
  ASSERT_GT(prg_load("MAIN", &u), 0);
  for (const Case& c : cases) {
    for (const char* label : {"NONE", "SETS"}) {
      SCOPED_TRACE(std::string(label) + " " + std::to_string(c.int_lab.size()));
      std::strcpy(exec_state.onint_lab, c.int_lab.c_str());
      std::strcpy(exec_state.onint_proc, c.int_proc.c_str());
      std::strcpy(exec_state.onerr_lab, c.err_lab.c_str());
      std::strcpy(exec_state.onerr_proc, c.err_proc.c_str());
      g_level_busy |= kLevHandler;
      ASSERT_EQ(call_lab(u, label, nullptr, kRunNewL | kRunDeclL, 0), 0);
      EXPECT_EQ(exec_state.onint_lab, c.int_lab);
      EXPECT_EQ(exec_state.onint_proc, c.int_proc);
      EXPECT_EQ(exec_state.onerr_lab, c.err_lab);
      EXPECT_EQ(exec_state.onerr_proc, c.err_proc);
    }
  }
  rls_prg(u);
  exec_state.onint_lab[0] = exec_state.onint_proc[0] = 0;
  exec_state.onerr_lab[0] = exec_state.onerr_proc[0] = 0;
}

// A call whose level record, handler names or lists' room cannot be had
// fails with error 31 and leaves the caller as it was; the next call goes
// through. The lists are longer than a mark holds in its record, so the
// level lends it room of its own, grown when they grow.
TEST_F(LC, ACallShortOfMemoryForItsLevelLeavesTheCallerAsItWas) {
  ProcBuilder b;
  b.label("SUB", b.end());
  put_proc("MAIN", b);
  CodeUnit* u = nullptr;
  ASSERT_GT(prg_load("MAIN", &u), 0);
  std::strcpy(exec_state.onerr_lab, "CALLER");
  auto list = [](int kind) {
    uint16_t l[kDftMax + 1];
    int n = gt_dftl(kind, l, kDftMax + 1);
    return std::vector<uint16_t>(l, l + n);
  };
  int fresh = 8;
  for (int files : {40, 200}) {
    std::vector<uint16_t> f;
    for (int i = 0; i < files; ++i) f.push_back(static_cast<uint16_t>(100 + i));
    f.push_back(0);
    ASSERT_EQ(st_dftl(kKindF, f.data()), 0);
    const std::vector<uint16_t> want_f = list(kKindF), want_l = list(kKindL);
    // A level's first call allocates its record, its names, its lists'
    // room in that order (each tried twice, the second time after a
    // purge); level 3's second round grows the room (tried once). Levels
    // from 16 on take a record for the call only.
    struct Try {
      int level, fail;
    } tries[] = {{fresh, 1}, {fresh + 1, 2}, {fresh + 2, 3}, {3, files == 200 ? 1 : 0},
                 {3, 0},     {20, 1},        {20, 2},        {20, 3},
                 {20, 0}};
    fresh += 3;
    for (const Try& t : tries) {
      int fail = t.fail;
      SCOPED_TRACE(std::to_string(files) + " entries, level " + std::to_string(t.level) +
                   ", allocation " + std::to_string(fail));
      set_call_lvl(t.level);
      tmg_inject_faults(fail, 2);
      int r = call_lab(u, "SUB", nullptr, kRunNewL | kRunDeclL, 0);
      tmg_inject_faults(0, 0);
      EXPECT_EQ(r, fail == 0 ? 0 : -E_NOMEM);
      EXPECT_EQ(call_lvl(), t.level);
      EXPECT_STREQ(exec_state.onerr_lab, "CALLER");
      EXPECT_EQ(list(kKindF), want_f);
      EXPECT_EQ(list(kKindL), want_l);
    }
  }
  rls_prg(u);
  exec_state.onerr_lab[0] = 0;
}

TEST_F(LC, AFailingCloserIsReportedAfterTheRestore) {
  ProcBuilder b;
  b.end();
  put_proc("MAIN", b);
  ASSERT_EQ(add_cl_lev(failing_closer), 0);
  ASSERT_EQ(add_cl_lev(closer), 0);
  ASSERT_EQ(add_cl_lev(closer), 0);  // once only
  g_closer_calls = 0;
  EXPECT_EQ(run("MAIN"), -E_INVALID);
  expect_error(E_INVALID, "closer");
  EXPECT_EQ(g_closer_calls, 1);
  EXPECT_EQ(call_lvl(), 0);
}

// A closer registered with its layer's count of what it holds open is
// called at a level's end only while the count is above 0; one without a
// count always is.
TEST_F(LC, ACloserWithNothingOpenIsNotCalled) {
  ProcBuilder b;
  b.end();
  put_proc("MAIN", b);
  int open = 0;
  ASSERT_EQ(add_cl_lev(closer, &open), 0);
  const struct {
    int open;
    int calls;
  } kRows[] = {{0, 0}, {1, 1}, {3, 1}, {0, 0}};
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.open);
    open = row.open;
    g_closer_calls = 0;
    g_closed_level = -1;
    EXPECT_EQ(run("MAIN"), 0);
    EXPECT_EQ(g_closer_calls, row.calls);
    EXPECT_EQ(g_closed_level, row.calls != 0 ? 2 : -1);
  }
  lab_test_reset();
  ASSERT_EQ(add_cl_lev(closer), 0);
  g_closer_calls = 0;
  EXPECT_EQ(run("MAIN"), 0);
  EXPECT_EQ(g_closer_calls, 1);
}

TEST_F(LC, TraceLevelZeroTracesOnlyCallsMadeAtTopLevel) {
  ProcBuilder b;
  b.ins(ST_CALL, 0, 2, b.ide("SUB"), 0, 0);
  b.end();
  int s = b.ins(ST_CALL, 0, 0, b.ide("SUB2"), 0, 0);
  b.label("SUB", s);
  b.set_next(s, b.count() + 1);
  b.end();
  int s2 = b.end();
  b.label("SUB2", s2);
  put_proc("MAIN", b);
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  set_lab_trace(f);
  CodeUnit* u = nullptr;
  ASSERT_GT(prg_load("MAIN", &u), 0);
  EXPECT_EQ(execute(u, 1, 0), 0);  // at top level: Call SUB, which calls SUB2
  rls_prg(u);
  set_lab_trace(nullptr);
  const std::string lines = label_trace_lines(f);
  std::string name = u->name;
  EXPECT_EQ(lines, name + ", SUB(1)\n" + name + ", SUB(0)\n");
}

// What a callee sets (a handler label, an event binding, the trace switched on or a closer
// registered by Read) holds through the calls it makes next and ends with its own call. MAIN
// calls SUB twice; SUB sets it, calls SUB2, then looks (Readlock).
TEST_F(LC, WhatACalleeSetsHoldsThroughItsCallsAndEndsWithIt) {
  static FILE* f = nullptr;
  static bool trace = false;
  static std::string seen;
  exec_reg(ST_READ, [](CodeUnit* u, int i) {
    return (trace ? set_lab_trace(f) : (void)add_cl_lev(closer)), int{gtins(u, i)->next};
  });
  exec_reg(ST_READLOCK, [](CodeUnit* u, int i) {
    seen += std::string(exec_state.onerr_lab) + (fnd_onevt(nullptr, 4) != 0 ? "+;" : ";");
    return int{gtins(u, i)->next};
  });
  struct Row {
    int kind;
    bool trace;
    const char* seen;  // in SUB after its Call SUB2, at each of its calls
    int closer_calls;  // at the ends of SUB2 and SUB
  } rows[] = {{ST_ONERRGO, false, "H;H;", 0}, {ST_ONEVENT, false, "+;+;", 0}, {ST_READ, true, ";;", 0},
              {ST_READ, false, ";;", 4}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.kind * 2 + row.trace);
    lab_test_reset();
    ASSERT_NE(f = std::tmpfile(), nullptr);
    trace = row.trace;
    seen.clear();
    g_closer_calls = 0;
    g_closed_level = -1;
    ProcBuilder b;  // 1 Call SUB / 2 Call SUB / 3 End / 4 SUB: the statement / 5 Call SUB2 / 6 Readlock
    // 7 End / 8 SUB2: End
    b.ins(ST_CALL, 0, 2, b.ide("SUB"), 0, 0);
    b.ins(ST_CALL, 0, 3, b.ide("SUB"), 0, 0);
    b.end();
    const int name = row.kind == ST_READ ? 0 : b.ide(row.kind == ST_ONERRGO ? "H" : "CONTROL");
    b.label("SUB", b.ins(row.kind, 0, 5, name, row.kind == ST_ONEVENT ? 8 : 0, 0));
    b.ins(ST_CALL, 0, 6, b.ide("SUB2"), 0, 0);
    b.ins(ST_READLOCK, 0, 7, 0, 0, 0);
    b.end();
    b.label("SUB2", b.end());
    const std::string proc = "M" + std::to_string(row.kind * 2 + row.trace);  // (a process of its own each)
    put_proc(proc, b);
    CodeUnit* u = nullptr;
    ASSERT_GT(prg_load(proc.c_str(), &u), 0);
    EXPECT_EQ(execute(u, 1, 0), 0) << err_last();
    EXPECT_EQ(seen, row.seen);
    EXPECT_STREQ(exec_state.onerr_lab, "");
    EXPECT_EQ(fnd_onevt(nullptr, 4), 0);
    EXPECT_EQ(g_closer_calls, row.closer_calls);
    EXPECT_EQ(g_closed_level, row.closer_calls != 0 ? 2 : -1);
    const std::string n = u->name;
    rls_prg(u);
    set_lab_trace(nullptr);
    // (at trace level 0, the calls made at level 0 alone: SUB's end once on, then SUB)
    EXPECT_EQ(label_trace_lines(f), row.trace ? n + ", SUB(0)\n" + n + ", SUB(1)\n" + n + ", SUB(0)\n" : "");
  }
  lab_test_reset();
}

TEST_F(LC, TheTraceHasALineForEachGosubAndReturnWhileItIsOpen) {
  ProcBuilder b;
  b.ins(ST_GOSUB, 0, 2, b.ide("BUMP"), 0, 3);  // the label found by the compiler
  b.end();
  int r = b.ins(ST_RETURN, 0, 0, 0, 0, 0);
  b.label("BUMP", r);
  put_proc("MAIN", b);
  for (bool open : {true, false}) {
    SCOPED_TRACE(open);
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    if (open) set_lab_trace(f);
    CodeUnit* u = nullptr;
    ASSERT_GT(prg_load("MAIN", &u), 0);
    EXPECT_EQ(execute(u, 1, 0), 0);
    rls_prg(u);
    set_lab_trace(nullptr);
    EXPECT_EQ(label_trace_lines(f), open ? std::string(u->name) + ", BUMP(2)\n, (0)\n" : "");
  }
}

TEST_F(LC, CallLabxSetsTheResultObjectForTheCallOnly) {
  ProcBuilder b;
  b.end();
  int l = b.ins(ST_END, 0, 0, b.cint(42), 0, 0);  // End with a result
  b.label("F", l);
  put_proc("MAIN", b);
  CodeUnit* u = nullptr;
  ASSERT_GT(prg_load("MAIN", &u), 0);
  TypedValue result{};
  EXPECT_EQ(call_labx(u, nullptr, "F", nullptr, &result), 0) << err_last();
  EXPECT_EQ(result.type, VT_INT);
  EXPECT_EQ(result.integer, 42);
  EXPECT_EQ(unit_result(u), nullptr);
  EXPECT_EQ(u->uses, 1u);
  rls_prg(u);
  tmp_free(&result);
}

TEST_F(LC, FiguresAndNamesAsBuiltIns) {
  for (const char* n : {"ONE", "TWO"}) put_tmr(n);
  CodeUnit* one = nullptr;
  ASSERT_GT(prg_load("ONE", &one), 0);
  CodeUnit* two = nullptr;
  ASSERT_GT(prg_load("TWO", &two), 0);
  rls_prg(two);
  ProcBuilder scratch;  // evaluates the arguments
  CodeUnit* s = scratch.unit();
  std::strcpy(s->name, "SCRATCH");
  auto arg = [&](int32_t v) {
    return ExprNode{0, 0, 1, static_cast<uint16_t>(scratch.cint(v)), 0, 0};
  };
  struct Case {
    NodeFn fn;
    int32_t arg;
    int32_t want;
  };
  for (const Case& c : {Case{progldd_f, 0, 2}, Case{progusd_f, 0, 1}, Case{progusd_f, 2, 0},
                        Case{progldd_f, 300, 0}}) {
    ExprNode n = arg(c.arg);
    TypedValue v{};
    EXPECT_EQ(c.fn(&v, s, &n), 0);
    EXPECT_EQ(v.type, VT_INT);
    EXPECT_EQ(v.integer, c.want);
  }
  ExprNode neg = arg(-1);
  TypedValue v{};
  EXPECT_EQ(progsiz_f(&v, s, &neg), -E_BOUNDS);
  expect_error(E_BOUNDS, "progsiz");
  ExprNode all = arg(0);
  EXPECT_EQ(progcan_f(&v, s, &all), 0);
  std::string text;
  for (int i = 0; i < wst_len(v.text); ++i) text += static_cast<char>(wst_buf(v.text)[i]);
  EXPECT_EQ(text, std::string(one->name) + two->name);
  tmp_free(&v);
  EXPECT_EQ(trtcou_f(&v, s, &all), 0);
  EXPECT_EQ(v.type, VT_LONGTEXT);
  EXPECT_EQ(wst_len(v.text), 7);
  tmp_free(&v);
  rls_prg(one);
  free_unit(s);
}

TEST_F(LC, TmrpnoNamesTheRunningUnitsFromTheTop) {
  ProcBuilder a, b, scratch;
  std::strcpy(a.unit()->name, "FIRST");
  std::strcpy(b.unit()->name, "SECOND");
  int depth = st_unit_depth();
  st_unit_hook(a.unit());
  st_unit_hook(b.unit());
  struct Case {
    int32_t n;
    const char* want;
  };
  for (const Case& c : {Case{0, "SECOND"}, Case{1, "FIRST"}, Case{depth + 2, ""}, Case{-1, ""}}) {
    ExprNode n{0, 0, 1, static_cast<uint16_t>(scratch.cint(c.n)), 0, 0};
    TypedValue v{};
    ASSERT_EQ(tmrpno_f(&v, scratch.unit(), &n), 0);
    std::string text;
    for (int i = 0; i < wst_len(v.text); ++i) text += static_cast<char>(wst_buf(v.text)[i]);
    EXPECT_EQ(text, c.want) << c.n;
    tmp_free(&v);
  }
  st_unit_hook(nullptr);
  st_unit_hook(nullptr);
  for (ProcBuilder* p : {&a, &b, &scratch}) free_unit(p->unit());
}

TEST_F(LC, StartUpStoresTheExecutorsAndBuiltIns) {
  ASSERT_EQ(ini_pr(7), 0);
  exec_set_loader(nullptr);
  ASSERT_EQ(ini_calls(), 0);
  EXPECT_EQ(prc_size(), 7);
  EXPECT_EQ(exec_loader().set_chain, &set_chain);
  EXPECT_EQ(exec_loader().unit_result, &unit_result);
  EXPECT_EQ(exec_loader().lab_trc, &lab_trc);
  EXPECT_EQ(exec_get(ST_CALL), &call_i);
  EXPECT_EQ(exec_get(ST_VBCALL), &call_i);
  EXPECT_EQ(exec_get(ST_ONKEY), &onkey_i);
  EXPECT_EQ(exec_get(ST_ONEVENT), &onevent_i);
  EXPECT_EQ(node_get(FN_TRTCOU), &trtcou_f);
  EXPECT_EQ(node_get(FN_TMRPNO), &tmrpno_f);
  EXPECT_EQ(node_get(FN_PROGCAN), &progcan_f);
  EXPECT_EQ(node_get(FN_PROGLDD), &progldd_f);
  ini_nodes();
}

}  // namespace
}  // namespace tmr
