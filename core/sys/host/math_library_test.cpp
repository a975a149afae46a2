// math_library_test.cpp - libm's functions through the table loaded at its
// first use.
#include "core/sys/host/math_library.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tmr {
namespace {

// Each entry is the function of its name: a slot filled from another symbol
// (sin for cos, log for log10) gives another value at these arguments.
TEST(MathLibrary, EachEntryIsTheFunctionOfItsName) {
  const MathLib& m = sys_math();
  EXPECT_EQ(&sys_math(), &m);  // loaded once
  struct One {
    const char* name;
    double (*got)(double);
    double (*want)(double);
    double x;
  };
  const One ones[] = {
      {"acos", m.acos, [](double x) { return std::acos(x); }, 0.3},
      {"asin", m.asin, [](double x) { return std::asin(x); }, 0.3},
      {"cos", m.cos, [](double x) { return std::cos(x); }, 0.7},
      {"cosh", m.cosh, [](double x) { return std::cosh(x); }, 0.7},
      {"exp", m.exp, [](double x) { return std::exp(x); }, 1.7},
      {"floor", m.floor, [](double x) { return std::floor(x); }, -2.5},
      {"log", m.log, [](double x) { return std::log(x); }, 7.0},
      {"log10", m.log10, [](double x) { return std::log10(x); }, 7.0},
      {"sin", m.sin, [](double x) { return std::sin(x); }, 0.7},
      {"sinh", m.sinh, [](double x) { return std::sinh(x); }, 0.7},
      {"sqrt", m.sqrt, [](double x) { return std::sqrt(x); }, 7.0},
      {"tan", m.tan, [](double x) { return std::tan(x); }, 0.7},
      {"tanh", m.tanh, [](double x) { return std::tanh(x); }, 0.7},
  };
  for (const One& c : ones) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.got, nullptr);
    EXPECT_DOUBLE_EQ(c.got(c.x), c.want(c.x));
  }
  struct Two {
    const char* name;
    double (*got)(double, double);
    double (*want)(double, double);
  };
  const Two twos[] = {
      {"atan2", m.atan2, [](double y, double x) { return std::atan2(y, x); }},
      {"fmod", m.fmod, [](double y, double x) { return std::fmod(y, x); }},
      {"pow", m.pow, [](double y, double x) { return std::pow(y, x); }},
  };
  for (const Two& c : twos) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.got, nullptr);
    EXPECT_DOUBLE_EQ(c.got(7.5, 2.25), c.want(7.5, 2.25));
  }
}

}  // namespace
}  // namespace tmr
