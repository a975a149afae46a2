// builtin_agg_test.cpp - the aggregate built-ins over texts compiled by the
// parser and run by the evaluator, with arrays declared in class V.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/values/values.h"
#include "core/text/text.h"
#include "lang/builtins/builtin_agg.h"
#include "lang/eval/eval.h"
#include "lang/parse/parse.h"
#include "lang/vars/vars.h"
#include "lang/vars/var_testkit.h"
#include "tests/support/test_support.h"

namespace tmr {
namespace {

std::string show(const TypedValue& v) {
  // Long texts are shown by their length and first character.
  std::string s = testkit::value_text(v);
  if (v.type == VT_LONGTEXT && wst_len(v.text) > 20) {
    char16_t first = wst_buf(v.text)[0];
    return "t:" + std::to_string(wst_len(v.text)) + "x" + (first < 128 ? static_cast<char>(first) : '#');
  }
  return s;
}

class AggTest : public VarTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(Ini_malloc(64 * 1024, kZoneBackSystem), 0);
    set_sysv_init(sysv_ini);
    VarTest::SetUp();
    set_sysv_init(nullptr);
    ini_nodes();
    ASSERT_EQ(ini_cmp(&cu_, 0), 0);
    VarDesc* a = int_array(v_, "A", 5, 1);
    for (int16_t i = 1; i <= 5; ++i) ASSERT_EQ(put_int(a, {i}, i), 0);
    // B(1..2, 1..3) holding 10 * i + j
    int32_t sz[2] = {2, 3};
    int16_t lo[2] = {1, 1};
    ASSERT_EQ(dcl_var(v_, "B", VT_INT, 0, sz, lo, 2, nullptr), 0);
    VarDesc* b;
    ASSERT_EQ(fnd_var(v_, "B", &b), 1);
    for (int16_t i = 1; i <= 2; ++i)
      for (int16_t j = 1; j <= 3; ++j) ASSERT_EQ(put_int(b, {i, j}, 10 * i + j), 0);
    int32_t three = 3;
    int16_t one = 1;
    ASSERT_EQ(dcl_var(v_, "T", VT_TEXT16, 20, &three, &one, 1, nullptr), 0);
    VarDesc* big = int_array(v_, "BIG", 120, 0);
    for (int16_t i = 0; i < 120; ++i) ASSERT_EQ(put_int(big, {i}, 1000 - i * 7), 0);
    VarDesc* rep = int_array(v_, "REP", 120, 0);
    for (int16_t i = 0; i < 120; ++i) ASSERT_EQ(put_int(rep, {i}, i == 119 ? 55 : i), 0);
    int32_t five = 5;
    ASSERT_EQ(dcl_var(v_, "DT", VT_DATE, 0, &five, &one, 1, nullptr), 0);
  }
  void TearDown() override {
    if (cu_.zone != 0) tmg_free(cu_.zone);
    VarTest::TearDown();
  }

  std::string eval(const std::string& text) {
    raz_cmp(&cu_);
    int root = cmp_str(&cu_, ("@" + text).c_str());
    if (root <= 0) return "parse " + std::to_string(-root);
    raz_err();
    TypedValue v{};
    int r = calcul(&v, &cu_, root);
    std::string s = r < 0 ? "E" + std::to_string(-r) + (err_name()[0] ? std::string(" ") + err_name() : "")
                          : show(v);
    tmp_free(&v);
    return s;
  }

  CodeUnit cu_{};
};

struct AggCase {
  const char* text;
  const char* want;
};

const AggCase kAggCases[] = {
    // min and max: types and their mixtures
    {"min(3, 1.5, 2)", "d:1.5"},
    {"min(3, 1)", "i:1"},
    {"max(3, 1.5, 2)", "i:3"},  // the winner keeps its own type
    {"min(2.5, 1)", "i:1"},
    {"min('b', 'a', 'c')", "t:a"},
    {"max('b', 'ab')", "t:b"},
    {"min('a', 1)", "E50 min"},
    {"min(1, 'a')", "E50 min"},
    {"max([2020/12/31], 5)", "E50 max"},
    {"min(4^0.5, 3)", "r:2"},
    // sums over arrays and ranges
    {"sum(A)", "i:15"},
    {"sum(A(2..4))", "i:9"},
    {"sum(A(2, 4))", "i:9"},
    {"sum(A(3))", "i:3"},
    {"sum(A(4..2))", "i:0"},
    {"sum(A, 10, A(5))", "i:30"},
    {"sum(B)", "i:102"},
    {"sum(B(1..2, 2..3))", "i:70"},
    {"sum(B(2, 1..3))", "i:66"},
    {"sum(A(0..2))", "E8 A(0)"},
    {"sum('ab', 'cd')", "t:abcd"},
    {"sum([2020/1/1], [2020/1/1])", "E10"},
    {"sum(2147483646, 2)", "E13"},
    {"prd(A)", "i:120"},
    {"prd(A(4..2))", "i:1"},
    {"prd(1.5, 2)", "d:3"},
    // average and variance
    {"avg(1, 2)", "d:1.5"},
    {"avg(2, 4)", "i:3"},
    {"avg(A)", "i:3"},
    {"avg(A(4..2))", "E53 avg"},
    {"var(1, 2, 3, 4)", "d:1.25"},
    {"var(A)", "i:2"},
    {"var(A(4..2))", "E53 var"},
    // find: the visit order of two dimensions (B(1,1), B(2,1), B(1,2) ...)
    {"find(5, 3, 5, 5)", "i:2"},
    {"find(5, 3, 4)", "i:0"},
    {"find(21, B)", "i:2"},
    {"find(12, B)", "i:3"},
    {"find(23, B)", "i:6"},
    {"find(1, 'a')", "E10"},
    {"find('b', T)", "i:0"},
    // uni
    {"uni(1, 2, 3)", "i:0"},
    {"uni(1, 2, 1)", "i:3"},
    {"uni(BIG)", "i:0"},
    {"uni(REP)", "i:120"},
    {"uni(1, 1.0)", "i:2"},
    // empty ranges give the init value of the array's type
    {"min(T(3..1))", "t:255x#"},
    {"max(T(3..1))", "t:"},
    {"min(A(3..1))", "i:2147483647"},
    {"max(A(3..1))", "i:-2147483648"},
    {"sum(T(3..1))", "t:"},
    {"sum(T)", "t:"},
    {"min(DT)", "D:0"},
};

