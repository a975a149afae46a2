// array_stmt_test.cpp - Sorta, Insa, Dela and Setlob run as executors on
// assembled instructions over arrays of class V.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/text/text.h"
#include "lang/exec/array_stmt.h"
#include "lang/eval/eval.h"
#include "lang/exec/exec_table.h"
#include "lang/parse/parse.h"
#include "lang/vars/vars.h"
#include "lang/testing/unit_assembler.h"
#include "lang/vars/var_testkit.h"

namespace tmr {
namespace {

int16_t indice_store = 0;

class ArrayTest : public VarTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(Ini_malloc(64 * 1024, kZoneBackSystem), 0);
    set_sysv_init(sysv_ini);
    VarTest::SetUp();
    set_sysv_init(nullptr);
    ASSERT_EQ(dcl_varsys(38, &indice_store, VT_SHORT, 0, 1, acc_i16), 0);
    ini_nodes();
    ini_exec_table();
    int_array(v_, "A", 5, 1);
    int32_t five = 5, three = 3;
    int16_t one = 1;
    ASSERT_EQ(dcl_var(v_, "B", VT_TEXT16, 4, &five, &one, 1, nullptr), 0);
    ASSERT_EQ(dcl_var(v_, "T", VT_TEXT16, 10, &three, &one, 1, nullptr), 0);
    ASSERT_EQ(dcl_var(v_, "L", VT_LONGTEXT, 2, &three, &one, 1, nullptr), 0);
    int32_t sz[2] = {2, 2};
    ASSERT_EQ(dcl_var(v_, "M", VT_INT, 0, sz, nullptr, 2, nullptr), 0);
    int_array(v_, "S", 3, 1);
  }

  VarDesc* var(const char* name) {
    VarDesc* d = nullptr;
    EXPECT_EQ(fnd_var(v_, name, &d), 1) << name;
    return d;
  }
  void put_ints(const char* name, std::vector<int> xs) {
    for (size_t i = 0; i < xs.size(); ++i)
      ASSERT_EQ(put_int(var(name), {static_cast<int16_t>(i + 1)}, xs[i]), 0);
  }
  void put_text(const char* name, int16_t i, const std::string& s) {
    TypedValue v{};
    ASSERT_EQ(val_text(&v, static_cast<int>(s.size()) + 1), 0);
    ASSERT_EQ(wst_seta(v.text, s.c_str(), static_cast<int>(s.size())), 0);
    v.type = VT_LONGTEXT;
    ASSERT_EQ(st_var(var(name), &i, 1, &v), 0);
    tmp_free(&v);
  }
  void put_texts(const char* name, std::vector<std::string> xs) {
    for (size_t i = 0; i < xs.size(); ++i) put_text(name, static_cast<int16_t>(i + 1), xs[i]);
  }
  // "1 2 3" or "a b c" (elements joined by blanks).
  std::string show(const char* name) {
    VarDesc* d = var(name);
    std::string s;
    for (int16_t i = d->lower; i < d->lower + d->dim; ++i) {
      TypedValue v{};
      if (!s.empty()) s += ' ';
      if (ld_var(d, &i, 1, &v) < 0) {
        s += "?";
      } else if (v.type == VT_INT) {
        s += std::to_string(v.integer);
      } else {
        for (const char16_t* p = wst_buf(v.text); *p; ++p) s += static_cast<char>(*p);
        if (v.text == nullptr || wst_len(v.text) == 0) s += "_";
      }
      tmp_free(&v);
    }
    return s;
  }
  // Runs instruction i; "ok" when it returned its next, else "E50 Sorta".
  static std::string run(UnitAssembler& a, int i, ExecFn fn) {
    raz_err();
    int next = gtins(a.unit(), i)->next;
    int r = fn(a.unit(), i);
    if (r < 0) return "E" + std::to_string(-r) + (err_name()[0] ? std::string(" ") + err_name() : "");
    return r == next ? "ok" : "next " + std::to_string(r);
  }
};

