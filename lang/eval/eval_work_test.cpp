// eval_work_test.cpp - the Decimal operators in working form against the
// digit runs: trees of two operators over edge values give the value (to
// the last digit, exponent and sign), the type and the error that the
// typed-value arithmetic and cmpval (core/values) give step by step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/values/values.h"
#include "lang/eval/eval_testkit.h"
#include "lang/eval/eval_work.h"
#include "lang/eval/operator.h"

namespace tmr {
namespace {

// Signs, 16 and 17 base-100 digits, carries across all 16 digits, scales
// far apart, the range check's and the Decimal's exponent limits, zero,
// Integer limits, a Double and a text.
const char* const kEdges[] = {
    "i0", "i1", "i-1", "i7", "i100", "i2147483647", "i-2147483648",
    "d0.196", "d-0.5", "d1.5", "d3",
    "d12345678901234567890123456789012",       // 16 digits, all used
    "d-9999999999999999999999999999999.9",     // 16 digits, a carry away from 17
    "d0.99999999999999999999999999999999",     // 16 digits below 1
    "d0.00000000000000000000000000000001",     // one digit 16 places down
    "d4294967296.0000000000000000000005",      // a scale far from the units
    "d9.9999999999999999999999999999999e79",   // the largest the range check keeps
    "d1e79", "d-1e-79", "d1e-80",              // at and past the checked exponents
    "d1e100", "d-1e-110",                      // Decimals beyond them
    "d0", "f2.5", "s'ab'",
};

const uint16_t kArith[] = {ND_ADD, ND_SUB, ND_MUL, ND_DIV};
const uint16_t kCompare[] = {ND_GT, ND_GE, ND_LT, ND_LE, ND_EQ, ND_NE};

class WorkFormTest : public EvalFixture {
 protected:
  std::vector<int> leaves;

  void SetUp() override {
    EvalFixture::SetUp();
    for (const char* e : kEdges) leaves.push_back(operand(e));
  }

  // The digit runs' value of node i: its leaves loaded by calcul, its
  // operators applied by the typed-value arithmetic and cmpval.
  int digit_runs(TypedValue* v, int i) {
    const ExprNode* n = gtep(&u, i);
    if (n->code != ND_NEG && n->code != ND_ADD && n->code != ND_SUB && n->code != ND_MUL &&
        n->code != ND_DIV && (n->code < ND_GT || n->code > ND_NE))
      return calcul(v, &u, i);
    int r = digit_runs(v, n->first);
    if (r < 0) return r;
    if (n->code == ND_NEG) return neg_val(v);
    EvalTemp right;
    if ((r = digit_runs(&right.v, n->second)) < 0) return r;
    switch (n->code) {
      case ND_ADD: return val_add(v, &right.v);
      case ND_SUB: return val_sub(v, &right.v);
      case ND_MUL: return val_mul(v, &right.v);
      case ND_DIV: return val_div(v, &right.v);
    }
    int c = 0;
    if ((r = cmpval(v, &right.v, &c)) < 0) return r;
    const bool holds[] = {c > 0, c >= 0, c < 0, c <= 0, c == 0, c != 0};
    v->type = VT_INT;
    v->integer = holds[n->code - ND_GT] ? 1 : 0;
    return 0;
  }

  // The result to the byte: error and its name, or type and value, a
  // Decimal by exponent, sign and digits; then the same after the range
  // check of calchk.
  static std::string exact(int r, TypedValue* v) {
    if (r < 0) return show_error(r);
    std::string s = show(*v);
    if (v->type == VT_DECIMAL) {
      s += " e" + std::to_string(v->decimal.exponent) + " s" + std::to_string(v->decimal.sign) + " [";
      for (int k = 0; k < v->decimal.count; ++k) s += std::to_string(v->decimal.digits[k]) + " ";
      s += "]";
    }
    raz_err();
    r = val_range(v);
    return s + " / " + (r < 0 ? show_error(r) : show(*v));
  }

