// assign_sum_test.cpp - the flat way of NAME = NAME + e against the
// general way, on the same operands: same stored bytes, or the flat way
// declines and the general way decides (errors, conversions, range check).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "lang/exec/assign_sum_testkit.h"

namespace tmr {
namespace {

std::string field_bytes(VarDesc* d) {
  const uint8_t* p = adr_var(d, nullptr, 0);
  return p == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(p), var_esize(d));
}

class AssignSumTest : public ExecTest {
 protected:
  void check(const SumCase& c);
};

// Runs `V = start; [E = operand;] sum` (the sum by the general way, which
// leaves every reference resolved), then puts V back to its start and
// gives the same sum instruction to the flat way.
void AssignSumTest::check(const SumCase& c) {
  SCOPED_TRACE(std::string(c.start) + " " + c.op + " " + c.kind + c.operand);
  declare("V", c.type);
  if (std::strchr("IDMZP", c.kind) != nullptr) {
    declare("E", std::strchr("IMZ", c.kind) != nullptr ? VT_INT : VT_DECIMAL);
  }
  VarDesc* v = nullptr;  // found after the declarations, which move descriptors
  ASSERT_EQ(fnd_var(v_, "V", &v), 1);
  UnitAssembler a;
  int target = a.var("V");
  a.assign(target, a.decimal(c.start));
  int e = 0;
  switch (c.kind) {
    case 'i': e = a.integer(std::atoi(c.operand)); break;
    case 'd': e = a.decimal(c.operand); break;
    case 'V': e = a.var("V"); break;
    case 'M':
    case 'Z':
    case 'P':
      e = a.node(FN_MOD, 2, a.chain({a.var("E"), a.integer(c.kind == 'Z' ? 0 : 3)}));
      a.assign(a.var("E"), a.decimal(c.operand));
      break;
    default:
      e = a.var("E");
      a.assign(a.var("E"), a.decimal(c.operand));
  }
  int sum = c.form == 0 ? a.assign(target, a.op(c.op == '+' ? ND_ADD : ND_SUB, a.var("V"), e))
                        : a.assign(target, e, c.op);
  int r = run(a);
  expect_sum_as_general(
      a.unit(), sum, r, v, c.start, c.result, c.taken, [&] { return field_bytes(v); },
      [&] { return var("V"); });
}

TEST_F(AssignSumTest, SameBytesAsTheGeneralWayOrDeclined) {
  const SumCase cases[] = {
      {VT_DECIMAL, "0.5", 0, '+', 'I', "3", "3.5", true},
      {VT_DECIMAL, "99.99", 0, '+', 'i', "1", "100.99", true},  // carry into a new digit
      {VT_DECIMAL, "9999999999999999.5", 0, '+', 'I', "1", "10000000000000000.5", true},
      {VT_DECIMAL, "1234567890123456789012345678901.5", 0, '+', 'i', "1",
       "1234567890123456789012345678903", true},  // rounded at the 32nd digit
      {VT_DECIMAL, "-3.25", 0, '+', 'I', "5", "1.75", true},  // through zero
      {VT_DECIMAL, "-5", 0, '+', 'i', "5", "0", true},        // zero is positive
      {VT_DECIMAL, "5", 0, '-', 'I', "5", "0", true},
      {VT_DECIMAL, "0", 0, '-', 'I', "7", "-7", true},
      {VT_DECIMAL, "100", 0, '+', 'i', "-2147483647", "-2147483547", true},
      {VT_DECIMAL, "2.5", 0, '-', 'D', "0.25", "2.25", true},
      {VT_DECIMAL, "1.5", 0, '+', 'V', "", "3", true},
      {VT_DECIMAL, "0.001", 0, '+', 'd', "1e-30", "0.001000000000000000000000000001", true},
      {VT_DECIMAL, "9e79", 0, '+', 'd', "9e79", "E13", false},  // the sum's range check
      {VT_DECIMAL, "9e79", 1, '+', 'd', "9e79", "1.8e80", false},  // V += e: e alone checked
      {VT_DECIMAL, "1", 1, '-', 'I', "3", "-2", true},
      {VT_INT, "40", 1, '-', 'I', "2", "38", true},
      {VT_INT, "-7", 0, '+', 'i', "10", "3", true},
      {VT_INT, "2147483647", 0, '+', 'i', "1", "E13", false},  // beyond 32 bits
      {VT_INT, "-2147483647", 0, '-', 'I', "5", "E50", false},
      {VT_INT, "7", 0, '+', 'd', "1.5", "8", false},  // a Decimal into an Integer
      {VT_INT, "10", 0, '+', 'M', "-7", "9", true},  // the remainder takes a's sign
      {VT_DECIMAL, "0.5", 1, '+', 'M', "8", "2.5", true},
      {VT_INT, "1", 0, '-', 'Z', "5", "-4", true},  // a zero divisor leaves a
      {VT_INT, "2147483647", 0, '+', 'M', "4", "E13", false},
      {VT_DECIMAL, "0.5", 0, '+', 'P', "7.5", "2", false},  // a Decimal argument
  };
  for (const SumCase& c : cases) {
    renew();
    check(c);
  }
}

// Bytes of a raw decimal field that the general load normalises or
// rejects: the flat way gives what the general way gives, or declines.
TEST_F(AssignSumTest, StoredDecimalsOutOfNormalForm) {
  struct Raw {
    uint8_t bytes[kDecRawSize];
    const char* result;  // after V = V + 1, or "E<n>"
  } cases[] = {
      {{1, 0, 1, 2, 5, 0}, "6"},               // a trailing zero digit
      {{1, 0, 1, 1, 5, 0, 7, 7}, "6"},         // bytes beyond the count
      {{1, 0, 1, 1, 120}, "E13"},              // a digit above 99
  };
  for (const Raw& c : cases) {
    SCOPED_TRACE(c.result);
    renew();
    VarDesc* v = declare("V", VT_DECIMAL);
    UnitAssembler a;
    int target = a.var("V");
    a.assign(target, a.integer(0));
    int sum = a.assign(target, a.op(ND_ADD, a.var("V"), a.integer(1)));
    // The references resolved once, then the field given the bytes.
    ASSERT_EQ(run(a), 0);
    uint8_t* p = adr_var(v, nullptr, 0);
    std::memcpy(p, c.bytes, kDecRawSize);
    int taken = assign_flat(a.unit(), *gtins(a.unit(), sum), kept_rec(a.unit(), sum));
    sum_work_flush();  // the bytes are read: the working form written back, as the loop does
    raz_err();
    std::string fast = field_bytes(v);
    std::memcpy(p, c.bytes, kDecRawSize);
    symgen_inc();  // the general way: every reference found again
    int r = assign_i(a.unit(), sum);
    sum_work_flush();
    if (c.result[0] == 'E') {
      EXPECT_EQ(r, -std::atoi(c.result + 1));
      EXPECT_EQ(taken, 0);
      EXPECT_EQ(fast, std::string(reinterpret_cast<const char*>(c.bytes), kDecRawSize));
    } else {
      EXPECT_GE(r, 0);
      EXPECT_EQ(var("V"), c.result);
      if (taken == 1) {
        EXPECT_EQ(fast, field_bytes(v));
      }
    }
    raz_err();
  }
}

// A raw Decimal field that the flat way only reads keeps its own bytes (its
// working form is not written back), one it stores gets the bytes of its
// value.
TEST_F(AssignSumTest, FieldsOnlyReadKeepTheirBytes) {
  const uint8_t kRaw[kDecRawSize] = {1, 0, 1, 2, 5, 0};  // 5 with a trailing zero digit
  declare("V", VT_DECIMAL);
  declare("W", VT_DECIMAL);
  VarDesc* v = nullptr;  // found after the declarations, which move descriptors
  ASSERT_EQ(fnd_var(v_, "V", &v), 1);
  UnitAssembler a;
  int flat = a.assign(a.var("W"), a.op(ND_MUL, a.var("V"), a.integer(2)));
  ASSERT_EQ(run(a), 0);  // every reference resolved
  ASSERT_GE(assign_i(a.unit(), flat), 0);  // the translation made and kept
  sum_work_flush();
  std::memcpy(adr_var(v, nullptr, 0), kRaw, kDecRawSize);
  KeptRec* r = kept_rec(a.unit(), flat);
  ASSERT_TRUE(r != nullptr && r->way == kWayFlat);
  ASSERT_EQ(assign_flat_held(a.unit(), r), 1);
  sum_work_flush();  // as the loop does before any other statement
  EXPECT_EQ(var("W"), "10");
  EXPECT_EQ(field_bytes(v), std::string(reinterpret_cast<const char*>(kRaw), kDecRawSize));
  raz_err();
}

// An Integer constant loaded as one more than it is.
int load_plus_one(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const int r = loadint(v, u, n);
  v->integer += 1;
  return r;
}

// The kept ways (an assignment's translation, a Case's When values) made
// under one node table are not run under another, whether another table
// was put in force or the one in force was written between two runs.
TEST_F(AssignSumTest, KeptWaysLookAgainAfterTheNodeTableChanges) {
  for (const bool put_in_force : {true, false}) {
    SCOPED_TRACE(put_in_force);
    renew();
    declare("V", VT_INT);  // 0
    declare("X", VT_INT);
    declare("W", VT_INT);
    UnitAssembler a;
    a.assign(a.var("W"), a.var("V"));
    a.assign(a.var("X"), a.op(ND_ADD, a.var("V"), a.integer(1)));
    a.case_(a.var("V"));
    a.when({a.integer(1)});
    a.when({a.integer(0)});
    a.assign(a.var("W"), a.var("X"));
    a.endcase();
    ASSERT_EQ(run(a), 0);
    ASSERT_EQ(run(a), 0);  // the kept ways' second run
    EXPECT_EQ(var("X") + var("W"), "11");
    NodeTable t = *node_active();
    t.fn[ND_INT] = load_plus_one;
    NodeTable* saved = put_in_force ? node_use(&t) : nullptr;
    if (!put_in_force) node_set(node_active(), ND_INT, load_plus_one);
    const int r = run(a);
    put_in_force ? (void)node_use(saved) : (void)node_set(node_active(), ND_INT, loadint);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(var("X") + var("W"), "20");  // 0 + 2; When 2 and When 1 do not hold 0
  }
}

}  // namespace
}  // namespace tmr