TEST_F(ArrayTest, TheTableHoldsTheExecutors) {
  EXPECT_EQ(exec_get(ST_SORTA), &sorta_i);
  EXPECT_EQ(exec_get(ST_INSA), &insdel_i);
  EXPECT_EQ(exec_get(ST_DELA), &insdel_i);
  EXPECT_EQ(exec_get(ST_SETLOB), &setlb);
}

// Sorta: arrays, keys, counts and directions.
TEST_F(ArrayTest, Sorta) {
  struct Case {
    const char* what;
    std::function<int(UnitAssembler&)> build;  // emits the statement
    const char* want;                          // "ok" or the error
    const char* a;                             // A afterwards
    const char* b;                             // B afterwards
  };
  auto arrays = [](UnitAssembler& a) { return a.chain({a.var("A"), a.var("B")}); };
  auto indice = [](UnitAssembler& a) { return a.node(ND_SYSVAR, 38); };
  auto a_at = [&](UnitAssembler& a) {
    return a.var("A", {a.op(ND_ADD, indice(a), a.integer(1))});
  };
  const Case cases[] = {
      {"no keys", [&](UnitAssembler& a) { return a.ins(ST_SORTA, 0, arrays(a)); }, "ok",
       "1 2 3 4 5", "a b c d e"},
      {"Desc", [&](UnitAssembler& a) { return a.ins(ST_SORTA, 123, arrays(a)); }, "ok",
       "5 4 3 2 1", "e d c b a"},
      {"count 2",
       [&](UnitAssembler& a) { return a.ins(ST_SORTA, 0, arrays(a), 0, a.integer(2)); }, "ok",
       "1 3 2 5 4", "a c b e d"},
      {"count 0", [&](UnitAssembler& a) { return a.ins(ST_SORTA, 0, arrays(a), 0, a.integer(0)); },
       "ok", "3 1 2 5 4", "c a b e d"},
      {"key through indice",
       [&](UnitAssembler& a) {
         int key = a.op(ND_SUB, a.integer(0), a_at(a));
         return a.ins(ST_SORTA, 0, arrays(a), key);
       },
       "ok", "5 4 3 2 1", "e d c b a"},
      {"a key that fails on one element",
       [&](UnitAssembler& a) {
         int key = a.op(ND_DIV, a.integer(60), a.op(ND_SUB, a_at(a), a.integer(1)));
         return a.ins(ST_SORTA, 0, arrays(a), key);
       },
       "ok", "1 5 4 3 2", "a e d c b"},
      {"B's texts as the key",
       [&](UnitAssembler& a) {
         return a.ins(ST_SORTA, 123, a.chain({a.var("B"), a.var("A")}));
       },
       "ok", "5 4 3 2 1", "e d c b a"},
      {"negative count",
       [&](UnitAssembler& a) { return a.ins(ST_SORTA, 0, arrays(a), 0, a.integer(-1)); },
       "E50 Sorta", "3 1 2 5 4", "c a b e d"},
      {"a count beyond the shorter array",
       [&](UnitAssembler& a) {
         return a.ins(ST_SORTA, 0, a.chain({a.var("A"), a.var("S")}), 0, a.integer(4));
       },
       "E8 S(4)", "3 1 2 5 4", "c a b e d"},
      {"two dimensions",
       [&](UnitAssembler& a) { return a.ins(ST_SORTA, 0, a.chain({a.var("A"), a.var("M")})); },
       "E55 M", "3 1 2 5 4", "c a b e d"},
  };
  for (const Case& c : cases) {
    put_ints("A", {3, 1, 2, 5, 4});
    put_texts("B", {"c", "a", "b", "e", "d"});
    UnitAssembler a;
    int i = c.build(a);
    EXPECT_EQ(run(a, i, sorta_i), c.want) << c.what;
    EXPECT_EQ(show("A"), c.a) << c.what;
    EXPECT_EQ(show("B"), c.b) << c.what;
  }
}

