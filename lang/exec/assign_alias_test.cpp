// assign_alias_test.cpp - NAME = NAME + e and NAME += e where NAME is a
// by-reference alias (a Variable parameter): the flat way, on the field
// of the variable the alias stands for, gives the bytes the general way
// gives through the alias, or declines; an alias of an element is read
// and written as that element, at the index its alias entry holds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "lang/exec/assign_sum_testkit.h"

namespace tmr {
namespace {

// How the alias V reaches the target W.
enum class Shape {
  kWhole,    // V of a scalar W
  kChain,    // V of X, X of a scalar W (a parameter passed on)
  kElement,  // V of W(2), W an array
};

class AssignAliasTest : public ExecTest {
 protected:
  void check(const SumCase& c, Shape shape);
  // An alias `name` in local class `into` of the whole of `target`, or of
  // its element `elem` (-1: whole).
  void bind(VarDesc* target, int into, const char* name, int type, int elem) {
    ArgRec a{};
    int32_t first = elem, count = 0;
    ASSERT_GE(set_rng(target, elem < 0 ? nullptr : &first, elem < 0 ? nullptr : &count,
                      elem < 0 ? 0 : 1, &a),
              1);
    ASSERT_EQ(add_vref(target, into, name, type, 0, nullptr, nullptr, 0, io_param, &a), 0);
  }
  // The bytes of W (its element 2 for an array).
  std::string bytes(Shape shape) {
    VarDesc* w = nullptr;
    EXPECT_EQ(fnd_var(v_, "W", &w), 1);
    int16_t two = 2;
    const uint8_t* p = adr_var(w, &two, shape == Shape::kElement ? 1 : 0);
    return p == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(p), var_esize(w));
  }
};

// Runs `V = start; V = V op e` (the general way, which leaves every
// reference resolved), then puts W back to its start and gives the same
// sum instruction to the flat way.
void AssignAliasTest::check(const SumCase& c, Shape shape) {
  SCOPED_TRACE(std::string(c.start) + " " + c.op + " " + c.kind + c.operand + " shape " +
               std::to_string(static_cast<int>(shape)));
  int32_t three = 3;
  int16_t zero = 0;
  ASSERT_EQ(dcl_var(v_, "W", c.type, 0, shape == Shape::kElement ? &three : nullptr,
                    shape == Shape::kElement ? &zero : nullptr, shape == Shape::kElement ? 1 : 0,
                    nullptr),
            0);
  VarDesc* w = nullptr;
  ASSERT_EQ(fnd_var(v_, "W", &w), 1);
  int call = cre_lcl("SUB");
  ASSERT_GT(call, 0);
  if (shape == Shape::kChain) {
    int outer = cre_lcl("OUTER");
    ASSERT_GT(outer, 0);
    bind(w, outer, "X", c.type, -1);
    VarDesc* x = nullptr;
    ASSERT_EQ(fnd_var(outer, "X", &x), 1);
    bind(x, call, "V", c.type, -1);
  } else {
    bind(w, call, "V", c.type, shape == Shape::kElement ? 2 : -1);
  }
  ASSERT_EQ(top_dftl(kKindL, call), 0);
  VarDesc* v = nullptr;
  ASSERT_EQ(fnd_var(call, "V", &v), 1);

  UnitAssembler a;
  int target = a.var("V");
  a.assign(target, a.decimal(c.start));
  // The sum's left operand names V through the target's own reference, as
  // the compiler gives one name one reference.
  const int ref = gtep(a.unit(), target)->oper;
  int e = 0;
  switch (c.kind) {
    case 'i': e = a.integer(std::atoi(c.operand)); break;
    case 'd': e = a.decimal(c.operand); break;
    default: e = a.node(309, ref);
  }
  int sum = c.form == 0
                ? a.assign(target, a.op(c.op == '+' ? ND_ADD : ND_SUB, a.node(309, ref), e))
                : a.assign(target, e, c.op);
  int r = run(a);
  expect_sum_as_general(
      a.unit(), sum, r, v, c.start, c.result, c.taken,
      [&] { return bytes(shape); },
      [&] { return var("W", shape == Shape::kElement ? 2 : INT32_MIN); });
}

TEST_F(AssignAliasTest, SameBytesAsTheGeneralWayThroughTheAliasOrDeclined) {
  const SumCase cases[] = {
      {VT_INT, "-7", 0, '+', 'i', "10", "3", true},
      {VT_INT, "40", 1, '-', 'i', "2", "38", true},
      {VT_INT, "21", 0, '+', 'V', "", "42", true},
      {VT_INT, "2147483647", 0, '+', 'i', "1", "E13", false},  // beyond 32 bits
      {VT_INT, "7", 0, '+', 'd', "1.5", "8", false},           // a Decimal into an Integer
      {VT_DECIMAL, "99.99", 0, '+', 'i', "1", "100.99", true},
      {VT_DECIMAL, "1.5", 0, '+', 'V', "", "3", true},
      {VT_DECIMAL, "2.5", 1, '-', 'd', "0.25", "2.25", true},
      {VT_DECIMAL, "9e79", 0, '+', 'd', "9e79", "E13", false},  // the sum's range check
  };
  for (Shape shape : {Shape::kWhole, Shape::kChain, Shape::kElement}) {
    for (const SumCase& c : cases) {
      renew();
      check(c, shape);
    }
  }
}

}  // namespace
}  // namespace tmr
