// value_sort_key_test.cpp - numbers of every kind compare by value,
// Integers among themselves on their own short way.
#include <gtest/gtest.h>

#include "core/values/value_sort_key.h"

namespace tmr {
namespace {

// Builds a bare value of the given type: an integer takes x truncated, and the Decimal conversion
// must succeed.
TypedValue number(int type, double x) {
  TypedValue v{};
  v.type = static_cast<uint16_t>(type);
  if (type == VT_INT) v.integer = static_cast<int32_t>(x);
  if (type == VT_DOUBLE) v.real = x;
  if (type == VT_DECIMAL) {
    EXPECT_EQ(dbldcb(&v.decimal, x), 0);
  }
  return v;
}

TEST(ValueSortKey, NumbersCompareByValue) {
  struct Case {
    int ta;
    double a;
    int tb;
    double b;
    int want;
  } cases[] = {
      {VT_INT, 3, VT_INT, 3, 0},
      {VT_INT, -2147483647.0 - 1, VT_INT, 2147483647.0, -1},
      {VT_INT, 2147483647.0, VT_INT, -1, 1},
      {VT_INT, -5, VT_DECIMAL, -5.5, 1},
      {VT_INT, 7, VT_DECIMAL, 7, 0},
      {VT_DECIMAL, 7.25, VT_INT, 7, 1},
      {VT_INT, 2, VT_DOUBLE, 2.5, -1},
      {VT_DOUBLE, -0.5, VT_INT, 0, -1},
  };
  // Each pair is also compared swapped; the result must negate, as a sort's comparison needs. The
  // -2147483648 against 2147483647 row shows the integer path keeps sign order.
  for (const Case& c : cases) {
    TypedValue a = number(c.ta, c.a), b = number(c.tb, c.b);
    ValueSortKey ka = sort_key_of(&a), kb = sort_key_of(&b);
    EXPECT_EQ(sort_key_cmp(ka, kb), c.want) << c.a << " " << c.b;
    EXPECT_EQ(sort_key_cmp(kb, ka), -c.want) << c.b << " " << c.a;
  }
}

}  // namespace
}  // namespace tmr