// One Integer array sorted on its own: the whole 32-bit range, repeated
// values, a lower bound of -2 and a count that leaves the tail alone; one
// array on a 4-byte boundary and one off it (variables are packed), sorted
// in their storage or through a copy.
TEST_F(ArrayTest, SortaOfALoneIntegerArray) {
  int_array(v_, "W", 6, -2);
  const int rem = var("W")->offset % 4;
  ASSERT_EQ(dcl_var(v_, "PAD", VT_TEXT8, rem == 0 ? 1 : 4 - rem, nullptr, nullptr, 0, nullptr), 0);
  int_array(v_, "WO", 6, -2);
  auto aligned = [&](const char* name) {
    int16_t first = -2;
    return reinterpret_cast<uintptr_t>(adr_var(var(name), &first, 1)) % 4 == 0;
  };
  ASSERT_NE(aligned("W"), aligned("WO"));
  struct Case {
    const char* what;
    int variant;
    int count;  // 0: none given
    const char* want;
  };
  const Case cases[] = {
      {"ascending", 0, 0, "-2147483648 -7 0 0 5 2147483647"},
      {"Desc", 123, 0, "2147483647 5 0 0 -7 -2147483648"},
      {"count 4", 0, 4, "-7 0 0 2147483647 -2147483648 5"},
      {"Desc, count 4", 123, 4, "2147483647 0 0 -7 -2147483648 5"},
  };
  for (const char* name : {"W", "WO"}) {
    for (const Case& c : cases) {
      const int32_t start[] = {0, 2147483647, -7, 0, INT32_MIN, 5};
      for (int16_t i = 0; i < 6; ++i)
        ASSERT_EQ(put_int(var(name), {static_cast<int16_t>(i - 2)}, start[i]), 0);
      UnitAssembler a;
      int i = a.ins(ST_SORTA, c.variant, a.chain({a.var(name)}), 0, c.count ? a.integer(c.count) : 0);
      EXPECT_EQ(run(a, i, sorta_i), "ok") << name << " " << c.what;
      EXPECT_EQ(show(name), c.want) << name << " " << c.what;
    }
  }
}

// An array statement run from a Sorta key is refused; the sort goes on.
TEST_F(ArrayTest, NestedArrayStatementRefused) {
  put_ints("A", {3, 1, 2, 5, 4});
  UnitAssembler a;
  int inner = a.ins(ST_INSA, 0, a.integer(1), a.var("A"));
  static CodeUnit* unit = nullptr;
  static int inner_i = 0;
  static int inner_r = 0;
  unit = a.unit();
  inner_i = inner;
  NodeTable t;
  node_fill_std(&t);
  t.fn[FN_PI] = [](TypedValue* v, CodeUnit*, const ExprNode*) {
    inner_r = insdel_i(unit, inner_i);
    v->type = VT_INT;
    v->integer = 0;
    return 0;
  };
  NodeTable* saved = node_use(&t);
  int i = a.ins(ST_SORTA, 0, a.var("A"), a.node(FN_PI));
  EXPECT_EQ(run(a, i, sorta_i), "ok");
  node_use(saved);
  EXPECT_EQ(inner_r, -26);
  EXPECT_EQ(show("A"), "3 1 2 5 4");  // every key equal: no element lost
  put_ints("A", {1, 2, 3, 4, 5});
  EXPECT_EQ(run(a, inner, insdel_i), "ok");  // the guard is released
  EXPECT_EQ(show("A"), "0 1 2 3 4");
}

