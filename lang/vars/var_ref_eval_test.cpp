// var_ref_eval_test.cpp - references in compiled expressions: loading
// elements, index errors, the built-ins type, dim and the class built-ins,
// argument ranges, binding to declared dimensions, destinations of evalue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/units/units.h"
#include "lang/eval/eval.h"
#include "lang/parse/parse.h"
#include "lang/vars/var_class_internal.h"
#include "lang/vars/var_testkit.h"

namespace tmr {
namespace {

// A screen-field accessor stand-in.
int field_acc(VarDesc*, const int16_t*, int, TypedValue* value, TypedValue*) {
  // The accessor reports 0 for every element and writes only when a value pointer is given; type_f
  // treats any variable whose accessor equals the registered field accessor as type 8.
  if (value != nullptr) {
    value->type = VT_INT;
    value->integer = 0;
  }
  return 0;
}

// The fixture declares A with ten elements from index 1, each holding ten times its index (A(3) is
// 30); B as a 3 by 4 Integer array; T as three texts from index 1; FLD with the field accessor;
// and the system variable stat1.
class VarEvalTest : public VarTest {
 protected:
  void SetUp() override {
    VarTest::SetUp();
    ini_nodes();
    ASSERT_EQ(ini_cmp(&cu_, 0), 0);
    a_ = int_array(v_, "A", 10, 1);
    for (int16_t i = 1; i <= 10; ++i) ASSERT_EQ(put_int(a_, {i}, i * 10), 0);
    int32_t sz[2] = {3, 4};
    ASSERT_EQ(dcl_var(v_, "B", VT_INT, 0, sz, nullptr, 2, nullptr), 0);
    int32_t three = 3;
    int16_t one = 1;
    ASSERT_EQ(dcl_var(v_, "T", VT_TEXT16, 20, &three, &one, 1, nullptr), 0);
    VarDesc* t;
    ASSERT_EQ(fnd_var(v_, "T", &t), 1);
    const char* texts[] = {"ab", "cd", "ef"};
    for (int16_t i = 1; i <= 3; ++i) {
      TypedValue v{};
      ASSERT_EQ(val_text(&v, 10), 0);
      ASSERT_EQ(wst_seta(v.text, texts[i - 1], 0), 0);
      v.type = VT_LONGTEXT;
      ASSERT_EQ(st_var(t, &i, 1, &v), 0);
      tmp_free(&v);
    }
    ASSERT_EQ(dcl_var(v_, "FLD", VT_INT, 0, nullptr, nullptr, 0, field_acc), 0);
    // The registration makes type(FLD) give 8. TearDown clears it so that no later test sees this
    // accessor.
    set_fld_acc(field_acc);
    static uint8_t stat1[2] = {0, 7};
    ASSERT_EQ(add_var(s_, kw_tok(KW_SYSVAR, 26), VT_SHORT, 0, 1, stat1, nullptr), 0);
  }
  void TearDown() override {
    set_fld_acc(nullptr);
    if (cu_.zone != 0) tmg_free(cu_.zone);
    VarTest::TearDown();
  }

  // Compiles a text (with its mode character); the root node.
  int compile(const std::string& text) {
    // Each text is compiled into a reset unit, so the root returned refers only to that text's
    // nodes.
    raz_cmp(&cu_);
    int root = cmp_str(&cu_, text.c_str());
    EXPECT_GT(root, 0) << text;
    return root;
  }

  // Evaluates "@" text: "i:5", "t:ab", or "E8 A(0)" (error and first name);
  // a result that leaves an error behind says so.
  std::string eval(const std::string& text) {
    int root = compile("@" + text);
    if (root <= 0) return "parse";
    // The error state is cleared before evaluating, so the error code and name reported belong to
    // this expression alone. The " with error" suffix catches built-ins that succeed but leave an
    // error behind, such as type(NOPE) giving -1.
    raz_err();
    TypedValue v{};
    int r = calcul(&v, &cu_, root);
    std::string s;
    if (r < 0) {
      s = "E" + std::to_string(-r);
      if (err_name()[0] != 0) s += std::string(" ") + err_name();
    } else if (v.type == VT_INT) {
      s = "i:" + std::to_string(v.integer);
    } else if (v.type == VT_LONGTEXT) {
      s = "t:";
      // Each UTF-16 unit is narrowed to a char, which is faithful only for the ASCII texts these
      // tests store.
      for (const char16_t* p = wst_buf(v.text); *p; ++p) s += static_cast<char>(*p);
    } else {
      s = "type " + std::to_string(v.type);
    }
    if (r >= 0 && err_first() != 0) s += " with error " + std::to_string(err_first());
    tmp_free(&v);
    raz_err();
    return s;
  }