// sigma with indcum or a variable as the counter, and where each ends.
TEST_F(AggTest, Sigma) {
  const struct {
    const char* text;
    const char* want;
    const char* after;  // the counter afterwards
  } kCases[] = {
      {"sigma(1, 10, indcum)", "i:55", "indcum i:11"},
      {"sigma(5, 1, 1)", "i:0", "indcum i:5"},
      {"sigma(I = 1, 3, I * I)", "d:14", "I d:4"},
      {"sigma(I = 3, 1, I)", "i:0", "I d:3"},
      {"sigma(J = 1, 2, J * 2)", "d:6", "J d:3"},
      {"sigma(K = 1, 3, 'a')", "t:aaa", "K d:4"},
      {"sigma(2147483646, 2147483647, 1)", "E13 sigma", "indcum i:2147483647"},
      {"sigma(1, 2, 1/0)", "E53", "indcum i:1"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(eval(c.text), c.want) << c.text;
    std::string after = c.after;
    std::string name = after.substr(0, after.find(' '));
    EXPECT_EQ(name + " " + eval(name), after) << c.text;
  }
}

TEST_F(AggTest, Cases) {
  for (const AggCase& c : kAggCases) EXPECT_EQ(eval(c.text), c.want) << c.text;
}

// A range of fewer indexes than the variable's dimensions fails in the load.
TEST_F(AggTest, RangeIndexCountMismatch) {
  EXPECT_EQ(eval("sum(B(1..2))"), "E55 B");
}

// The text-collection steps over a text array.
TEST_F(AggTest, TextCollection) {
  VarDesc* t;
  ASSERT_EQ(fnd_var(v_, "T", &t), 1);
  const char* texts[] = {"ab", "cdef", "g"};
  for (int16_t i = 1; i <= 3; ++i) {
    TypedValue v{};
    ASSERT_EQ(val_text(&v, 10), 0);
    ASSERT_EQ(wst_seta(v.text, texts[i - 1], 0), 0);
    v.type = VT_LONGTEXT;
    ASSERT_EQ(st_var(t, &i, 1, &v), 0);
    tmp_free(&v);
  }
  raz_cmp(&cu_);
  int root = cmp_str(&cu_, "@sum(T)");
  ASSERT_GT(root, 0);
  const ExprNode call = *gtep(&cu_, root);
  TypedValue r{};
  agr_text = AgrText{nullptr, 99, 0};
  ASSERT_EQ(agr_f(&r, &cu_, &call, nullptr, agr_cnt, nullptr), 0);
  EXPECT_EQ(r.integer, 3);
  EXPECT_EQ(agr_text.room, 4);
  char16_t buf[64] = {};
  agr_text = AgrText{buf, 7, 5};
  ASSERT_EQ(agr_f(&r, &cu_, &call, nullptr, agr_lines, nullptr), 0);
  EXPECT_EQ(std::u16string(buf), u"\nab\ncd");  // the room ran out in the second text
  char16_t cells[3 * 256] = {};
  agr_text = AgrText{cells, 0, 2};
  ASSERT_EQ(agr_f(&r, &cu_, &call, nullptr, agr_cells, nullptr), 0);
  EXPECT_EQ(std::u16string(cells), u"ab");
  EXPECT_EQ(std::u16string(cells + 256), u"cdef");
  EXPECT_EQ(cells[512], 0);
  // agr_chars: each element as one character while entries are wanted
  raz_cmp(&cu_);
  root = cmp_str(&cu_, "@sum(65, 66.7, 67)");
  ASSERT_GT(root, 0);
  const ExprNode chars = *gtep(&cu_, root);
  char16_t out[8] = {};
  agr_text = AgrText{out, 0, 2};
  raz_err();
  ASSERT_EQ(agr_f(&r, &cu_, &chars, nullptr, agr_chars, nullptr), 0);
  EXPECT_EQ(std::u16string(out), u"AB");
  EXPECT_EQ(err_first(), 0);
  tmp_free(&r);
}

}  // namespace
}  // namespace tmr