// Insa and Dela over two parallel arrays.
TEST_F(ArrayTest, InsaDela) {
  struct Case {
    int op;
    std::vector<int> args;  // position [, count [, last]]
    const char* want;
    const char* a;
    const char* b;
  };
  const Case cases[] = {
      {ST_INSA, {2}, "ok", "1 0 2 3 4", "a _ b c d"},
      {ST_DELA, {2}, "ok", "1 3 4 5 0", "a c d e _"},
      {ST_INSA, {2, 2, 4}, "ok", "1 0 0 2 5", "a _ _ b e"},
      {ST_DELA, {1, 2, 3}, "ok", "3 0 0 4 5", "c _ _ d e"},
      {ST_DELA, {4, 9, 5}, "ok", "1 2 3 0 0", "a b c _ _"},  // the gap stops at the last index
      {ST_INSA, {2, 0}, "E50 Insa", "1 2 3 4 5", "a b c d e"},
      {ST_DELA, {2, -1}, "E50 Dela", "1 2 3 4 5", "a b c d e"},
      {ST_INSA, {0}, "E8 A(0)", "1 2 3 4 5", "a b c d e"},
      {ST_INSA, {2, 1, 6}, "E8 A(6)", "1 2 3 4 5", "a b c d e"},
  };
  for (const Case& c : cases) {
    put_ints("A", {1, 2, 3, 4, 5});
    put_texts("B", {"a", "b", "c", "d", "e"});
    UnitAssembler a;
    std::vector<int> nodes;
    for (int x : c.args) nodes.push_back(a.integer(x));
    int i = a.ins(c.op, 0, a.link(nodes), a.chain({a.var("A"), a.var("B")}));
    std::string what = std::to_string(c.op) + " " + std::to_string(c.args[0]);
    EXPECT_EQ(run(a, i, insdel_i), c.want) << what;
    EXPECT_EQ(show("A"), c.a) << what;
    EXPECT_EQ(show("B"), c.b) << what;
  }
}

// A last index beyond one of the arrays fails before any array moves: the
// first array's own last index by default, or a given one.
TEST_F(ArrayTest, InsaChecksEveryArrayFirst) {
  put_ints("A", {1, 2, 3, 4, 5});
  put_ints("S", {1, 2, 3});
  UnitAssembler a;
  int d = a.ins(ST_DELA, 0, a.integer(2), a.chain({a.var("A"), a.var("S")}));
  EXPECT_EQ(run(a, d, insdel_i), "E8 S(5)");
  EXPECT_EQ(show("A"), "1 2 3 4 5");
  int i = a.ins(ST_INSA, 0, a.link({a.integer(1), a.integer(1), a.integer(4)}),
                a.chain({a.var("A"), a.var("S")}));
  EXPECT_EQ(run(a, i, insdel_i), "E8 S(4)");
  EXPECT_EQ(show("A"), "1 2 3 4 5");
  EXPECT_EQ(show("S"), "1 2 3");
}

// The source as the compiler gives it: a node of code 0 over the list.
int with(UnitAssembler& a, int list) { return a.node(ND_NONE, 0, list); }

