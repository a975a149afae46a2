// server_formula_test.cpp - the server node table and the formula slots:
// what the server refuses (program variables, modes without key value,
// fields outside the record), key comparisons by mode, attach limits and
// formulas per link, the process-call table.
#include <cstring>

#include <gtest/gtest.h>

#include "core/mem/mem.h"
#include "core/tables/tables.h"
#include "core/units/units.h"
#include "data/server_formula/server_formula.h"
#include "lang/eval/eval.h"

namespace tmr {
namespace {

class ServerFormula : public ::testing::Test {
 protected:
  void SetUp() override {
    tmg_test_begin();
    ASSERT_EQ(Ini_malloc(64 * 1024, kZoneBackSystem), 0);
    raz_err();
    ASSERT_EQ(ini_fsr(), 0);
    ZoneHandle z = tmg_new(nullptr, purge_ok);
    t_ = static_cast<FsrTable*>(tmg_malloc(z, sizeof(FsrTable)));
    std::memset(static_cast<void*>(t_), 0, sizeof *t_);
    t_->zone = z;
    t_->reclen = 8;
    t_->rec = static_cast<uint8_t*>(tmg_malloc(z, 9));
    std::memset(t_->rec, 0, 9);
    ASSERT_GT(tblreg(t_), 0);
    // Own key 1: the integer at offset 0.
    CodeUnit* k = new_unit();
    t_->units[0] = k;
    t_->kfirst[1] = static_cast<uint16_t>(field(k, 0));
    t_->kparts[1] = 1;
  }
  void TearDown() override {
    tblunr(t_);
    tmg_test_end();
  }

  CodeUnit* new_unit() {
    CodeUnit* u = static_cast<CodeUnit*>(tmg_malloc(t_->zone, sizeof(CodeUnit)));
    std::memset(static_cast<void*>(u), 0, sizeof *u);
    u->zone = t_->zone;
    ini_ctx(u);
    return u;
  }
  int field(CodeUnit* u, int off) {
    return newep(u, ND_FIELD, t_->id, off, 0, VT_INT, 0);
  }
  int constant(CodeUnit* u, int v) {
    return newep(u, 302, stfint(u, v), 0, 0, VT_INT, 0);
  }
  // A key comparison on key 1 against the constant v in mode `mode`.
  int keycmp_node(CodeUnit* u, int mode, int v) {
    int c = constant(u, v);
    int key = newep(u, ND_KEYPART, 1, 0, 0, 0, 0);
    return newep(u, ND_KEYCMP, mode, c, key, t_->id, 0);
  }
  void set_rec(int32_t v) { wire_put32(t_->rec, v); }

  int eval_int(CodeUnit* u, int node) {
    TypedValue v{};
    int r = evafsr(&v, u, node);
    return r < 0 ? r : v.integer;
  }

