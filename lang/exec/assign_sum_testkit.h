// assign_sum_testkit.h - the check the flat way's sums are held to:
// after the general way ran a sum instruction, the flat way given the
// same instruction from the same start leaves the same bytes, or declines
// and leaves the field untouched.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "lang/exec/assign.h"
#include "lang/exec/exec_loop_testkit.h"

namespace tmr {

// One sum of a table: V = V op e or V op= e on a V of `type` holding `start`.
struct SumCase {
  int type;             // of V (and of what V stands for)
  const char* start;    // V's value before
  int form;             // 0: V = V op e; 1: V op= e
  char op;              // '+' or '-'
  char kind;            // e: 'i' integer constant, 'd' decimal constant,
                        // 'I' Integer variable E, 'D' Decimal variable E, 'V' V itself,
                        // 'M' mod(E, 3) and 'Z' mod(E, 0) of an Integer E,
                        // 'P' mod(E, 3) of a Decimal E
  const char* operand;  // e's value
  const char* result;   // the target after the general way, or "E<n>"
  bool taken;           // the flat way applies
};

// r is what the general way's run of u returned; `result` the target's
// value it must have left (as a text) or "E<n>" for error n. v is the
// variable the flat way stores into, put back to `start` before it runs
// instruction `sum`; `taken` whether it must take it. `bytes()` gives the
// target's field, `value()` its value as a text.
template <class Bytes, class Value>
void expect_sum_as_general(CodeUnit* u, int sum, int r, VarDesc* v, const char* start,
                           const char* result, bool taken, Bytes bytes, Value value) {
  std::string general = bytes();
  if (result[0] == 'E') {
    EXPECT_EQ(r, -std::atoi(result + 1));
  } else {
    EXPECT_EQ(r, 0);
    EXPECT_EQ(value(), result);
  }
  raz_err();

  TypedValue s{};
  ASSERT_EQ(dcbasc(&s.decimal, start), 0);
  s.type = VT_DECIMAL;
  ASSERT_EQ(st_var(v, nullptr, 0, &s), 0);
  std::string before = bytes();
  int got = assign_flat(u, *gtins(u, sum), kept_rec(u, sum));
  sum_work_flush();  // a Decimal total's working form, written back as the loop would
  EXPECT_EQ(got, taken ? 1 : 0);
  if (got == 1) {
    EXPECT_EQ(bytes(), general);
  } else {
    EXPECT_EQ(bytes(), before);  // untouched when declined
  }
  raz_err();
}

}  // namespace tmr
