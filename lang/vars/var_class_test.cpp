// var_class_test.cpp - classes and descriptors: the class table, sorted
// declarations, sizes and their limits, full classes, data growth with
// variables at outside addresses, deletion, and copies between classes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "lang/vars/var_class_internal.h"
#include "lang/vars/var_testkit.h"

namespace tmr {
namespace {

using VarClassTest = VarTest;

std::vector<std::string> names_of(int cls) {
  std::vector<std::string> out;
  for (int i = 1; i <= inf_class(cls, 1); ++i) out.emplace_back(cls_varnm(cls, i));
  return out;
}

int g_sysv_calls = 0;
int g_sysv_class = 0;
int record_sysv(int cls) {
  ++g_sysv_calls;
  g_sysv_class = cls;
  return 0;
}

TEST_F(VarClassTest, StartUpMakesSAndV) {
  // Forty classes made before the start, the last with the highest entry
  // yet: every one of them is forgotten.
  std::vector<int> before;
  std::vector<ZoneHandle> zones;
  for (int k = 0; k < 40; ++k) {
    before.push_back(new_class(("X" + std::to_string(k)).c_str(), kClassPlain, 0, 1, 0));
    zones.push_back(cls_ok(before.back()));
  }
  g_sysv_calls = 0;
  set_sysv_init(record_sysv);
  int v = 0, s = 0;
  ASSERT_EQ(ini_class(&v, &s), 0);
  set_sysv_init(nullptr);
  EXPECT_EQ(s, 1);
  EXPECT_EQ(v, 2);
  for (int c : before) {
    if (c == s || c == v) continue;
    EXPECT_EQ(cls_ok(c), 0) << c;
  }
  for (ZoneHandle z : zones) tmg_free(z);
  EXPECT_EQ(g_sysv_calls, 1);
  EXPECT_EQ(g_sysv_class, s);
  EXPECT_STREQ(cls_name(s), "S");
  EXPECT_STREQ(cls_name(v), "V");
  struct Case {
    int prop, s, v;
  } cases[] = {{1, 0, 0}, {2, 123, 32}, {5, 0, 0}, {6, 0, 4096}, {7, 0, 0}, {3, 0, 0}, {8, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(inf_class(s, c.prop), c.s) << c.prop;
    EXPECT_EQ(inf_class(v, c.prop), c.v) << c.prop;
  }
  EXPECT_GT(inf_class(v, 4), 4096);  // the zone holds the data area and more
  EXPECT_EQ(inf_class(9999, 1), 0);
}

TEST_F(VarClassTest, DeclarationsStaySortedAndBisectionGivesPlaces) {
  int c = new_class("T", kClassPlain, 64, 4, 1);
  for (const char* n : {"B", "D", "A"}) ASSERT_EQ(dcl_var(c, n, VT_INT, 0, nullptr, nullptr, 0, nullptr), 0);
  EXPECT_EQ(names_of(c), (std::vector<std::string>{"A", "B", "D"}));
  struct Case {
    const char* name;
    int want;
  } cases[] = {{"A", 0}, {"B", 1}, {"D", 2}, {"0", -1}, {"C", -3}, {"E", -4}, {"BA", -3}};
  for (const Case& k : cases) EXPECT_EQ(bsr_var(c, k.name), k.want) << k.name;
  EXPECT_EQ(bsr_var(new_class("EMPTY", 0, 0, 0, 0), "A"), -1);
}

TEST_F(VarClassTest, NamesCompareOnTwelveCharacters) {
  ASSERT_EQ(dcl_var(v_, "ABCDEFGHIJKLfirst", VT_INT, 0, nullptr, nullptr, 0, nullptr), 0);
  EXPECT_EQ(dcl_var(v_, "ABCDEFGHIJKLsecond", VT_INT, 0, nullptr, nullptr, 0, nullptr), -E_DECLARED);
  expect_error(E_DECLARED, "ABCDEFGHIJKLsecond");
  VarDesc* d = nullptr;
  EXPECT_EQ(fnd_var(v_, "ABCDEFGHIJKL", &d), 1);
  EXPECT_STREQ(d->name, "ABCDEFGHIJKL");
  EXPECT_EQ(fnd_varer(v_, "OTHER", &d), -E_NOVAR);
  EXPECT_EQ(d, nullptr);
  expect_error(E_NOVAR, "OTHER");
}

TEST_F(VarClassTest, DeclarationShapes) {
  struct Case {
    const char* name;
    int type, code, ndims;
    std::vector<int32_t> sizes;
    int want;        // result
    int32_t bytes;   // data used by the variable
  } cases[] = {
      {"SCALAR", VT_INT, 0, 0, {}, 0, 4},
      {"ROW", VT_SHORT, 0, 1, {10}, 0, 20},
      {"BOX", VT_DOUBLE, 0, 3, {2, 3, 4}, 0, 192},
      {"FIVE", VT_INT, 0, 5, {1, 1, 1, 1, 1}, -E_INDEX, 0},
      {"NEG", VT_INT, 0, 1, {-1}, -E_INDEX, 0},
      {"ZERO", VT_INT, 0, 2, {3, 0}, -E_INDEX, 0},
      {"WIDE", VT_INT, 0, 1, {65536}, -E_INDEX, 0},
      {"UNTYPED", 0, 0, 0, {}, -E_INDEX, 0},
      {"CHAR0", VT_TEXT8, 0, 0, {}, 0, 1},
      // 64-bit totals: 4 x 1 GiB does not fit the 32-bit data size
      {"HUGE", VT_LONGTEXT, 20, 1, {4}, -E_INDEX, 0},
      {"HUGE2", VT_DOUBLE, 0, 4, {65535, 65535, 65535, 2}, -E_INDEX, 0},
      // a length whose element size does not fit an int (a compiled screen's field)
      {"WIDETEXT", VT_TEXT16, 2046820362, 0, {}, -E_INDEX, 0},
      {"WIDEZ", VT_TEXTZ, 0x7fffffff, 0, {}, -E_INDEX, 0},
      // a negative length (a compiled screen's field): no negative element size
      {"NEGTEXTZ", VT_TEXTZ, -23199723, 0, {}, -E_INDEX, 0},
      {"NEGTEXT", VT_TEXT8, -5, 1, {3}, -E_INDEX, 0},
      {"NEGDEC", VT_DECIMAL, -1, 0, {}, -E_INDEX, 0},
      {"NEGWIDE", VT_TEXT16, -2046820342, 0, {}, -E_INDEX, 0},
  };
  for (const Case& k : cases) {
    int c = new_class("SHAPES", kClassPlain, 16, 4, 1);
    EXPECT_EQ(dcl_var(c, k.name, k.type, k.code, k.sizes.data(), nullptr, k.ndims, nullptr), k.want)
        << k.name;
    EXPECT_EQ(inf_class(c, 5), k.bytes) << k.name;
    if (k.want < 0) {
      EXPECT_EQ(inf_class(c, 1), 0) << k.name;
      expect_error(E_INDEX, k.name);
    }
    del_class(c);
  }
  VarDesc* d;
  ASSERT_EQ(dcl_var(v_, "C", VT_TEXT8, 0, nullptr, nullptr, 0, nullptr), 0);
  ASSERT_EQ(fnd_var(v_, "C", &d), 1);
  EXPECT_EQ(d->sizecode, 1);
}

TEST_F(VarClassTest, FullClassesFailWithTheirNames) {
  // S: 123 descriptors, not extensible.
  static int32_t store[124];
  for (int i = 0; i < 123; ++i) {
    std::string n = "SV" + std::to_string(i);
    ASSERT_EQ(add_var(s_, n.c_str(), VT_INT, 0, 1, &store[i], nullptr), 0) << i;
  }
  EXPECT_EQ(add_var(s_, "ONEMORE", VT_INT, 0, 1, &store[123], nullptr), -E_NOMEM);
  expect_error(E_NOMEM, "S");
  EXPECT_EQ(add_var(s_, "SV7", VT_INT, 0, 1, &store[0], nullptr), -E_DEFINED);
  expect_error(E_DEFINED, "SV7");
  // No data area and no growth: a plain declaration has no room.
  EXPECT_EQ(dcl_var(s_, "X", VT_INT, 0, nullptr, nullptr, 0, nullptr), -E_NOMEM);
  expect_error(E_NOMEM, "[S]");

  int fixed = new_class("FIX", kClassPlain, 8, 1, 0);
  ASSERT_EQ(dcl_var(fixed, "A", VT_INT, 0, nullptr, nullptr, 0, nullptr), 0);
  EXPECT_EQ(dcl_var(fixed, "B", VT_INT, 0, nullptr, nullptr, 0, nullptr), -E_NOMEM);
  expect_error(E_NOMEM, "FIX");
  int32_t three = 3;
  EXPECT_EQ(dcl_var(fixed, "C", VT_INT, 0, &three, nullptr, 1, nullptr), -E_NOMEM);
  expect_error(E_NOMEM, "[FIX]");
  EXPECT_EQ(inf_class(fixed, 1), 1);
}

TEST_F(VarClassTest, OutsideAddressesSurviveDataGrowth) {
  set_var_tune(kTuneDataStep, 16);
  int c = new_class("GROW", kClassPlain, 16, 2, 1);
  // Three integers in their stored form (big-endian).
  static uint8_t outside[12] = {0, 0, 0, 11, 0, 0, 0, 22, 0, 0, 0, 33};
  ASSERT_EQ(add_var(c, "OUT", VT_INT, 0, 3, outside, nullptr), 0);
  VarDesc* first = int_array(c, "FIRST", 4, 0);
  ASSERT_EQ(put_int(first, {3}, 77), 0);
  void* blocker = tmg_malloc(cls_ok(c), 64);  // keeps the area from growing in place
  ASSERT_NE(blocker, nullptr);
  const uint8_t* before = cls_get(c)->data;
  int32_t big = 20000;
  ASSERT_EQ(dcl_var(c, "BIG", VT_INT, 0, &big, nullptr, 1, nullptr), 0);
  EXPECT_NE(cls_get(c)->data, before);
  EXPECT_EQ(inf_class(c, 6) % 16, 0);
  VarDesc* out;
  ASSERT_EQ(fnd_var(c, "OUT", &out), 1);
  EXPECT_EQ(get_int(out, {2}), 33);
  ASSERT_EQ(put_int(out, {0}, 5), 0);
  EXPECT_EQ(outside[3], 5);
  ASSERT_EQ(fnd_var(c, "FIRST", &first), 1);
  EXPECT_EQ(get_int(first, {3}), 77);
}

TEST_F(VarClassTest, FailedGrowthLeavesTheClass) {
  int c = new_class("FAULT", kClassPlain, 16, 1, 1);
  VarDesc* a = int_array(c, "A", 4, 0);
  ASSERT_EQ(put_int(a, {1}, 9), 0);
  tmg_inject_faults(1, 1);
  int32_t big = 4000;
  int r = dcl_var(c, "B", VT_INT, 0, &big, nullptr, 1, nullptr);
  tmg_inject_faults(0, 0);
  EXPECT_EQ(r, -E_NOMEM);
  raz_err();
  ASSERT_EQ(cls_exists(c), 1);
  EXPECT_EQ(inf_class(c, 1), 1);
  EXPECT_EQ(inf_class(c, 5), 16);
  ASSERT_EQ(fnd_var(c, "A", &a), 1);
  EXPECT_EQ(get_int(a, {1}), 9);
}

int count_calls = 0;
int counting_acc(VarDesc*, const int16_t*, int, TypedValue*, TypedValue*) {
  ++count_calls;
  return 0;
}

TEST_F(VarClassTest, DeletionMovesDataAndRecyclesDimensions) {
  int c = new_class("DEL", kClassPlain, 256, 8, 1);
  VarDesc* a = int_array(c, "A", 3, 0);
  int32_t sz[2] = {2, 3};
  int16_t lo[2] = {1, 1};
  ASSERT_EQ(dcl_var(c, "B", VT_INT, 0, sz, lo, 2, nullptr), 0);
  VarDesc* z = int_array(c, "Z", 2, 0);
  ASSERT_EQ(put_int(z, {1}, 42), 0);
  VarDesc* b;
  ASSERT_EQ(fnd_var(c, "B", &b), 1);
  int entry = b->dim;
  uint32_t gen = symgen();
  ASSERT_EQ(del_var(b), 0);
  EXPECT_NE(symgen(), gen);
  EXPECT_EQ(names_of(c), (std::vector<std::string>{"A", "Z"}));
  EXPECT_EQ(inf_class(c, 5), 12 + 8);
  ASSERT_EQ(fnd_var(c, "Z", &z), 1);
  EXPECT_EQ(z->offset, 12);
  EXPECT_EQ(get_int(z, {1}), 42);
  ASSERT_EQ(dcl_var(c, "C", VT_INT, 0, sz, lo, 2, nullptr), 0);
  VarDesc* cc;
  ASSERT_EQ(fnd_var(c, "C", &cc), 1);
  EXPECT_EQ(cc->dim, entry);  // entries came back to the front of the chain
  (void)a;

  count_calls = 0;
  ASSERT_EQ(dcl_var(c, "ACC", VT_INT, 0, nullptr, nullptr, 0, counting_acc), 0);
  EXPECT_EQ(count_calls, 1);  // the declaration call
  VarDesc* acc;
  ASSERT_EQ(fnd_var(c, "ACC", &acc), 1);
  EXPECT_EQ(del_var(acc), -E_DEFINED);
  expect_error(E_DEFINED, "[DEL]");
  int fixed = new_class("FIX", kClassPlain, 16, 2, 0);
  VarDesc* f = int_array(fixed, "F", 1, 0);
  EXPECT_EQ(del_var(f), -E_DEFINED);
  expect_error(E_DEFINED, "[FIX]");
}

TEST_F(VarClassTest, DeletedOrLostClassesAreInvalid) {
  int c = new_class("GONE", kClassPlain, 16, 2, 1);
  uint32_t gen = symgen();
  EXPECT_EQ(del_class(c), 0);
  EXPECT_NE(symgen(), gen);
  EXPECT_EQ(cls_exists(c), 0);
  EXPECT_STREQ(cls_name(c), "");
  EXPECT_EQ(dcl_var(c, "A", VT_INT, 0, nullptr, nullptr, 0, nullptr), -E_NOCLASS);
  expect_error(E_NOCLASS, "");
  EXPECT_EQ(add_var(c, "A", VT_INT, 0, 1, nullptr, nullptr), -E_NOCLASS);
  raz_err();

  // A class whose zone was freed elsewhere is invalid; its entry is reused.
  ZoneHandle z = tmg_new(nullptr, nullptr);
  int d = cre_class(z, "LOST", kClassPlain, 16, 2, 1);
  ASSERT_GT(d, 0);
  ASSERT_EQ(tmg_free(z), 0);
  EXPECT_EQ(cls_ok(d), 0);
  EXPECT_EQ(raz_class(d), -E_INVALID);
  expect_error(E_INVALID, "raz_class");
  EXPECT_EQ(new_class("NEXT", kClassPlain, 0, 0, 0), d);

  // rel_class forgets the class but leaves its zone to its owner.
  ZoneHandle owned = tmg_new(nullptr, nullptr);
  int e = cre_class(owned, "OWNED", kClassScreen, 0, 0, 0);
  ASSERT_EQ(rel_class(e), 0);
  EXPECT_EQ(cls_exists(e), 0);
  EXPECT_NE(tmg_index(owned), 0);
  tmg_free(owned);
}

// Two classes for the copies: destination and source.
class TransTest : public VarTest {
 protected:
  void SetUp() override {
    VarTest::SetUp();
    dst_ = new_class("DST", kClassPlain, 64, 4, 1);
    src_ = new_class("SRC", kClassPlain, 64, 4, 1);
  }
  int dst_ = 0, src_ = 0;
};

TEST_F(TransTest, CopiesTheIntersectionOfSameNamedVariables) {
  VarDesc* d = int_array(dst_, "A", 10, 1);
  VarDesc* s = int_array(src_, "A", 5, 1);
  int_array(src_, "ONLYSRC", 1, 0);
  for (int i = 1; i <= 5; ++i) ASSERT_EQ(put_int(s, {static_cast<int16_t>(i)}, i * 10), 0);
  ASSERT_EQ(trans_classe(dst_, src_, 1, 0), 0);
  ASSERT_EQ(fnd_var(dst_, "A", &d), 1);
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(get_int(d, {static_cast<int16_t>(i)}), i <= 5 ? i * 10 : 0) << i;
  EXPECT_EQ(trans_classe(dst_, 9999, 1, 0), -E_NOCLASS);
  expect_error(E_NOCLASS, "");
}

TEST_F(TransTest, PositionSelectsOneElementAlongTheLastExtent) {
  struct Case {
    int pos, mode;
    std::vector<int> want;  // destination after the copy
  } cases[] = {
      {2, 1, {0, 1, 0, 0, 2, 0, 0, 3, 0}},  // column 2 of D(3, 3) from S(3)
      {3, 0, {0, 0, 1, 0, 0, 2, 0, 0, 3}},  // only the destination has the extent
      {4, 1, {0, 0, 0, 0, 0, 0, 0, 0, 0}},  // beyond the extent: nothing
      {1, -1, {1, 0, 0, 2, 0, 0, 3, 0, 0}},  // the source's extent is 1
      {2, -1, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& k : cases) {
    int32_t sz[2] = {3, 3};
    VarDesc* d;
    del_class(dst_);
    dst_ = new_class("DST", kClassPlain, 64, 4, 1);
    ASSERT_EQ(dcl_var(dst_, "M", VT_INT, 0, sz, nullptr, 2, nullptr), 0);
    ASSERT_EQ(fnd_var(dst_, "M", &d), 1);
    VarDesc* s;
    if (fnd_var(src_, "M", &s) == 0) {
      s = int_array(src_, "M", 3, 0);
      for (int i = 0; i < 3; ++i) ASSERT_EQ(put_int(s, {static_cast<int16_t>(i)}, i + 1), 0);
    }
    ASSERT_EQ(trans_classe(dst_, src_, k.pos, k.mode), 0);
    std::vector<int> got;
    for (int16_t i = 0; i < 3; ++i)
      for (int16_t j = 0; j < 3; ++j) got.push_back(get_int(d, {i, j}));
    EXPECT_EQ(got, k.want) << k.pos << "," << k.mode;
  }
}

TEST_F(TransTest, ConvertsSkipsFailuresAndStopsOnDistantShapes) {
  // Integer into text, text that is no number into decimal (skipped).
  ASSERT_EQ(dcl_var(dst_, "N2T", VT_TEXT16, 20, nullptr, nullptr, 0, nullptr), 0);
  ASSERT_EQ(dcl_var(dst_, "T2D", VT_DECIMAL, 0, nullptr, nullptr, 0, nullptr), 0);
  ASSERT_EQ(dcl_var(src_, "T2D", VT_TEXT16, 20, nullptr, nullptr, 0, nullptr), 0);
  VarDesc* n = int_array(src_, "N2T", 1, 0);
  ASSERT_EQ(put_int(n, {0}, 123), 0);
  VarDesc* t;
  ASSERT_EQ(fnd_var(src_, "T2D", &t), 1);
  TypedValue text{};
  ASSERT_EQ(ld_var(t, nullptr, 0, &text), 0);
  ASSERT_EQ(wst_seta(text.text, "abc", 0), 0);
  ASSERT_EQ(st_var(t, nullptr, 0, &text), 0);
  val_release(&text);
  ASSERT_EQ(trans_classe(dst_, src_, 1, 0), 0);
  EXPECT_EQ(err_first(), 0);
  VarDesc* d;
  ASSERT_EQ(fnd_var(dst_, "N2T", &d), 1);
  TypedValue got{};
  ASSERT_EQ(ld_var(d, nullptr, 0, &got), 0);
  ASSERT_EQ(got.type, VT_LONGTEXT);
  EXPECT_EQ(std::u16string(wst_buf(got.text)), u"123");
  val_release(&got);

  // Counts 1 and 3 with mode 0: the transfer ends at that pair.
  int32_t sz3[3] = {2, 2, 2};
  ASSERT_EQ(dcl_var(dst_, "B", VT_INT, 0, sz3, nullptr, 3, nullptr), 0);
  int_array(src_, "B", 2, 0);
  VarDesc* after_d = int_array(dst_, "C", 1, 0);
  VarDesc* after_s = int_array(src_, "C", 1, 0);
  ASSERT_EQ(put_int(after_s, {0}, 5), 0);
  ASSERT_EQ(trans_classe(dst_, src_, 1, 0), 0);
  ASSERT_EQ(fnd_var(dst_, "C", &after_d), 1);
  EXPECT_EQ(get_int(after_d, {0}), 0);
  ASSERT_EQ(trans_classe(dst_, src_, 1, 1), 0);
  EXPECT_EQ(get_int(after_d, {0}), 5);
}

TEST_F(VarClassTest, ClearingAClass) {
  VarDesc* a = int_array(v_, "A", 3, 0);
  ASSERT_EQ(put_int(a, {2}, 8), 0);
  count_calls = 0;
  ASSERT_EQ(dcl_var(v_, "ACC", VT_INT, 0, nullptr, nullptr, 0, counting_acc), 0);
  ASSERT_EQ(raz_class(v_), 0);
  EXPECT_EQ(count_calls, 2);  // declaration, then the clear
  ASSERT_EQ(fnd_var(v_, "A", &a), 1);
  EXPECT_EQ(get_int(a, {2}), 0);
}

TEST_F(VarClassTest, TuningParameters) {
  EXPECT_EQ(var_tune(kTuneDescStep), 32);
  ASSERT_EQ(set_var_tune(kTuneDescStep, 64), 0);
  int c = new_class("STEP", kClassPlain, 64, 1, 1);
  ASSERT_EQ(dcl_var(c, "A", VT_BYTE, 0, nullptr, nullptr, 0, nullptr), 0);
  ASSERT_EQ(dcl_var(c, "B", VT_BYTE, 0, nullptr, nullptr, 0, nullptr), 0);
  EXPECT_EQ(inf_class(c, 2), 65);
  ASSERT_EQ(set_var_tune(kTuneDataStep, 0), 0);  // used as 1
  int32_t n = 100;
  ASSERT_EQ(dcl_var(c, "C", VT_BYTE, 0, &n, nullptr, 1, nullptr), 0);
  EXPECT_EQ(inf_class(c, 6), 102);
  EXPECT_EQ(set_var_tune(6, 1), -E_BOUNDS);
  expect_error(E_BOUNDS, "var_tune");
}

TEST_F(VarClassTest, DeclarationGivesItsDescriptor) {
  VarDesc* d = nullptr;
  ASSERT_EQ(dcl_vard(v_, "M", VT_INT, 0, nullptr, nullptr, 0, nullptr, &d), 0);
  VarDesc* found = nullptr;
  ASSERT_EQ(fnd_var(v_, "M", &found), 1);
  EXPECT_EQ(d, found);
  // Declared before M: the descriptor given is the one at its place.
  ASSERT_EQ(dcl_vard(v_, "A", VT_INT, 0, nullptr, nullptr, 0, nullptr, &d), 0);
  ASSERT_EQ(fnd_var(v_, "A", &found), 1);
  EXPECT_EQ(d, found);
  EXPECT_EQ(dcl_vard(v_, "A", VT_INT, 0, nullptr, nullptr, 0, nullptr, &d), -E_DECLARED);
  EXPECT_EQ(d, nullptr);
  expect_error(E_DECLARED, "A");
}

// A local class set aside at the end of a call comes back as a new one
// would: empty, with the new name and a new class's sizes (what clasiz
// reports), and only while its sizes are a new class's.
TEST_F(VarClassTest, EndedLocalClassesComeBackAsNewOnes) {
  int a = cre_lcl("FIRST");
  ASSERT_GT(a, 0);
  const int32_t fresh_bytes = inf_class(a, 4);
  int32_t sz[2] = {2, 3};
  ASSERT_EQ(dcl_var(a, "M", VT_INT, 0, sz, nullptr, 2, nullptr), 0);
  VarDesc* x = int_array(v_, "X", 4, 0);
  int32_t first = 1, count = 2;
  ArgRec arg{};
  ASSERT_EQ(set_rng(x, &first, &count, 1, &arg), 1);
  ASSERT_EQ(add_vref(x, a, "P", VT_INT, 0, &count, nullptr, 1, io_param, &arg), 0);
  ASSERT_EQ(put_int(int_array(a, "Z", 3, 0), {2}, 7), 0);
  uint32_t gen = symgen();
  ASSERT_EQ(end_lcl(a), 0);
  EXPECT_NE(symgen(), gen);
  EXPECT_EQ(cls_exists(a), 0);

  int b = cre_lcl("SECOND");
  EXPECT_EQ(b, a);  // the first free entry, as for a new class
  EXPECT_STREQ(cls_name(b), "SECOND");
  EXPECT_EQ(inf_class(b, 1), 0);
  EXPECT_EQ(inf_class(b, 4), fresh_bytes);
  EXPECT_EQ(inf_class(b, 5), 0);
  EXPECT_EQ(fnd_var(b, "Z", nullptr), 0);
  // Its dimension list is whole again and its data cleared on declaration.
  int32_t big[2] = {3, 3};
  ASSERT_EQ(dcl_var(b, "M2", VT_INT, 0, big, nullptr, 2, nullptr), 0);
  EXPECT_EQ(get_int(int_array(b, "Z", 3, 0), {2}), 0);
  ASSERT_EQ(add_vref(x, b, "P", VT_INT, 0, &count, nullptr, 1, io_param, &arg), 0);

  // Grown arrays are not kept: the next class has a new class's capacity.
  for (int i = 0; i < 40; ++i) {
    std::string n = "G" + std::to_string(i);
    ASSERT_EQ(dcl_var(b, n.c_str(), VT_INT, 0, nullptr, nullptr, 0, nullptr), 0);
  }
  ASSERT_EQ(end_lcl(b), 0);
  int c = cre_lcl("THIRD");
  EXPECT_EQ(inf_class(c, 2), 4);
  EXPECT_EQ(inf_class(c, 4), fresh_bytes);

  // A class set aside while the tuning changes is not taken back; one
  // whose zone a purge took neither.
  ASSERT_EQ(end_lcl(c), 0);
  ASSERT_EQ(set_var_tune(kTuneDescLocal, 2), 0);
  int d = cre_lcl("FOURTH");
  EXPECT_EQ(inf_class(d, 2), 2);
  ASSERT_EQ(end_lcl(d), 0);
  tmg_purge(0, 0);
  int e = cre_lcl("FIFTH");
  ASSERT_GT(e, 0);
  EXPECT_EQ(inf_class(e, 2), 2);
  EXPECT_EQ(dcl_var(e, "A", VT_INT, 0, nullptr, nullptr, 0, nullptr), 0);
  // A class that lived through a change of the tuning has an old class's
  // arrays when it ends: not taken back either.
  ASSERT_EQ(set_var_tune(kTuneDescLocal, 3), 0);
  ASSERT_EQ(end_lcl(e), 0);
  int f = cre_lcl("SIXTH");
  EXPECT_EQ(inf_class(f, 2), 3);
  ASSERT_EQ(end_lcl(f), 0);
}

// A call's class L is one zone block (what a level of recursion costs);
// its descriptors, data area and dimension list each move out of it as
// they grow, and every variable keeps its value through each move.
TEST_F(VarClassTest, ALocalClassOutgrowsItsBlockKeepingItsVariables) {
  int a = cre_lcl("CALL");
  ASSERT_GT(a, 0);
  EXPECT_LE(inf_class(a, 4), 448);
  auto var = [&](const std::string& name) {
    VarDesc* d = nullptr;
    EXPECT_EQ(fnd_var(a, name.c_str(), &d), 1) << name;
    return d;
  };
  int32_t sz[2] = {2, 3};
  ASSERT_EQ(dcl_var(a, "M0", VT_INT, 0, sz, nullptr, 2, nullptr), 0);
  ASSERT_EQ(put_int(var("M0"), {1, 2}, 70), 0);
  ASSERT_EQ(put_int(int_array(a, "A", 3, 1), {2}, 41), 0);
  for (int i = 1; i < 12; ++i) {  // two dimension entries each
    std::string n = "M" + std::to_string(i);
    ASSERT_EQ(dcl_var(a, n.c_str(), VT_INT, 0, sz, nullptr, 2, nullptr), 0);
    ASSERT_EQ(put_int(var(n), {1, 2}, 70 + i), 0);
  }
  for (int i = 0; i < 40; ++i) {
    std::string n = "G" + std::to_string(i);
    ASSERT_EQ(put_int(int_array(a, n.c_str(), 1, 0), {0}, i), 0);
  }
  EXPECT_EQ(get_int(var("A"), {2}), 41);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(get_int(var("M" + std::to_string(i)), {1, 2}), 70 + i);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(get_int(var("G" + std::to_string(i)), {0}), i);
  EXPECT_EQ(inf_class(a, 1), 53);
  ASSERT_EQ(end_lcl(a), 0);  // grown: freed, not set aside
  int b = cre_lcl("NEXT");
  EXPECT_LE(inf_class(b, 4), 448);
  EXPECT_EQ(inf_class(b, 1), 0);
  ASSERT_EQ(end_lcl(b), 0);
}

// A local class set aside with the variables of its arguments' binding
// (end_lclk) comes back with them only to a binding of the same tag, and
// only when it holds exactly those variables, or more declared after them
// one after the other (taken out); otherwise it comes back empty, as a new
// one would.
TEST_F(VarClassTest, ALocalClassKeptWithItsBindingComesBackToTheSameTagOnly) {
  VarDesc* x = int_array(v_, "X", 4, 0);
  VarDesc* y = int_array(v_, "Y", 4, 0);
  ASSERT_EQ(put_int(x, {1}, 11), 0);
  ASSERT_EQ(put_int(y, {1}, 22), 0);
  struct Case {
    const char* what;
    int extra_dims;   // 0: nothing more; 1: a variable declared by the body;
                      // 2: a variable of two dimensions; 3: such a variable
                      // declared by the body
    uint64_t end_tag;
    uint64_t new_tag;
    bool purge;
    int kept;
  };
  const Case cases[] = {
      {"same tag", 0, 5, 5, false, 1},
      {"another tag", 0, 5, 6, false, 0},
      {"a call without tag", 0, 5, 0, false, 0},
      {"ended without tag", 0, 0, 5, false, 0},
      {"a variable more", 1, 5, 5, false, 1},
      {"two dimensions", 2, 5, 5, false, 1},
      {"a variable of two dimensions more", 3, 5, 5, false, 0},
      {"purged meanwhile", 0, 5, 5, true, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ASSERT_EQ(put_int(y, {1}, 22), 0);  // (a kept case writes it through its alias)
    int a = cre_lcl("CALL");
    ASSERT_GT(a, 0);
    ASSERT_EQ(put_int(int_array(a, "A", 1, 0), {0}, 9), 0);
    int32_t first = 1, count = 1;
    ArgRec arg{};
    ASSERT_EQ(set_rng(x, &first, &count, 1, &arg), 1);
    ASSERT_EQ(add_vref(x, a, "P", VT_INT, 0, &count, &arg.first[0], 1, io_param, &arg), 0);
    int bound = 2;
    if (k.extra_dims == 1) {
      ASSERT_EQ(dcl_var(a, "B", VT_INT, 0, nullptr, nullptr, 0, nullptr), 0);
    } else if (k.extra_dims >= 2) {
      int32_t sz[2] = {2, 2};
      ASSERT_EQ(dcl_var(a, "M", VT_INT, 0, sz, nullptr, 2, nullptr), 0);
      bound = k.extra_dims == 2 ? 3 : 2;
    }
    uint32_t gen = symgen();
    ASSERT_EQ(end_lclk(a, k.end_tag, bound), 0);
    EXPECT_NE(symgen(), gen);
    if (k.purge) tmg_purge(0, 0);
    int kept = -1;
    int b = k.new_tag != 0 ? cre_lclk("AGAIN", k.new_tag, &kept) : cre_lcl("AGAIN");
    ASSERT_GT(b, 0);
    if (k.new_tag == 0) kept = 0;
    EXPECT_EQ(kept, k.kept);
    EXPECT_STREQ(cls_name(b), "AGAIN");
    EXPECT_EQ(inf_class(b, 1), k.kept != 0 ? bound : 0);
    if (k.kept != 0) {
      EXPECT_EQ(fnd_var(b, "B", nullptr), 0);  // (taken out)
      // A variable of two dimensions keeps its entries of the list.
      VarDesc* m = nullptr;
      int32_t sz[2] = {2, 2};
      EXPECT_EQ(fnd_var(b, "M", &m) == 1 && desc_fits(m, VT_INT, 0, sz, nullptr, 2, false),
                k.extra_dims == 2);
      // Zeroed and bound again, the kept variables serve the new call.
      VarDesc* d = nullptr;
      ASSERT_EQ(fnd_var(b, "A", &d), 1);
      EXPECT_TRUE(desc_fits(d, VT_INT, 0, nullptr, nullptr, 0, false));
      EXPECT_FALSE(desc_fits(d, VT_DECIMAL, 0, nullptr, nullptr, 0, false));
      ASSERT_EQ(lcl_zero(d), 0);
      EXPECT_EQ(get_int(d, {0}), 0);
      VarDesc* p = nullptr;
      ASSERT_EQ(fnd_var(b, "P", &p), 1);
      // The alias's own bounds are its range's: a range starting elsewhere
      // does not fit.
      int16_t one = 1, two = 2;
      EXPECT_TRUE(desc_fits(p, VT_INT, 0, &count, &one, 1, true));
      EXPECT_FALSE(desc_fits(p, VT_INT, 0, &count, &two, 1, true));
      EXPECT_FALSE(desc_fits(p, VT_INT, 0, &count, &one, 1, false));
      ArgRec to_y{};
      ASSERT_EQ(set_rng(y, &first, &count, 1, &to_y), 1);
      ASSERT_EQ(set_vref(p, y, VT_INT, 0, io_param, &to_y), 0);
      EXPECT_EQ(get_int(p, {1}), 22);
      ASSERT_EQ(put_int(p, {1}, 23), 0);
      EXPECT_EQ(get_int(y, {1}), 23);
      EXPECT_EQ(get_int(x, {1}), 11);
      EXPECT_EQ(set_vref(p, y, VT_DECIMAL, 0, io_param, &to_y), -E_TYPE);
      raz_err();
      // Emptied, it holds what a new class holds.
      gen = symgen();
      ASSERT_EQ(lcl_empty(b), 0);
      EXPECT_NE(symgen(), gen);
      EXPECT_EQ(inf_class(b, 1), 0);
      EXPECT_EQ(inf_class(b, 5), 0);
      EXPECT_EQ(cls_get(b)->dims_taken, 0);
      ASSERT_EQ(add_vref(x, b, "P", VT_INT, 0, &count, &arg.first[0], 1, io_param, &arg), 0);
    }
    ASSERT_EQ(end_lcl(b), 0);
  }
}

// A class whose binding its caller recorded (its live kept_tag set to its
// `changed` stamp) comes back from end_lclk and cre_lclk marked so only
// when nothing but values changed meanwhile (or variables were declared
// after the binding, taken out at the end); an alias bound anew, an array
// declared after a variable, another tag or a class never recorded come
// back unmarked.
TEST_F(VarClassTest, AKeptClassIsMarkedAsItsRecordedBindingLeftItOnlyWhileUnchanged) {
  VarDesc* x = int_array(v_, "X", 4, 0);
  VarDesc* y = int_array(v_, "Y", 4, 0);
  struct Case {
    const char* what;
    bool recorded;
    int change;  // 0: none; 1: a value stored; 2: the alias bound to another
                 // target; 3: a variable declared (taken out at the end);
                 // 4: then one of two dimensions (not kept then)
    uint64_t new_tag;
    bool marked;
  };
  const Case cases[] = {
      {"unchanged", true, 0, 4, true},
      {"a value stored", true, 1, 4, true},
      {"an alias bound anew", true, 2, 4, false},
      {"a variable more", true, 3, 4, true},
      {"a variable more, then an array", true, 4, 4, false},
      {"another tag", true, 0, 5, false},
      {"never recorded", false, 0, 4, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    int a = cre_lclk("CALL", 4, nullptr);
    ASSERT_GT(a, 0);
    VarClass* c = cls_get(a);
    EXPECT_EQ(c->kept_tag, 0u);
    VarDesc* n = int_array(a, "N", 1, 0);
    ASSERT_NE(n, nullptr);
    int32_t first = 1, count = 1;
    ArgRec arg{};
    ASSERT_EQ(set_rng(x, &first, &count, 1, &arg), 1);
    ASSERT_EQ(add_vref(x, a, "P", VT_INT, 0, &count, &arg.first[0], 1, io_param, &arg), 0);
    if (k.recorded) c->kept_tag = c->changed;
    if (k.change == 1) {
      ASSERT_EQ(put_int(n, {0}, 3), 0);
    } else if (k.change == 2) {
      VarDesc* p = nullptr;
      ASSERT_EQ(fnd_var(a, "P", &p), 1);
      ArgRec to_y{};
      ASSERT_EQ(set_rng(y, &first, &count, 1, &to_y), 1);
      ASSERT_EQ(set_vref(p, y, VT_INT, 0, io_param, &to_y), 0);
    } else if (k.change >= 3) {
      ASSERT_EQ(dcl_var(a, "B", VT_INT, 0, nullptr, nullptr, 0, nullptr), 0);
      int32_t sz[2] = {2, 2};
      if (k.change == 4) {
        ASSERT_EQ(dcl_var(a, "M", VT_INT, 0, sz, nullptr, 2, nullptr), 0);
      }
    }
    ASSERT_EQ(end_lclk(a, 4, 2), 0);
    int kept = -1;
    int b = cre_lclk("CALL", k.new_tag, &kept);
    ASSERT_GT(b, 0);
    c = cls_get(b);
    EXPECT_EQ(kept, k.new_tag == 4 && k.change != 4 ? 1 : 0);
    if (k.marked) {
      EXPECT_EQ(c->kept_tag, c->changed);
    } else {
      EXPECT_EQ(c->kept_tag, 0u);
    }
    ASSERT_EQ(lcl_empty(b), 0);
    ASSERT_EQ(end_lcl(b), 0);
  }
}

// A class L kept with its variables comes back under another number when
// another class took its entry meanwhile: its variables are then those of
// the new number (a store reaches this class, not the one at the old
// number).
TEST_F(VarClassTest, AKeptClassBackUnderAnotherNumberServesItsOwnVariables) {
  int a = cre_lcl("CALL");
  ASSERT_GT(a, 0);
  ASSERT_NE(int_array(a, "A", 1, 0), nullptr);
  ASSERT_EQ(end_lclk(a, 7, 1), 0);
  ZoneHandle z = tmg_new(nullptr, nullptr);
  ASSERT_NE(z, 0);
  int other = cre_class(z, "OTHER", kClassPlain, 64, 4, 1);
  ASSERT_EQ(other, a);  // the first free entry
  VarDesc* o = int_array(other, "A", 1, 0);
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(put_int(o, {0}, 5), 0);
  int kept = -1;
  int b = cre_lclk("AGAIN", 7, &kept);
  ASSERT_GT(b, 0);
  ASSERT_NE(b, a);
  VarDesc* d = nullptr;
  if (kept != 0) {
    ASSERT_EQ(fnd_var(b, "A", &d), 1);
    ASSERT_EQ(lcl_zero(d), 0);
  } else {
    d = int_array(b, "A", 1, 0);
    ASSERT_NE(d, nullptr);
  }
  ASSERT_EQ(put_int(d, {0}, 9), 0);
  EXPECT_EQ(get_int(d, {0}), 9);
  EXPECT_EQ(get_int(o, {0}), 5);
  ASSERT_EQ(end_lcl(b), 0);
  ASSERT_EQ(del_class(other), 0);
}

// A class its owner holds (LclHeld) stays in its entry from one call to
// the next: taken back under its number with its binding's variables (a
// variable the call declared after them taken out), or empty after a call
// that declared an array of two dimensions; a busy one is not taken twice
// (a recursion makes its own); one whose zone a purge took or whose entry
// was given back while idle is dropped, and the owner makes another.
TEST_F(VarClassTest, AHeldClassComesBackInItsEntryUntilItIsLost) {
  struct Case {
    const char* what;
    int change;  // 0: none; 1: a variable more declared by the call;
                 // 2: purged while idle; 3: deleted while idle; 4: an
                 // array of two dimensions declared by the call
    bool taken;
    int kept;
  };
  const Case cases[] = {
      {"unchanged", 0, true, 1},
      {"a variable more", 1, true, 1},
      {"purged while idle", 2, false, 0},
      {"deleted while idle", 3, false, 0},
      {"an array of two dimensions more", 4, true, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    LclHeld h{};
    int kept = -1;
    EXPECT_EQ(lcl_take(&h, &kept), 0);  // none held yet
    int a = cre_lclk("CALL", 9, &kept);
    ASSERT_GT(a, 0);
    lcl_hold(&h, a);
    ASSERT_TRUE(h.busy);
    ASSERT_NE(int_array(a, "A", 1, 0), nullptr);
    EXPECT_EQ(lcl_take(&h, &kept), 0);  // busy
    int32_t sz[2] = {2, 2};
    if (k.change == 1) {
      ASSERT_EQ(dcl_var(a, "B", VT_INT, 0, nullptr, nullptr, 0, nullptr), 0);
    } else if (k.change == 4) {
      ASSERT_EQ(dcl_var(a, "M", VT_INT, 0, sz, nullptr, 2, nullptr), 0);
    }
    // Kept with its variable, it stays in its entry as its references
    // found it: no new generation; one taken out or emptied, its
    // references must go.
    uint32_t gen = symgen();
    ASSERT_EQ(lcl_give(&h, a, 1), 0);
    EXPECT_EQ(symgen() != gen, k.change == 1 || k.change == 4);
    EXPECT_FALSE(h.busy);
    if (k.change == 2) tmg_purge(0, 0);
    if (k.change == 3) {
      ASSERT_EQ(del_class(a), 0);
    }
    kept = -1;
    int b = lcl_take(&h, &kept);
    if (!k.taken) {
      EXPECT_EQ(b, 0);
      EXPECT_EQ(h.c, nullptr);
      continue;
    }
    EXPECT_EQ(b, a);
    EXPECT_EQ(kept, k.kept);
    EXPECT_STREQ(cls_name(b), "CALL");
    EXPECT_EQ(inf_class(b, 1), k.kept);
    if (k.kept != 0) {
      VarDesc* d = nullptr;
      ASSERT_EQ(fnd_var(b, "A", &d), 1);
      EXPECT_EQ(d->cls, b);
    }
    ASSERT_EQ(lcl_give(&h, b, k.kept), 0);
    lcl_drop(&h);
    EXPECT_EQ(h.c, nullptr);
    EXPECT_EQ(cls_exists(a), 0);
  }
}

// A held class taken with its variables goes back idle with nothing
// compared again only while its call changed none of them (its `changed`
// stamp is the one it was taken with) under the same tuning; any change
// of its variables, or a class taken empty, is left to lcl_give, which
// takes out a variable declared after the binding and empties what does
// not hold its binding alone. The values stored by the call stay either
// way.
TEST_F(VarClassTest, AHeldClassGoesBackAsTakenOnlyWhenItsCallChangedNoVariable) {
  struct Case {
    const char* what;
    int change;  // 0: a value stored; 1: a variable declared; 2: one deleted;
                 // 3: the class emptied; 4: the tuning changed; 5: taken empty
    bool same;   // given back by lcl_give_same
    int count;   // variables it holds idle afterwards
  };
  const Case cases[] = {
      {"a value stored", 0, true, 1},   {"a variable declared", 1, false, 1},
      {"a variable deleted", 2, false, 0}, {"emptied", 3, false, 0},
      {"the tuning changed", 4, false, 0}, {"taken empty", 5, false, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const int32_t tune = var_tune(kTuneDescStep);
    LclHeld h{};
    int kept = -1;
    int a = cre_lclk("CALL", 9, &kept);
    ASSERT_GT(a, 0);
    lcl_hold(&h, a);
    if (k.change != 5) {
      ASSERT_NE(int_array(a, "A", 1, 0), nullptr);
    }
    ASSERT_EQ(lcl_give(&h, a, k.change == 5 ? 0 : 1), 0);
    if (k.change == 5) {  // taken empty once, given back with a variable
      ASSERT_EQ(lcl_take(&h, &kept), a);
      EXPECT_EQ(kept, 1);  // (kept with none: its binding's none)
      ASSERT_EQ(lcl_give(&h, a, 5), 0);  // (another count: emptied)
      ASSERT_EQ(lcl_take(&h, &kept), a);
      EXPECT_EQ(kept, 0);
      ASSERT_NE(int_array(a, "A", 1, 0), nullptr);
    } else {
      ASSERT_EQ(lcl_take(&h, &kept), a);
      EXPECT_EQ(kept, 1);
    }
    VarDesc* d = nullptr;
    ASSERT_EQ(fnd_var(a, "A", &d), 1);
    ASSERT_EQ(put_int(d, {0}, 42), 0);
    if (k.change == 1) {
      ASSERT_EQ(dcl_var(a, "B", VT_INT, 0, nullptr, nullptr, 0, nullptr), 0);
    } else if (k.change == 2) {
      ASSERT_EQ(del_var(d), 0);
    } else if (k.change == 3) {
      ASSERT_EQ(lcl_empty(a), 0);
    } else if (k.change == 4) {
      ASSERT_EQ(set_var_tune(kTuneDescStep, tune + 1), 0);
    }
    const int zi = lcl_in_entry(&h, a);
    ASSERT_NE(zi, 0);
    const bool same = lcl_give_same(&h, zi, 1);
    EXPECT_EQ(same, k.same);
    if (!same) {
      EXPECT_TRUE(h.busy);
      ASSERT_EQ(lcl_give(&h, a, 1), 0);
    }
    if (k.change == 4) {
      ASSERT_EQ(set_var_tune(kTuneDescStep, tune), 0);
    }
    EXPECT_FALSE(h.busy);
    ASSERT_EQ(lcl_take(&h, &kept), a);
    EXPECT_EQ(inf_class(a, 1), k.count);
    EXPECT_EQ(kept, k.count);
    if (k.count == 1) {
      ASSERT_EQ(fnd_var(a, "A", &d), 1);
      EXPECT_EQ(get_int(d, {0}), 42);
    }
    ASSERT_EQ(lcl_give(&h, a, k.count), 0);
    lcl_drop(&h);
    EXPECT_EQ(cls_exists(a), 0);
  }
}

// A class L set aside comes back to its own entry while that entry is
// free, though a lower one was freed meanwhile, and takes the first free
// one once its own is taken and given back or taken still; its variables
// always name the entry it holds (a store reaches this class).
TEST_F(VarClassTest, AKeptClassTakesItsOwnEntryBackWhileFree) {
  struct Case {
    const char* what;
    bool hold_own;  // another class holds the kept class's entry at the call
  };
  const Case cases[] = {{"own entry free", false}, {"own entry taken", true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ZoneHandle zl = tmg_new(nullptr, nullptr);
    ASSERT_NE(zl, 0);
    int low = cre_class(zl, "LOW", kClassPlain, 64, 4, 1);
    ASSERT_GT(low, 0);
    int a = cre_lcl("CALL");
    ASSERT_GT(a, low);
    ASSERT_NE(int_array(a, "A", 1, 0), nullptr);
    ASSERT_EQ(end_lclk(a, 7, 1), 0);
    ASSERT_EQ(del_class(low), 0);  // a lower entry is free now
    ZoneHandle z = 0;
    int other = 0;
    VarDesc* o = nullptr;
    if (k.hold_own) {
      // The lower entry is taken first, then the kept class's own.
      ZoneHandle zf = tmg_new(nullptr, nullptr);
      ASSERT_NE(zf, 0);
      int first = cre_class(zf, "FIRST", kClassPlain, 64, 4, 1);
      ASSERT_EQ(first, low);
      z = tmg_new(nullptr, nullptr);
      ASSERT_NE(z, 0);
      other = cre_class(z, "OTHER", kClassPlain, 64, 4, 1);
      ASSERT_EQ(other, a);
      o = int_array(other, "A", 1, 0);
      ASSERT_NE(o, nullptr);
      ASSERT_EQ(put_int(o, {0}, 5), 0);
      ASSERT_EQ(del_class(first), 0);
    }
    int kept = -1;
    int b = cre_lclk("AGAIN", 7, &kept);
    ASSERT_GT(b, 0);
    EXPECT_EQ(b, k.hold_own ? low : a);
    EXPECT_STREQ(cls_name(b), "AGAIN");
    ASSERT_EQ(kept, 1);
    VarDesc* d = nullptr;
    ASSERT_EQ(fnd_var(b, "A", &d), 1);
    ASSERT_EQ(lcl_zero(d), 0);
    ASSERT_EQ(put_int(d, {0}, 9), 0);
    EXPECT_EQ(get_int(d, {0}), 9);
    VarDesc* again = nullptr;
    ASSERT_EQ(fnd_var(b, "A", &again), 1);
    EXPECT_EQ(get_int(again, {0}), 9);
    if (o != nullptr) {
      EXPECT_EQ(get_int(o, {0}), 5);
    }
    ASSERT_EQ(end_lcl(b), 0);
    if (other != 0) {
      ASSERT_EQ(del_class(other), 0);
    }
  }
}

// A class L set aside and taken again carries the name of the call that
// takes it, cut to a variable name's length as a new class's would be.
TEST_F(VarClassTest, AClassTakenAgainCarriesItsNewName) {
  struct Case {
    const char* name;
    const char* held;
  };
  const Case cases[] = {
      {"CALL", "CALL"},        {"CALL", "CALL"},          {"CALLING", "CALLING"},
      {"CALL", "CALL"},        {"", ""},                  {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKL"},
      {"ABCDEFGHIJKL", "ABCDEFGHIJKL"}, {"ABCDEFGHIJK", "ABCDEFGHIJK"}, {"CALLING", "CALLING"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    int kept = -1;
    int c = cre_lclk(k.name, 3, &kept);
    ASSERT_GT(c, 0);
    EXPECT_STREQ(cls_name(c), k.held);
    if (kept == 0) {
      ASSERT_NE(int_array(c, "A", 1, 0), nullptr);
    }
    ASSERT_EQ(end_lclk(c, 3, 1), 0);
  }
}

// A local class takes its first aliases from the entries its record holds
// and moves them to an array of its zone when more are bound: every alias
// still reaches its own element, and the class set aside afterwards holds
// what a new one holds.
TEST_F(VarClassTest, AliasesPastTheRecordsOwnEntriesKeepTheirTargets) {
  const int n = kAliasOwn + 3;
  VarDesc* x = int_array(v_, "X", n, 0);
  for (int k = 0; k < n; ++k) ASSERT_EQ(put_int(x, {static_cast<int16_t>(k)}, 100 + k), 0);
  int a = cre_lcl("CALL");
  ASSERT_GT(a, 0);
  const int32_t fresh_bytes = inf_class(a, 4);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    for (int k = 0; k < n; ++k) {
      int32_t first = k, count = 0;
      ArgRec arg{};
      ASSERT_EQ(set_rng(x, &first, &count, 1, &arg), 1);
      std::string name = "P" + std::to_string(k);
      ASSERT_EQ(add_vref(x, a, name.c_str(), VT_INT, 0, nullptr, nullptr, 0, io_param, &arg), 0);
    }
    for (int k = 0; k < n; ++k) {
      VarDesc* p = nullptr;
      std::string name = "P" + std::to_string(k);
      ASSERT_EQ(fnd_var(a, name.c_str(), &p), 1);
      EXPECT_EQ(get_int(p, {}), 100 + k);
    }
    ASSERT_EQ(end_lcl(a), 0);
    a = cre_lcl("CALL");
    ASSERT_GT(a, 0);
    EXPECT_EQ(inf_class(a, 4), fresh_bytes);
  }
  ASSERT_EQ(end_lcl(a), 0);
}

// What a call may change between the mark of its caller's state and its
// restore, and whether the caller gets its generation back.
TEST_F(VarClassTest, SavedGenerationComesBackOnlyWhenTheCallerSeesNoChange) {
  struct Case {
    const char* what;
    void (*change)(int v, int old_local);
    bool kept;
  };
  const Case cases[] = {
      {"nothing", [](int, int) {}, true},
      {"own local class", [](int, int) {
         int l = new_class("SUB", kClassLocal, 64, 4, 1);
         ASSERT_EQ(dcl_var(l, "A", VT_INT, 0, nullptr, nullptr, 0, nullptr), 0);
         ASSERT_EQ(del_class(l), 0);
       }, true},
      {"kept list", [](int, int) { ASSERT_EQ(top_dftl(kKindL, 900), 0); }, true},
      {"list 4", [](int, int) { ASSERT_EQ(top_dftl(4, 900), 0); }, false},
      {"global class", [](int v, int) {
         ASSERT_EQ(dcl_var(v, "NEW", VT_INT, 0, nullptr, nullptr, 0, nullptr), 0);
       }, false},
      {"older local class", [](int, int old) {
         ASSERT_EQ(dcl_var(old, "NEW", VT_INT, 0, nullptr, nullptr, 0, nullptr), 0);
       }, false},
      {"older local class deleted", [](int, int old) { ASSERT_EQ(del_class(old), 0); }, false},
      {"new plain class", [](int, int) {
         int p = new_class("P", kClassPlain, 64, 4, 1);
         ASSERT_EQ(dcl_var(p, "A", VT_INT, 0, nullptr, nullptr, 0, nullptr), 0);
       }, false},
      {"change without class", [](int, int) { symgen_inc(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int old = new_class("OLD", kClassLocal, 64, 4, 1);
    symgen_inc();
    uint32_t before = symgen();
    CallMark m;
    call_mark_save(&m);
    // The call's own class: a generation handed out during the call never
    // comes back later.
    int own = new_class("OWN", kClassLocal, 64, 4, 1);
    ASSERT_EQ(dcl_var(own, "X", VT_INT, 0, nullptr, nullptr, 0, nullptr), 0);
    uint32_t inside = symgen();
    c.change(v_, old);
    ASSERT_EQ(del_class(own), 0);
    call_mark_restore(&m);
    EXPECT_EQ(symgen() == before, c.kept);
    symgen_inc();
    EXPECT_NE(symgen(), inside);
    EXPECT_NE(symgen(), before);
    del_class(old);
  }
}

// Marks are taken pending and opened by the first change they must tell
// apart: a caller's generation comes back through both marks when nothing
// opened them (a kept list's change is put back by its level), and each
// mark opened late judges a change by the stamp it took when taken (a
// class made between the two is older than the inner mark only: the
// inner one's new generation does not age the outer one).
TEST_F(VarClassTest, PendingMarksJudgeChangesAsWhenTaken) {
  struct Case {
    const char* what;
    int change;  // 0 none, 1 a kept list, 2 list 4, 3 the class V, 4 the
                 // class made between the marks
    bool inner_back, outer_back;
  };
  const Case cases[] = {
      {"nothing", 0, true, true},
      {"a kept list", 1, true, true},
      {"list 4", 2, false, false},
      {"a class older than both", 3, false, false},
      {"a class made between the marks", 4, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    symgen_inc();
    const uint32_t at_outer = symgen();
    CallMark outer, inner;
    call_mark_save(&outer);
    int mid = new_class("MID", kClassLocal, 64, 4, 1);
    symgen_lst(kKindL);  // (a level's own front change: opens nothing)
    const uint32_t at_inner = symgen();
    call_mark_save(&inner);
    int r = 0;
    if (c.change == 1) r = top_dftl(kKindL, 900);
    if (c.change == 2) r = top_dftl(4, 900);
    if (c.change == 3) r = dcl_var(v_, "NEW", VT_INT, 0, nullptr, nullptr, 0, nullptr);
    if (c.change == 4) r = dcl_var(mid, "A", VT_INT, 0, nullptr, nullptr, 0, nullptr);
    ASSERT_EQ(r, 0);
    call_mark_restore(&inner);
    EXPECT_EQ(symgen() == at_inner, c.inner_back);
    call_mark_restore(&outer);
    EXPECT_EQ(symgen() == at_outer, c.outer_back);
    ASSERT_EQ(del_class(mid), 0);
    if (c.change == 3) {
      VarDesc* d = nullptr;
      ASSERT_EQ(fnd_var(v_, "NEW", &d), 1);
      ASSERT_EQ(del_var(d), 0);
    }
  }
}

TEST_F(VarClassTest, NestedMarksPassTheirChangesOutward) {
  uint32_t before = symgen();
  CallMark outer, inner;
  call_mark_save(&outer);
  call_mark_save(&inner);
  ASSERT_EQ(dcl_var(v_, "NEW", VT_INT, 0, nullptr, nullptr, 0, nullptr), 0);
  call_mark_restore(&inner);
  call_mark_restore(&outer);
  EXPECT_NE(symgen(), before);  // the inner call's change is the outer's too

  // An outer mark given back first takes the inner one with it; the inner
  // one given back afterwards gives a new generation.
  before = symgen();
  call_mark_save(&outer);
  call_mark_save(&inner);
  call_mark_restore(&outer);
  EXPECT_EQ(symgen(), before);
  call_mark_restore(&inner);
  EXPECT_NE(symgen(), before);
  uint32_t after = symgen();
  call_mark_restore(&outer);  // given back twice
  EXPECT_NE(symgen(), after);
}

// desc_fits against the declaration it stands for: a variable declared as
// `made` fits a declaration `asked` exactly when dcl_var, given `asked`,
// makes a descriptor of the same type, size code, sizes and lower bounds.
TEST_F(VarClassTest, ADescriptorFitsWhatADeclarationWouldMakeOfIt) {
  struct Decl {
    int type;
    int code;
    int ndims;  // 0 to 2
    int32_t size;
    int16_t lower;
    int32_t size2 = 0;  // the second dimension's (lower bound 0)
  };
  struct Case {
    const char* what;
    Decl made;
    Decl asked;
  };
  const Case cases[] = {
      {"same integer", {VT_INT, 0, 0, 1, 0}, {VT_INT, 0, 0, 1, 0}},
      {"no dimension, one of size 1", {VT_INT, 0, 0, 1, 0}, {VT_INT, 0, 1, 1, 0}},
      {"other type", {VT_INT, 0, 0, 1, 0}, {VT_DECIMAL, 0, 0, 1, 0}},
      {"other size", {VT_INT, 0, 1, 4, 0}, {VT_INT, 0, 1, 5, 0}},
      {"other lower bound", {VT_INT, 0, 1, 4, 1}, {VT_INT, 0, 1, 4, 0}},
      {"text of length code 0 takes 1", {VT_TEXT8, 0, 0, 1, 0}, {VT_TEXT8, 0, 0, 1, 0}},
      {"text asked with code 1", {VT_TEXT8, 0, 0, 1, 0}, {VT_TEXT8, 1, 0, 1, 0}},
      {"text of another length", {VT_TEXT8, 10, 0, 1, 0}, {VT_TEXT8, 11, 0, 1, 0}},
      {"size code past the limit", {VT_TEXT8, 10, 0, 1, 0}, {VT_TEXT8, 300, 0, 1, 0}},
      {"size 0", {VT_INT, 0, 1, 1, 0}, {VT_INT, 0, 1, 0, 0}},
      {"same two dimensions", {VT_INT, 0, 2, 2, 0, 3}, {VT_INT, 0, 2, 2, 0, 3}},
      {"another second size", {VT_INT, 0, 2, 2, 0, 3}, {VT_INT, 0, 2, 2, 0, 4}},
      {"another first lower bound", {VT_INT, 0, 2, 2, 1, 3}, {VT_INT, 0, 2, 2, 0, 3}},
      {"two dimensions asked as one", {VT_INT, 0, 2, 2, 0, 1}, {VT_INT, 0, 1, 2, 0}},
      {"texts of two dimensions, another length", {VT_TEXT8, 10, 2, 2, 0, 2}, {VT_TEXT8, 11, 2, 2, 0, 2}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    int a = cre_lcl("MADE");
    int b = cre_lcl("ASKED");
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    const Decl& m = k.made;
    const int32_t msz[2] = {m.size, m.size2};
    const int16_t mlow[2] = {m.lower, 0};
    ASSERT_EQ(dcl_var(a, "P", m.type, m.code, m.ndims ? msz : nullptr, m.ndims ? mlow : nullptr,
                      m.ndims, nullptr), 0);
    VarDesc* d = nullptr;
    ASSERT_EQ(fnd_var(a, "P", &d), 1);
    const Decl& q = k.asked;
    const int32_t qsz[2] = {q.size, q.size2};
    const int16_t qlow[2] = {q.lower, 0};
    bool made = dcl_var(b, "P", q.type, q.code, q.ndims ? qsz : nullptr, q.ndims ? qlow : nullptr,
                        q.ndims, nullptr) == 0;
    raz_err();
    VarDesc* e = nullptr;
    int32_t ds[kVarMaxDims], dl[kVarMaxDims], es[kVarMaxDims], el[kVarMaxDims];
    bool same = made && fnd_var(b, "P", &e) == 1 && e->type == d->type &&
                e->sizecode == d->sizecode && e->ndims == d->ndims &&
                give_vrange(d, ds, dl, kVarMaxDims) == give_vrange(e, es, el, kVarMaxDims) &&
                std::equal(ds, ds + kVarMaxDims, es) && std::equal(dl, dl + kVarMaxDims, el);
    EXPECT_EQ(desc_fits(d, q.type, q.code, q.ndims ? qsz : nullptr, q.ndims ? qlow : nullptr,
                        q.ndims, false),
              same);
    ASSERT_EQ(end_lcl(a), 0);
    ASSERT_EQ(end_lcl(b), 0);
  }
}

}  // namespace
}  // namespace tmr