  FsrTable* t_ = nullptr;
};

TEST_F(ServerFormula, RefusesWhatTheServerCannotEvaluate) {
  CodeUnit* u = new_unit();
  int var = newep(u, 309, 1, 0, 0, 0, 0);  // a program variable
  TypedValue v{};
  EXPECT_EQ(evafsr(&v, u, var), -E_NOTAVAIL);
  EXPECT_STREQ(err_name(), "309");
  raz_err();
  EXPECT_EQ(evafsr(&v, u, 0), -E_INVALID);
  EXPECT_EQ(evafsr(&v, u, 2), -E_INVALID);
  EXPECT_STREQ(err_name(), "evafsr");
  raz_err();
  // The runtime's table is in force again after each evaluation.
  NodeTable* before = node_active();
  evafsr(&v, u, var);
  EXPECT_EQ(node_active(), before);
  raz_err();
}

TEST_F(ServerFormula, OperatorsConstantsAndFields) {
  CodeUnit* u = new_unit();
  int f = field(u, 4);
  int c = constant(u, 3);
  int sum = newep(u, 258, 0, f, c, VT_INT, 0);
  int gt = newep(u, 267, 0, sum, c, VT_INT, 0);
  wire_put32(t_->rec + 4, 10);
  EXPECT_EQ(eval_int(u, sum), 13);
  EXPECT_EQ(eval_int(u, gt), 1);
  int past = newep(u, ND_FIELD, t_->id, 6, 0, VT_INT, 0);  // 6 + 4 > 8
  EXPECT_EQ(eval_int(u, past), -E_INVALID);
  int other = newep(u, ND_FIELD, 77, 0, 0, VT_INT, 0);  // not registered
  EXPECT_EQ(eval_int(u, other), -E_INVALID);
  raz_err();
}

TEST_F(ServerFormula, KeyComparisonByMode) {
  CodeUnit* u = new_unit();
  int ge = keycmp_node(u, RM_GE, 50);
  int eq = keycmp_node(u, RM_EQ, 50);
  int lt = keycmp_node(u, RM_LT, 50);
  struct Case {
    int32_t rec;
    int ge, eq, lt;
  } cases[] = {{50, 1, 1, 0}, {51, 1, 0, 0}, {49, 0, 0, 1}};
  for (const Case& c : cases) {
    set_rec(c.rec);
    EXPECT_EQ(eval_int(u, ge), c.ge) << c.rec;
    EXPECT_EQ(eval_int(u, eq), c.eq) << c.rec;
    EXPECT_EQ(eval_int(u, lt), c.lt) << c.rec;
  }
  for (int mode : {2, 4, 10, 12, 15}) {
    int n = keycmp_node(u, mode, 50);
    EXPECT_EQ(eval_int(u, n), -E_TYPE) << mode;
  }
  raz_err();
}

TEST_F(ServerFormula, AttachDetachAndLinks) {
  // Root 0: no condition, no slot.
  EXPECT_EQ(fsratt(t_, new_unit(), 0, 0), 0);
  int slots[4];
  for (int i = 0; i < 4; ++i) {
    CodeUnit* u = new_unit();
    int cond = keycmp_node(u, RM_EQ, 50);
    slots[i] = fsratt(t_, u, cond, i == 0 ? 2 : 3);
    EXPECT_EQ(slots[i], i + 1);
  }
  CodeUnit* fifth = new_unit();
  EXPECT_EQ(fsratt(t_, fifth, keycmp_node(fifth, RM_EQ, 50), 0), -E_NOMEM);
  raz_err();
  // The formula of link 2 filters link 2 only.
  set_rec(7);
  EXPECT_EQ(fsrtst(t_, 2), 0);
  EXPECT_EQ(fsrtst(t_, 0), 1);
  set_rec(50);
  EXPECT_EQ(fsrtst(t_, 2), 1);
  EXPECT_EQ(fsrdet(t_, 3), 0);
  EXPECT_EQ(fsrdet(t_, 3), 0);  // already free
  EXPECT_EQ(fsrdet(t_, 5), -E_INVALID);
  raz_err();
  // A unit whose lists loop is refused at attach; the slot stays free.
  CodeUnit* bad = new_unit();
  int a = constant(bad, 1);
  int b = constant(bad, 2);
  upepnx(bad, a, b);
  reinterpret_cast<ExprNode*>(bad->exp.buf)[b].next = static_cast<uint16_t>(a);
  EXPECT_EQ(fsratt(t_, bad, a, 0), -E_INVALID);
  EXPECT_EQ(t_->frm[3].unit, nullptr);
  raz_err();
}

TEST_F(ServerFormula, ProcessCallWithoutLoadedProcess) {
  TypedValue args[1]{};
  TypedValue res{};
  EXPECT_EQ(fsrxprc(RM_EQ, "", "PROC", args, 0, &res), -E_INVALID);
  EXPECT_STREQ(err_name(), "fsrxprc");
  EXPECT_EQ(fsrbsy(), 0);
  raz_err();
  // A loaded process runs through the data server's runner.
  static int calls = 0;
  fsr_set_runner([](CodeUnit*, const char*, TypedValue*, int n, TypedValue* r) {
    ++calls;
    r->type = VT_INT;
    r->integer = n + (fsrbsy() ? 100 : 0);
    return 0;
  });
  CodeUnit* p = new_unit();
  ASSERT_GE(fsr_proc_add("PROC", p), 0);
  ASSERT_EQ(fsrxprc(RM_EQ, "", "PROC", args, 1, &res), 0);
  EXPECT_EQ(res.integer, 101);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(fsrbsy(), 0);
  fsr_proc_clear();
  fsr_set_runner(nullptr);
}

}  // namespace
}  // namespace tmr
