// eval_test.cpp - dispatch, the node table, the operand loads and the
// range-checked entries.
#include <gtest/gtest.h>

#include <cstring>

#include "lang/eval/eval_testkit.h"
#include "lang/parse/parse.h"
#include "lang/builtins/node_table_list.h"
#include "lang/eval/operator.h"

namespace tmr {
namespace {

using EvalTest = EvalFixture;

// With integer(1) as the only node, `last` is the highest node number, so node 0, one past it and
// -1 each fail in calcul with E_INVALID, and the node itself loads.
TEST_F(EvalTest, NodesOutsideThePoolFail) {
  int last = integer(1);
  EXPECT_EQ("E26 calcul", run(0));
  EXPECT_EQ("E26 calcul", run(last + 1));
  EXPECT_EQ("E26 calcul", run(-1));
  EXPECT_EQ("i:1", run(last));
}

// Each code gets a bare node. A code whose slot holds bad_node reports E4 with its number as the
// error name, and a built-in whose slot holds no_builtin reports E4 with the built-in's name.
TEST_F(EvalTest, CodesWithoutEvaluatorFailWithError4) {
  struct Case {
    int code;
    const char* want;
  };
  static const Case cases[] = {
      {69, "E4 69"},    // entete: a keyword without evaluator
      {113, "E4 113"},  // a function number without keyword
      {60, "E4 60"},    // and: an operator, never a call
      {0, "E4 0"},
      {300, "E4 300"},
      {FN_GRAPH_S, "E4 graph$"},  // a built-in without an evaluator
      {FN_FORMAT_S, "E4 format$"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.want, run(node(c.code))) << c.code;
}

// node_fill_std builds the table from its list. Two power codes share dpow and both string codes
// share loadstu. Codes with no evaluator get bad_node, and built-ins with no evaluator get
// no_builtin.
TEST_F(EvalTest, TheRuntimeTableFollowsItsList) {
  NodeTable t;
  node_fill_std(&t);
  EXPECT_EQ(&add_op, t.fn[ND_ADD]);
  EXPECT_EQ(&dpow, t.fn[ND_POW]);
  EXPECT_EQ(&dpow, t.fn[ND_POW2]);
  EXPECT_EQ(&loadstu, t.fn[ND_STR]);
  EXPECT_EQ(&loadstu, t.fn[ND_STR16]);
  EXPECT_EQ(&bad_node, t.fn[FN_ENTETE]);
  EXPECT_EQ(&bad_node, t.fn[ND_KEYCMP]);
  EXPECT_EQ(&no_builtin, t.fn[FN_GRAPH_S]);
  int builtin = 0;
  // Any slot that is not bad_node counts, including the no_builtin ones, so kNodeBuiltinRows
  // counts every built-in row of the list.
  for (int code = 1; code <= kKwFunctionMax; ++code) builtin += t.fn[code] != &bad_node;
  EXPECT_EQ(kNodeBuiltinRows, builtin);
  node_fill_bad(&t);
  // node_fill_bad leaves no slot, in or out of the built-in range, with any other entry.
  for (NodeFn f : t.fn) EXPECT_EQ(&bad_node, f);
}

TEST_F(EvalTest, SwitchingTheActiveTable) {
  NodeTable other;
  node_fill_bad(&other);
  int root = binary(ND_ADD, integer(1), integer(2));
  // node_use returns the table that was active, which is the fixture's own table from SetUp.
  NodeTable* was = node_use(&other);
  EXPECT_EQ(&table, was);
  EXPECT_EQ(&other, node_active());
  EXPECT_EQ("E4 258", run(root));
  // ND_INT has to be set as well, because under `other` the integer leaves would fail too. With
  // add mapped to sub_op, the sum 1 + 2 evaluates as 1 - 2 = -1.
  ASSERT_EQ(0, node_set(&other, ND_ADD, sub_op));
  ASSERT_EQ(0, node_set(&other, ND_INT, loadint));
  EXPECT_EQ("i:-1", run(root));
  // A null table makes node_std active.
  node_use(nullptr);
  EXPECT_EQ(&node_std, node_active());
  // The fixture's table is put back so later steps run under it; TearDown restores only `saved`.
  node_use(&table);
  EXPECT_EQ("i:3", run(root));
}

// An evaluator receives the node in its pool, and can find its number.
TEST_F(EvalTest, EvaluatorsSeeTheirNodeNumber) {
  // `seen` is static because only a lambda with no captures converts to the plain function pointer
  // node_set takes.
  static int seen = -1;
  ASSERT_EQ(0, node_set(&table, 382, [](TypedValue* v, CodeUnit* cu, const ExprNode* n) {
              seen = node_no(cu, n);
              v->type = VT_INT;
              v->integer = n->oper;
              return 0;
            }));
  // A node is built before k so that k's number is not the first one.
  integer(1);
  int k = node(382, 9);
  EXPECT_EQ("i:9", run(k));
  EXPECT_EQ(k, seen);
  // node_no gives 0 for any node not in the unit's pool: an unrelated node, node 0, and the slot
  // one past k.
  ExprNode outside{};
  EXPECT_EQ(0, node_no(&u, &outside));
  EXPECT_EQ(0, node_no(&u, gtep(&u, 0)));
  EXPECT_EQ(0, node_no(&u, gtep(&u, k + 1)));
}

TEST_F(EvalTest, NodeSetRefusesBadArguments) {
  NodeTable t;
  node_fill_bad(&t);
  // kNodeCodes is one past the last code, so both it and -1 are refused, as are a null evaluator
  // and a null table.
  EXPECT_EQ(-E_INVALID, node_set(&t, kNodeCodes, loadint));
  EXPECT_EQ(-E_INVALID, node_set(&t, -1, loadint));
  EXPECT_EQ(-E_INVALID, node_set(&t, 5, nullptr));
  EXPECT_EQ(-E_INVALID, node_set(nullptr, 5, loadint));
  EXPECT_STREQ("node_set", err_name());
  // node_get gives null for a code outside the table.
  EXPECT_EQ(nullptr, node_get(kNodeCodes));
}

TEST_F(EvalTest, IniNodesPutsTheListBack) {
  ASSERT_EQ(0, node_set(&node_std, FN_GRAPH_S, loadint));
  // ini_nodes refills node_std from the list, undoing the node_set above, and makes node_std
  // active again.
  ASSERT_EQ(0, ini_nodes());
  EXPECT_EQ(&no_builtin, node_std.fn[FN_GRAPH_S]);
  EXPECT_EQ(&node_std, node_active());
  node_use(&table);
}

TEST_F(EvalTest, OperandLoads) {
  EXPECT_EQ("i:-7", run(integer(-7)));
  EXPECT_EQ("d:12.25", run(decimal("12.25")));
  EXPECT_EQ("t:hello", run(text("hello")));
  EXPECT_EQ("t:", run(text("")));
  EXPECT_EQ("D:20241231", run(date(2024, 12, 31)));
  // The year/month/day 0/0/0 is the empty date, held as 0.
  EXPECT_EQ("D:0", run(date(0, 0, 0)));
  int ide = stfide(&u, "NAME");
  EXPECT_EQ("t:NAME", run(node(ND_IDENT, ide)));
  int inner = binary(ND_MUL, integer(6), integer(7));
  EXPECT_EQ("i:42", run(node(ND_SUBEXP, inner)));
  // A string node of the form stfcst makes (378).
  TypedValue s{};
  s.type = VT_LONGTEXT;
  s.text = wst_new(0, 8);
  ASSERT_NE(nullptr, s.text);
  ASSERT_EQ(0, wst_seta(s.text, "\xe9t\xe9", 0));
  // tmp_free releases s's text before the node is run, so the node's constant does not depend on
  // s.
  int k = stfcst(&u, &s);
  tmp_free(&s);
  ASSERT_GT(k, 0);
  EXPECT_EQ(ND_STR16, gtep(&u, k)->code);
  EXPECT_EQ("t:\xc3\xa9t\xc3\xa9", run(k));
}

TEST_F(EvalTest, LoadsCheckTheirPoolIndex) {
  integer(5);
  decimal("1.5");
  text("ab");
  stfide(&u, "X");
  struct Case {
    int code;
    int oper;
    const char* want;
  };
  // Each case uses index 0 or one past the pool's count. ND_STR and ND_IDENT have no index-0 case,
  // because loadstu and liden check only the upper bound.
  const Case cases[] = {
      {ND_INT, 0, "E26 loadint"},
      {ND_INT, u.ints.count + 1, "E26 loadint"},
      {ND_DATE, 0, "E26 loaddte"},
      {ND_DATE, u.ints.count + 1, "E26 loaddte"},
      {ND_DCB, 0, "E26 loaddcb"},
      {ND_DCB, u.dcb.count + 1, "E26 loaddcb"},
      {ND_STR, u.stu.count + 1, "E26 loadstu"},
      {ND_STR16, u.stu.count + 1, "E26 loadstu"},
      {ND_IDENT, u.ide.count + 1, "E26 liden"},
      {ND_SUBEXP, 0, "E26 calcul"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.want, run(node(c.code, c.oper))) << c.code;
}

TEST_F(EvalTest, LoadsFromEmptyPoolsFail) {
  // With an empty text or identifier pool, the null buffer makes even index 0 fail, and no Decimal
  // has been stored, so index 1 fails too.
  EXPECT_EQ("E26 loadstu", run(node(ND_STR, 0)));
  EXPECT_EQ("E26 liden", run(node(ND_IDENT, 0)));
  EXPECT_EQ("E26 loaddcb", run(node(ND_DCB, 1)));
}

TEST_F(EvalTest, ALoadReusesTheValuesText) {
  TypedValue v{};
  ASSERT_EQ(0, calcul(&v, &u, text("first")));
  WString* obj = v.text;
  // The integer result leaves v.text set. val_text keeps a text object that is not null, so the
  // next text load writes into the same object.
  ASSERT_EQ(0, calcul(&v, &u, integer(3)));
  EXPECT_EQ(VT_INT, v.type);
  ASSERT_EQ(0, calcul(&v, &u, text("second")));
  EXPECT_EQ(obj, v.text);
  EXPECT_EQ("t:second", show(v));
  tmp_free(&v);
}

// Texts of temporaries are reused once released: joins that hold more of
// them at once than are kept, evaluated again and again, each time give
// the same text.
TEST_F(EvalTest, JoinsOfManyTemporariesStayIntact) {
  const char* parts[] = {"ab", "c", "", "def", "g", "hi", "j"};
  int right = text(parts[6]);
  int left = text(parts[0]);
  // `right` nests to the right and `left` to the left, so the two trees hold their temporaries at
  // different depths for the same ten characters.
  for (int i = 5; i >= 0; --i) right = binary(ND_ADD, text(parts[i]), right);
  for (int i = 1; i <= 6; ++i) left = binary(ND_ADD, left, text(parts[i]));
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ("t:abcdefghij", run(right)) << round;
    EXPECT_EQ("t:abcdefghij", run(left)) << round;
    EXPECT_EQ("t:abcdefghijabcdefghij", run(binary(ND_ADD, right, left))) << round;
  }
}

// A unit read from outside may hold a cycle: evaluation stops with an error
// instead of exhausting the stack.
TEST_F(EvalTest, CyclicTreesFail) {
  // The node made its own operand loops forever unless the depth limit stops it.
  int a = node(ND_NEG, 0, 0);
  ASSERT_EQ(0, upephe(&u, a, a));
  EXPECT_EQ("E26 calcul", run(a));
  int b = node(ND_SUBEXP, 0);
  // A sub-expression whose operand is itself makes loadexp call calcul on the same node again and
  // again.
  gtep(&u, b)->oper = static_cast<uint16_t>(b);
  EXPECT_EQ("E26 calcul", run(b));
  // through the arithmetic operators, whose every level holds a frame of
  // their working form until the limit
  for (int code : {ND_ADD, ND_SUB, ND_MUL}) {
    int c = node(code, 0, 0, integer(1));
    ASSERT_EQ(0, upephe(&u, c, c));
    EXPECT_EQ("E26 calcul", run(c)) << code;
  }
  // the depth counter is back at 0: an ordinary tree still evaluates
  EXPECT_EQ("i:-2", run(unary(ND_NEG, integer(2))));
}

TEST_F(EvalTest, DeepButFiniteTreesEvaluate) {
  int root = integer(0);
  // The tree is a left chain 1000 levels deep, which stays under the depth limit.
  for (int i = 0; i < 1000; ++i) root = binary(ND_ADD, root, integer(1));
  EXPECT_EQ("i:1000", run(root));
}

TEST_F(EvalTest, CalchkRangeCheck) {
  struct Case {
    const char* operand;
    const char* want;
  };
  // Decimals and doubles at 1e80 in magnitude fail with E13, while just below it they pass. A
  // Decimal at 1e-83 comes back as the integer 0, but at 1e-81 it is kept.
  static const Case cases[] = {
      {"d1e80", "E13"},
      {"d-1e80", "E13"},
      {"d9.99999999e79", "d:9.99999999e79"},
      {"d1e-81", "d:1e-81"},
      {"d-1e-81", "d:-1e-81"},
      {"d1e-83", "i:0"},
      {"d0", "d:0"},
      {"f1e80", "E13"},
      {"f-1e80", "E13"},
      {"f9.99e79", "r:9.99e+79"},
      {"f1e-100", "r:1e-100"},
      {"i2147483647", "i:2147483647"},
      {"s'x'", "t:x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.want, run(operand(c.operand), calchk)) << c.operand;
  }
  TypedValue v{};
  // calchk returns the result's type: a Decimal flushed to zero reports VT_INT.
  EXPECT_EQ(VT_DECIMAL, calchk(&v, &u, decimal("2.5")));
  EXPECT_EQ(VT_INT, calchk(&v, &u, decimal("1e-83")));
  EXPECT_EQ(VT_DATE, calchk(&v, &u, date(2000, 1, 1)));
}

TEST_F(EvalTest, Calint) {
  struct Case {
    const char* operand;
    int rc;
    int32_t want;
  };
  // Decimals truncate toward zero. A value past int32 gives -E_BOUNDS and one past the range check
  // gives -E_RANGE, and each failure leaves `out` at 0, replacing the 99. A date gives its day
  // number.
  static const Case cases[] = {
      {"i-5", 0, -5},
      {"d2.75", 0, 2},
      {"d-2.75", 0, -2},
      {"f1e9", 0, 1000000000},
      {"d3000000000", -E_BOUNDS, 0},
      {"d1e80", -E_RANGE, 0},
      {"D1600/1/2", 0, 2},
  };
  for (const Case& c : cases) {
    int32_t out = 99;
    EXPECT_EQ(c.rc, calint(&u, operand(c.operand), &out)) << c.operand;
    EXPECT_EQ(c.want, out) << c.operand;
  }
}

TEST_F(EvalTest, Calstr) {
  char buf[8];
  int hello = text("hello");
  ASSERT_EQ(0, calstr(buf, sizeof buf, &u, hello));
  EXPECT_STREQ("hello", buf);
  // calstr copies at most size - 1 characters and terminates, so a size of 1 gives an empty
  // string.
  ASSERT_EQ(0, calstr(buf, 4, &u, hello));
  EXPECT_STREQ("hel", buf);
  ASSERT_EQ(0, calstr(buf, 1, &u, hello));
  EXPECT_STREQ("", buf);
  std::u16string wide = u"a\u0141b";  // a character above 255: its low byte
  int w = node(ND_STR, stfstu(&u, wide.c_str()));
  ASSERT_EQ(0, calstr(buf, sizeof buf, &u, w));
  EXPECT_EQ('\x41', buf[1]);
  // The buffer is filled with 'z' so that a failing call cannot look like a string written
  // earlier.
  std::memset(buf, 'z', sizeof buf);
  raz_err();
  // The type error is raised with an empty name, and a text joined to an integer fails the same
  // way.
  EXPECT_EQ(-E_TYPE, calstr(buf, sizeof buf, &u, integer(5)));
  EXPECT_STREQ("", err_name());
  EXPECT_EQ(-E_TYPE, calstr(buf, sizeof buf, &u, binary(ND_ADD, text("a"), integer(1))));
}

TEST(EvalValue, NegValAndTobool) {
  TypedValue v{};
  v.type = VT_DECIMAL;
  ASSERT_EQ(0, dcbasc(&v.decimal, "-3.5"));
  // Negating -3.5 gives a positive Decimal. tobool then returns 0 for a value that is not zero and
  // leaves the integer 1.
  ASSERT_EQ(0, neg_val(&v));
  EXPECT_EQ(1, dcbsgn(&v.decimal));
  EXPECT_EQ(0, tobool(&v));
  EXPECT_EQ(VT_INT, v.type);
  EXPECT_EQ(1, v.integer);
  v.type = VT_DOUBLE;
  v.real = 0.0;
  EXPECT_EQ(1, tobool(&v));
  EXPECT_EQ(0, v.integer);
  v.type = VT_DATE;
  v.date = 5;
  // A date fails with E_TYPE, and both tobool and neg_val leave its type as it was.
  EXPECT_EQ(-E_TYPE, tobool(&v));
  EXPECT_EQ(VT_DATE, v.type);
  EXPECT_EQ(-E_TYPE, neg_val(&v));
  v.type = VT_INT;
  v.integer = INT32_MIN;
  // -INT32_MIN has no int32 form, so the result becomes a Decimal that dcblng cannot bring back.
  ASSERT_EQ(0, neg_val(&v));
  EXPECT_EQ(VT_DECIMAL, v.type);
  int32_t back = 0;
  EXPECT_EQ(-E_BOUNDS, dcblng(&v.decimal, &back));
}

}  // namespace
}  // namespace tmr