TEST_F(ArrayTest, Setlob) {
  const std::string t25 = "abcdefghijklmnopqrstuvwxy";
  // cut into a 10-character array
  put_text("L", 1, t25);
  put_text("L", 2, "vwxyz");
  {
    UnitAssembler a;
    int i = a.ins(ST_SETLOB, 0, a.var("T"), with(a, a.var("L", {a.integer(1)})));
    EXPECT_EQ(run(a, i, setlb), "ok");
    EXPECT_EQ(show("T"), "abcdefghij klmnopqrst uvwxy");
    i = a.ins(ST_SETLOB, 0, a.var("T"), with(a, a.var("L", {a.integer(2)})));
    EXPECT_EQ(run(a, i, setlb), "ok");
    EXPECT_EQ(show("T"), "vwxyz _ _");
    // One element indexed: that element alone, the rest of the text dropped.
    i = a.ins(ST_SETLOB, 0, a.var("T", {a.integer(2)}), with(a, a.var("L", {a.integer(1)})));
    EXPECT_EQ(run(a, i, setlb), "ok");
    EXPECT_EQ(show("T"), "vwxyz abcdefghij _");
    i = a.ins(ST_SETLOB, 0, a.var("T", {a.integer(3)}), with(a, a.var("L", {a.integer(2)})));
    EXPECT_EQ(run(a, i, setlb), "ok");
    EXPECT_EQ(show("T"), "vwxyz abcdefghij vwxyz");
  }
  // values joined into a large text
  {
    UnitAssembler a;
    int i = a.ins(ST_SETLOB, 0, a.var("L", {a.integer(3)}), with(a, a.chain({a.text("ab"), a.text("cd")})));
    EXPECT_EQ(run(a, i, setlb), "ok");
    EXPECT_EQ(show("L").substr(show("L").rfind(' ') + 1), "abcd");
    i = a.ins(ST_SETLOB, 0, a.var("L", {a.integer(3)}), with(a, a.chain({a.integer(5)})));
    EXPECT_EQ(run(a, i, setlb), "E10 setlb");
    i = a.ins(ST_SETLOB, 0, a.var("L", {a.integer(3)}),
              with(a, a.chain({a.text("d"), a.date(2024, 2, 3)})));
    EXPECT_EQ(run(a, i, setlb), "ok");
    EXPECT_EQ(show("L").substr(show("L").rfind(' ') + 1), "d20240203");
  }
  // forms that fit neither
  {
    UnitAssembler a;
    int i = a.ins(ST_SETLOB, 0, a.var("A"), with(a, a.var("L", {a.integer(1)})));
    EXPECT_EQ(run(a, i, setlb), "E50 Setlob");
    i = a.ins(ST_SETLOB, 0, a.var("T"), with(a, a.var("A", {a.integer(1)})));
    EXPECT_EQ(run(a, i, setlb), "E50 Setlob");
    i = a.ins(ST_SETLOB, 0, a.var("T"), with(a, a.text("abc")));
    EXPECT_EQ(run(a, i, setlb), "E50 Setlob");
    // two sources for the pieces; a list not under the node of code 0
    i = a.ins(ST_SETLOB, 0, a.var("T"), with(a, a.chain({a.var("L", {a.integer(1)}), a.var("L", {a.integer(2)})})));
    EXPECT_EQ(run(a, i, setlb), "E50 Setlob");
    i = a.ins(ST_SETLOB, 0, a.var("L", {a.integer(3)}), a.chain({a.text("ab"), a.text("cd")}));
    EXPECT_EQ(run(a, i, setlb), "E50 Setlob");
  }
}

// The screens room's hooks: a field brings in every field of its block, and
// Setlob marks the field changed with the index after the last element.
VarDesc* g_block_other = nullptr;
std::vector<int> g_marks;

TEST_F(ArrayTest, ScreenBlocksAndChangeMarks) {
  put_ints("A", {3, 1, 2, 5, 4});
  put_texts("B", {"c", "a", "b", "e", "d"});
  g_block_other = var("B");
  set_arr_block([](VarDesc* d, int (*add)(VarDesc*)) {
    if (std::string(d->name) != "A") return 0;
    add(d);
    add(g_block_other);
    return 1;
  });
  set_arr_change([](VarDesc*, int index) { g_marks.push_back(index); });
  UnitAssembler a;
  int i = a.ins(ST_SORTA, 0, a.var("A"));
  EXPECT_EQ(run(a, i, sorta_i), "ok");
  EXPECT_EQ(show("B"), "a b c d e");
  put_text("L", 1, "abcdefghijk");
  g_marks.clear();
  i = a.ins(ST_SETLOB, 0, a.var("T", {a.integer(2)}), with(a, a.var("L", {a.integer(1)})));
  EXPECT_EQ(run(a, i, setlb), "ok");
  EXPECT_EQ(g_marks, std::vector<int>{3});  // the index after the one element written
  set_arr_block(nullptr);
  set_arr_change(nullptr);
}

}  // namespace
}  // namespace tmr
