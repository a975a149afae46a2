// eval_testkit.h - a compiled unit to build expression trees in, for
// the evaluator's tests.
//
// The fixture owns a unit on a zone of its own and a node table of the
// runtime's contents with two test entries: kTestDouble loads the double
// `doubles[oper]` (the language has no double constants) and kTestCount
// counts its evaluations and loads the integer in its operand word. The
// table is active while a test runs.
//
// Values and results are written as short texts so that case tables stay
// readable:
//   operands  "i5" integer, "d1.5" decimal, "f2.5" double, "s'ab'" text,
//             "D2024/1/31" date (year/month/day, "D0/0/0" the empty date)
//   results   "i:5", "d:1.5", "r:2.5", "t:ab", "D:20240131", or the error
//             "E13" / "E50 0^0" (number and the first error's name)
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/units/units.h"
#include "core/values/values.h"
#include "core/mem/mem.h"
#include "lang/eval/eval.h"
#include "lang/eval/node_table.h"
#include "tests/support/test_support.h"

namespace tmr {

constexpr int kTestDouble = 384;
constexpr int kTestCount = 383;

class EvalFixture : public ::testing::Test {
 protected:
  CodeUnit u{};
  NodeTable table{};
  NodeTable* saved = nullptr;

  static inline std::vector<double>* doubles_ = nullptr;
  static inline int counted_ = 0;

  std::vector<double> doubles;

  static int load_double(TypedValue* v, CodeUnit*, const ExprNode* n) {
    v->real = (*doubles_)[n->oper];
    v->type = VT_DOUBLE;
    return 0;
  }
  static int load_counted(TypedValue* v, CodeUnit*, const ExprNode* n) {
    ++counted_;
    v->integer = n->oper;
    v->type = VT_INT;
    return 0;
  }

  void SetUp() override {
    u.zone = tmg_new(nullptr, nullptr);
    ASSERT_GT(u.zone, 0);
    ini_ctx(&u);
    node_fill_std(&table);
    ASSERT_EQ(0, node_set(&table, kTestDouble, load_double));
    ASSERT_EQ(0, node_set(&table, kTestCount, load_counted));
    saved = node_use(&table);
    doubles.assign(1, 0.0);
    doubles_ = &doubles;
    counted_ = 0;
    raz_err();
  }

  void TearDown() override {
    node_use(saved);
    tmg_free(u.zone);
    doubles_ = nullptr;
  }

  int counted() const { return counted_; }

  // ---- node builders ----

  int node(int code, int oper = 0, int first = 0, int second = 0) {
    int r = newep(&u, code, oper, first, second, 0, 0);
    EXPECT_GT(r, 0);
    return r;
  }
  int integer(int32_t i) { return node(302, stfint(&u, i)); }
  int decimal(const char* text) {
    Decimal d;
    EXPECT_EQ(0, dcbasc(&d, text));
    return node(303, stfdcb(&u, &d));
  }
  int dbl(double x) {
    doubles.push_back(x);
    return node(kTestDouble, static_cast<int>(doubles.size() - 1));
  }
  int text(const char* s) {
    std::u16string w(s, s + std::strlen(s));
    return node(306, stfstu(&u, w.c_str()));
  }
  int date(int y, int m, int d) {
    DateNum n = 0;
    EXPECT_EQ(0, ymd_date(&n, y, m, d, 0));
    return node(307, stfint(&u, n));
  }
  int counter(int value) { return node(kTestCount, value); }
  int unary(int code, int a) { return node(code, 0, a); }
  int binary(int code, int a, int b) { return node(code, 0, a, b); }

  // An operand written as in the header comment.
  int operand(const std::string& s) {
    switch (s[0]) {
      case 'i': return integer(static_cast<int32_t>(std::stoll(s.substr(1))));
      case 'd': return decimal(s.c_str() + 1);
      case 'f': return dbl(std::stod(s.substr(1)));
      case 's': return text(s.substr(2, s.size() - 3).c_str());
      case 'D': {
        int y = 0, m = 0, d = 0;
        EXPECT_EQ(3, std::sscanf(s.c_str() + 1, "%d/%d/%d", &y, &m, &d));
        return date(y, m, d);
      }
    }
    ADD_FAILURE() << "bad operand " << s;
    return 0;
  }

  // ---- results ----

  static std::string show(const TypedValue& v) { return testkit::value_text(v); }

  static std::string show_error(int r) {
    std::string s = "E" + std::to_string(-r);
    if (err_name()[0] != '\0') s += std::string(" ") + err_name();
    return s;
  }

  // Evaluates node i with `eval` (calcul by default) into a fresh value and
  // shows the result or the error.
  std::string run(int i, int (*eval)(TypedValue*, CodeUnit*, int) = calcul) {
    raz_err();
    TypedValue v{};
    int r = eval(&v, &u, i);
    std::string s = r < 0 ? show_error(r) : show(v);
    tmp_free(&v);
    return s;
  }
};

}  // namespace tmr