  std::string by_tree(int root) {
    raz_err();
    TypedValue v{};
    const int r = calcul(&v, &u, root);
    std::string s = exact(r, &v);
    tmp_free(&v);
    return s;
  }
  std::string by_digits(int root) {
    raz_err();
    TypedValue v{};
    const int r = digit_runs(&v, root);
    std::string s = exact(r, &v);
    tmp_free(&v);
    return s;
  }
  void set(int node, uint16_t code, int first, int second) {
    ExprNode* n = gtep(&u, node);
    n->code = code;
    n->first = static_cast<uint16_t>(first);
    n->second = static_cast<uint16_t>(second);
  }
  // Compares both ways on `root` over every triple of edges a, b, c, the
  // shape's nodes set by `shape`.
  template <typename Shape>
  void every_triple(int root, Shape shape, const char* what) {
    const size_t n = leaves.size();
    for (size_t a = 0; a < n; ++a)
      for (size_t b = 0; b < n; ++b)
        for (size_t c = 0; c < n; ++c) {
          shape(leaves[a], leaves[b], leaves[c]);
          ASSERT_EQ(by_digits(root), by_tree(root))
              << what << ": " << kEdges[a] << ", " << kEdges[b] << ", " << kEdges[c];
        }
  }
};

TEST_F(WorkFormTest, ArithmeticMatchesDigitRuns) {
  const int inner = node(ND_ADD), outer = node(ND_ADD), neg = node(ND_NEG);
  for (uint16_t o1 : kArith)
    for (uint16_t o2 : kArith) {
      const std::string ops = std::to_string(o1) + " " + std::to_string(o2);
      // (a o1 b) o2 c
      every_triple(outer, [&](int a, int b, int c) {
        set(inner, o1, a, b);
        set(outer, o2, inner, c);
      }, ("(a o1 b) o2 c " + ops).c_str());
      // a o1 -(b o2 c)
      every_triple(outer, [&](int a, int b, int c) {
        set(inner, o2, b, c);
        set(neg, ND_NEG, inner, 0);
        set(outer, o1, a, neg);
      }, ("a o1 -(b o2 c) " + ops).c_str());
    }
}

TEST_F(WorkFormTest, ComparisonsMatchDigitRuns) {
  const int inner = node(ND_ADD), root = node(ND_GT);
  for (uint16_t o : kArith)
    for (uint16_t t : kCompare) {
      const std::string ops = std::to_string(o) + " " + std::to_string(t);
      // (a o b) t c and a t (b o c): a computed Decimal against a loaded one
      every_triple(root, [&](int a, int b, int c) {
        set(inner, o, a, b);
        set(root, t, inner, c);
      }, ("(a o b) t c " + ops).c_str());
      every_triple(root, [&](int a, int b, int c) {
        set(inner, o, b, c);
        set(root, t, a, inner);
      }, ("a t (b o c) " + ops).c_str());
    }
}

// Orders the digit runs' dcbcmp gives, where the scales lie far apart or
// the magnitudes are near 100^16.
TEST_F(WorkFormTest, WorkcmpOrdersAsDcbcmp) {
  const char* const values[] = {"0", "1", "-1", "0.5", "100", "1e30", "1.0000000000000000000000000000001e30",
                                "99999999999999999999999999999999", "1e-70", "-1e-70", "1e48", "-1e48",
                                "123456789.12345678901234567890123"};
  for (const char* x : values)
    for (const char* y : values) {
      Decimal dx, dy;
      ASSERT_EQ(0, dcbasc(&dx, x));
      ASSERT_EQ(0, dcbasc(&dy, y));
      DecWork wx, wy;
      ASSERT_TRUE(dcbwork(&dx, &wx, kCheckExpMin, kCheckExpMax));
      ASSERT_TRUE(dcbwork(&dy, &wy, kCheckExpMin, kCheckExpMax));
      EXPECT_EQ(dcbcmp(&dx, &dy), workcmp(&wx, &wy)) << x << " : " << y;
    }
}

}  // namespace
}  // namespace tmr