  CodeUnit cu_{};
  VarDesc* a_ = nullptr;
};

struct TextCase {
  std::string text;
  std::string want;
};

TEST_F(VarEvalTest, ElementsOfCompiledReferences) {
  // A(40000) and A(-40000) fail with error 50 at the -32768..32767 index check before any bound is
  // tested. A(0) and A(11) pass that check and fail as out-of-range elements. [S]A(1) and [V]stat1
  // show that a class prefix limits the search.
  const TextCase cases[] = {
      {"A(3)", "i:30"},
      {"A(2)+A(10)", "i:120"},
      {"[V]A(4)", "i:40"},
      {"A(0)", "E8 A(0)"},
      {"A(11)", "E8 A(11)"},
      {"A(1,1)", "E55 A"},
      {"A(40000)", "E50 A"},
      {"A(-40000)", "E50 A"},
      {"A(1,1,1,1,1)", "E55 A"},
      {"NOPE", "E6 NOPE"},
      {"[M]X", "E6 X"},
      {"[S]A(1)", "E6 A"},
      {"B(2,3)", "i:0"},
      {"T(2)", "t:cd"},
      {"stat1", "i:7"},
      {"[V]stat1", "E6 stat1"},
  };
  for (const TextCase& k : cases) EXPECT_EQ(eval(k.text), k.want) << k.text;
}

// Each case names its variable twice because the second reference takes the path for an already
// resolved whole Integer. For example, A(I)+A(I) is 40+40 = 80 on both paths. K = 40000 still
// fails with error 50, because the range check follows index_value.
TEST_F(VarEvalTest, IndexesFromIntegerVariablesAndConstants) {
  // The second reference of each pair finds its index variable resolved.
  const struct {
    const char* name;
    int32_t value;
  } vars[] = {{"I", 4}, {"J", 0}, {"K", 40000}, {"M", -40000}};
  for (const auto& w : vars) {
    ASSERT_EQ(dcl_var(v_, w.name, VT_INT, 0, nullptr, nullptr, 0, nullptr), 0);
    VarDesc* d = nullptr;
    ASSERT_EQ(fnd_var(v_, w.name, &d), 1);
    ASSERT_EQ(put_int(d, {}, w.value), 0);
  }
  // A Decimal index variable goes through the evaluator, resolved or not.
  ASSERT_EQ(dcl_var(v_, "D", VT_DECIMAL, 0, nullptr, nullptr, 0, nullptr), 0);
  VarDesc* dd = nullptr;
  ASSERT_EQ(fnd_var(v_, "D", &dd), 1);
  ASSERT_EQ(put_int(dd, {}, 3), 0);
  const TextCase cases[] = {
      {"A(I)+A(I)", "i:80"},
      {"A(D)+A(D)", "i:60"},
      {"A(I+1)+A(I-1)", "i:80"},
      {"A(J)+A(J)", "E8 A(0)"},
      {"A(K)+A(K)", "E50 A"},
      {"A(M)+A(M)", "E50 A"},
      {"A(10)+A(1)", "i:110"},
      {"B(I-2,I-1)+B(I-2,I-1)", "i:0"},
      {"B(I,I)", "E8 B(4)"},
      {"A(NOPE)+A(NOPE)", "E6 NOPE"},
  };
  for (const TextCase& k : cases) EXPECT_EQ(eval(k.text), k.want) << k.text;
}

TEST_F(VarEvalTest, AnIndexChainBackToItsReferenceFails) {
  // The test name says the reference is made to lead back to itself through its index chain.
  // RefDepth stops the recursion with error 26 named "var_inf".
  int root = compile("@A(1)");
  ASSERT_EQ(upephe(&cu_, root, root), 0);
  TypedValue v{};
  EXPECT_EQ(calcul(&v, &cu_, root), -E_INVALID);
  expect_error(E_INVALID, "var_inf");
}

TEST_F(VarEvalTest, TypeAndDim) {
  ASSERT_EQ(dcl_var(v_, "DEC", VT_DECIMAL, 0, nullptr, nullptr, 0, nullptr), 0);
  const TextCase cases[] = {
      {"type(A)", "i:4"},        {"type(T)", "i:30"},       {"type(DEC)", "i:7"},
      {"type(FLD)", "i:8"},      {"type(stat1)", "i:2"},    {"type(NOPE)", "i:-1"},
      {"type([M]X)", "i:-1"},    {"dim(A)", "i:10"},
      {"dim(A,0)", "i:1"},       {"dim(A,-1)", "i:1"},      {"dim(B,2)", "i:4"},
      {"dim(B,0)", "i:2"},       {"dim(B,-2)", "i:0"},      {"dim(B,3)", "E50 dim"},
      {"dim(B,-3)", "E50 dim"},  {"dim(NOPE)", "i:-1"},
  };
  for (const TextCase& k : cases) EXPECT_EQ(eval(k.text), k.want) << k.text;
  // The parser refuses other arguments; a damaged unit may still hold them.
  for (int code : {FN_TYPE, FN_DIM}) {
    raz_cmp(&cu_);
    TypedValue one{};
    one.type = VT_INT;
    one.integer = 1;
    int arg = stfcst(&cu_, &one);
    ASSERT_GT(arg, 0);
    int call = newep(&cu_, code, 1, arg, 0, 0, 0);
    ASSERT_GT(call, 0);
    TypedValue v{};
    EXPECT_EQ(calcul(&v, &cu_, call), -E_BOUNDS);
    expect_error(E_BOUNDS, kw_name(KW_FUNCTION, code));
  }
  // Text types give 10 plus the size code (TEXT16 with 255 gives 265), and the other types ignore
  // the code. 999 reaches the default branch, which returns -E_INVALID named "type_f".
  struct TypeCase {
    int type, code, want;
  } types[] = {{0, 0, -1},       {VT_BYTE, 0, 1},  {VT_SHORT, 0, 2},      {VT_INT, 0, 4},
               {VT_DECIMAL, 8, 7}, {VT_FLOAT, 0, 5}, {VT_DOUBLE, 0, 6},     {VT_TEXT8, 12, 22},
               {VT_TEXTZ, 5, 15}, {VT_TEXT16, 255, 265}, {VT_DATE, 0, 3}, {VT_PACKED, 0x52, 9},
               {VT_BINARY, 3, 522}, {VT_LONGTEXT, 0, 523}, {999, 0, -E_INVALID}};
  for (const TypeCase& k : types) EXPECT_EQ(type_f(k.type, k.code), k.want) << k.type;
  expect_error(E_INVALID, "type_f");
}

TEST_F(VarEvalTest, ClassBuiltIns) {
  const std::string v = std::to_string(v_);
  // clanam(0) fails because arg_class refuses a class number <= 0. 999 names no existing class, so
  // it gives 0, an empty name and level 0. clasiz passes p + 4 to inf_class, and a negative second
  // argument fails with error 50.
  const TextCase cases[] = {
      {"clanam([V])", "t:[V]"},
      {"clanam(" + v + ")", "t:[V]"},
      {"clalev([V])", "i:1"},
      {"clalev(999)", "i:0"},
      {"clanam(999)", "t:"},
      {"clanam(0)", "E50 clanam"},
      {"clalev([M])", "E7 [M]"},
      {"clanbs([V],1)", "i:4"},
      {"clanbs([V],7)", "i:0"},
      {"clasiz([V],2)", "i:4096"},
      {"clavar([V],1)", "t:A"},
      {"clavar([V],9)", "t:"},
      {"clavar([V],-1)", "E50 clavar"},
      {"clanbs(" + v + ",-1)", "E50 clanbs"},
  };
  for (const TextCase& k : cases) EXPECT_EQ(eval(k.text), k.want) << k.text;
}

// For a bound, count = upper - first + 1. So A(2..4) gives {2, 3}, and A(4..2) gives -1, which
// set_rng refuses. A(9..12) gives 4 elements starting at 9, past A's ten, so it fails with
// E_INDEX. A single index with no bound gives count 0.
TEST_F(VarEvalTest, ArgumentRangesOfReferences) {
  struct Case {
    const char* text;
    int want;
    std::vector<int> got;  // first and count of each dimension
    const char* error;
  } cases[] = {
      {"#A(2..4)", 1, {2, 3}, ""},
      {"#A", 0, {1, 10}, ""},
      {"#A(5)", 1, {5, 0}, ""},
      {"#B(1, 0..2)", 2, {1, 0, 0, 3}, ""},
      {"#B(1..2)", 1, {1, 2, 0, 4}, ""},
      {"#A(4..2)", -E_BOUNDS, {}, "A"},
      {"#A(9..12)", -E_INDEX, {}, "A"},
      {"#NOPE(1..2)", -E_NOVAR, {}, "NOPE"},
  };
  for (const Case& k : cases) {
    int root = compile(k.text);
    raz_err();
    ArgRec a{};
    EXPECT_EQ(rg_vref(&cu_, root, &a), k.want) << k.text;
    if (k.want < 0) {
      expect_error(-k.want, k.error);
      continue;
    }
    std::vector<int> got;
    for (int d = 0; d < a.ndims; ++d) {
      got.push_back(a.first[d]);
      got.push_back(a.count[d]);
    }
    EXPECT_EQ(got, k.got) << k.text;
  }
}

// With sizes {3}, #A(2..4) binds because 4 - 2 + 1 = 3: first 2, position 0. Unindexed #A keeps
// first 0 and position -1. All sizes 0 yield one dimension of count 1. Size 4 mismatches
// (E_INDEX), and a second nonzero size finds no index (E_NINDEX).
TEST_F(VarEvalTest, BindingRangesToDeclaredDimensions) {
  struct Case {
    const char* text;
    std::vector<int32_t> sizes;
    int want;
    std::vector<int> got;  // first, count, position of each bound dimension
  } cases[] = {
      {"#A(2..4)", {3, 0, 0, 0}, 1, {2, 3, 0}},
      {"#A", {3, 0, 0, 0}, 1, {0, 3, -1}},
      {"#A", {0, 0, 0, 0}, 1, {0, 1, -1}},
      {"#B(1, 0..2)", {3, 3, 0, 0}, 2, {1, 3, 0, 0, 3, 1}},
      {"#A(2..4)", {4, 0, 0, 0}, -E_INDEX, {}},
      {"#A(2..4)", {3, 3, 0, 0}, -E_NINDEX, {}},
      {"#B(1..1, 0..2)", {3, 0, 0, 0}, -E_INDEX, {}},
  };
  for (const Case& k : cases) {
    int root = compile(k.text);
    raz_err();
    int32_t first[4], count[4], pos[4];
    int r = bind_dims(&cu_, root, k.sizes.data(), first, count, pos);
    EXPECT_EQ(r, k.want) << k.text;
    if (r < 0) {
      raz_err();
      continue;
    }
    std::vector<int> got;
    for (int d = 0; d < r; ++d) {
      got.push_back(first[d]);
      got.push_back(count[d]);
      got.push_back(pos[d]);
    }
    EXPECT_EQ(got, k.got) << k.text;
  }
}

TEST_F(VarEvalTest, DestinationsOfEvalue) {
  // T has lower index 1 and size 3, so the offsets run from 1 - 1 = 0 to 0 + 3 - 1 = 2.
  int root = compile("@T(1..3)");
  VarDesc* d = nullptr;
  int32_t first = -1, last = -1;
  TypedValue v{};
  ASSERT_EQ(ev_dest(&cu_, root, &d, &first, &last, &v), 1);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 2);
  WString* w = nullptr;
  // cat_elts takes flat offsets from 0, so A's offsets 1..2 are A(2) and A(3), whose texts
  // concatenate to "2030". With zone 0 the text lives in its own zone, which the caller frees.
  ASSERT_EQ(cat_elts(d, first, last, &w, 0), 0);
  EXPECT_EQ(std::u16string(wst_buf(w)), u"abcdef");
  tmg_free(w->zone);
  ASSERT_EQ(cat_elts(a_, 1, 2, &w, 0), 0);  // numbers by their text form
  EXPECT_EQ(std::u16string(wst_buf(w)), u"2030");
  tmg_free(w->zone);
  // Offset 3 equals T's total of 3 elements, so the check fails before allocation and *out stays
  // null.
  EXPECT_EQ(cat_elts(d, 2, 3, &w, 0), -E_INDEX);
  EXPECT_EQ(w, nullptr);
  expect_error(E_INDEX, "T");

  // An expression that is no reference with a bound is simply evaluated into the value, and
  // ev_dest returns 0 instead of 1.
  root = compile("@1+2");
  ASSERT_EQ(ev_dest(&cu_, root, &d, &first, &last, &v), 0);
  EXPECT_EQ(v.type, VT_INT);
  EXPECT_EQ(v.integer, 3);
  tmp_free(&v);
}

}  // namespace
}  // namespace tmr
