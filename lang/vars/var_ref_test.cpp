// var_ref_test.cpp - references: default lists, instance lookup through
// resolvers and hooks, display names, resolution of a unit's references
// with its cache and implicit declarations, system-variable references,
// argument ranges and by-reference aliases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/units/units.h"
#include "lang/parse/parse.h"
#include "lang/vars/var_class_internal.h"
#include "lang/vars/var_testkit.h"

namespace tmr {
namespace {

// Offsets of the kind letters in every compile context's identifier pool.
constexpr int kOffV = 1, kOffS = 3, kOffM = 9, kOffF = 11;

std::vector<int> list_of(int kind) {
  uint16_t out[kDftMax + 1];
  int n = gt_dftl(kind, out, kDftMax + 1);
  return std::vector<int>(out, out + n);
}

// A fixture with a compile context whose pools hold the predefined kind
// letters, and a table layer stand-in: table 3 named ORDERS whose field
// class is `orders_` and G class `gcls_`.
class VarRefTest : public VarTest {
 protected:
  void SetUp() override {
    VarTest::SetUp();
    u_.zone = tmg_new(nullptr, nullptr);
    ini_ctx(&u_);
    static const char kLetters[16] = {'V', 0, 'S', 0, 'C', 0, 0, 0, 'M', 0, 'F', 0, 'G', 0, 'L', 0};
    ASSERT_EQ(gc_add(&u_.ide, kLetters, 16), 1);
    orders_ = new_class("ORDERS", kClassFields, 64, 4, 1);
    gcls_ = new_class("ORDERS", kClassTableG, 64, 4, 1);
    self_ = this;
    set_kres(kKindF, table_resolver, [](int i) { return i == 3 ? self_->orders_ : 0; });
    set_kres(kKindG, table_resolver, [](int i) { return i == 3 ? self_->gcls_ : 0; });
  }
  void TearDown() override {
    tmg_free(u_.zone);
    VarTest::TearDown();
  }

  static int table_resolver(const char* name) {
    if (std::strcmp(name, "ORDERS") == 0) return 3;
    if (std::strcmp(name, "BAD") == 0) return seterr(E_INVALID, "resolver");
    return 0;
  }

  int ide(const char* s) { return stfide(&u_, s); }
  int clref(int first, int second) {
    ClassRef r{static_cast<uint16_t>(first), static_cast<uint16_t>(second)};
    return stfcla(&u_, &r);
  }
  int vref(int cla, const char* name) {
    VarRef r{static_cast<uint16_t>(cla), static_cast<uint16_t>(ide(name)), 0, nullptr};
    return stfcid(&u_, &r);
  }
  VarRef* cache(int ref) { return gtcid(&u_, ref); }

  static VarRefTest* self_;
  CodeUnit u_{};
  int orders_ = 0, gcls_ = 0;
};
VarRefTest* VarRefTest::self_ = nullptr;

TEST_F(VarRefTest, DefaultListsMoveAndBumpTheGeneration) {
  uint16_t start[] = {4, 5, 6, 0};
  ASSERT_EQ(st_dftl(kKindM, start), 0);
  uint32_t gen = symgen();
  struct Step {
    int op, a, b;  // op 1 top, 2 remove, 3 replace
    std::vector<int> want;
  } steps[] = {
      {1, 6, 0, {6, 4, 5}}, {1, 9, 0, {9, 6, 4, 5}}, {1, 9, 0, {9, 6, 4, 5}},
      {2, 4, 0, {9, 6, 5}}, {3, 6, 7, {9, 7, 5}},    {3, 9, 0, {7, 5}},
  };
  for (const Step& s : steps) {
    int r = s.op == 1 ? top_dftl(kKindM, s.a) : s.op == 2 ? rmv_dftl(kKindM, s.a) : rpl_dftl(kKindM, s.a, s.b);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(list_of(kKindM), s.want);
    EXPECT_NE(symgen(), gen);
    gen = symgen();
  }
  EXPECT_EQ(cur_dft(kKindM), 7);
  // An entry already in front stays there; its later copies go.
  uint16_t dup[] = {8, 6, 8, 5, 8, 0};
  ASSERT_EQ(st_dftl(kKindM, dup), 0);
  ASSERT_EQ(top_dftl(kKindM, 8), 0);
  EXPECT_EQ(list_of(kKindM), (std::vector<int>{8, 6, 5}));
  EXPECT_NE(symgen(), gen);
  // Put in front again after the list changed behind it (stored anew, or
  // given back by a mark), an entry loses the later copies it got since.
  for (bool by_mark : {false, true}) {
    SCOPED_TRACE(by_mark ? "given back by a mark" : "stored anew");
    uint16_t twice[] = {8, 6, 8, 0};
    CallMark mark;
    ASSERT_EQ(st_dftl(kKindM, twice), 0);
    if (by_mark) {
      ASSERT_EQ(call_mark_save(&mark), 0);
    }
    ASSERT_EQ(top_dftl(kKindM, 8), 0);
    ASSERT_EQ(top_dftl(kKindM, 8), 0);  // in front with no later copy
    EXPECT_EQ(list_of(kKindM), (std::vector<int>{8, 6}));
    if (by_mark) {
      call_mark_restore(&mark);
    } else {
      ASSERT_EQ(st_dftl(kKindM, twice), 0);
    }
    EXPECT_EQ(list_of(kKindM), (std::vector<int>{8, 6, 8}));
    ASSERT_EQ(top_dftl(kKindM, 8), 0);
    EXPECT_EQ(list_of(kKindM), (std::vector<int>{8, 6}));
  }
  // G shares the list of F.
  ASSERT_EQ(top_dftl(kKindG, 3), 0);
  EXPECT_EQ(list_of(kKindF), (std::vector<int>{3}));
  // A full list loses its last entry.
  std::vector<uint16_t> full(kDftMax + 1, 0);
  for (int i = 0; i < kDftMax; ++i) full[i] = static_cast<uint16_t>(i + 1);
  ASSERT_EQ(st_dftl(kKindC, full.data()), 0);
  ASSERT_EQ(top_dftl(kKindC, 1), 0);  // already in front: all stay
  EXPECT_EQ(list_of(kKindC), std::vector<int>(full.begin(), full.end() - 1));
  ASSERT_EQ(top_dftl(kKindC, 5000), 0);
  std::vector<int> got = list_of(kKindC);
  ASSERT_EQ(got.size(), static_cast<size_t>(kDftMax));
  EXPECT_EQ(got.front(), 5000);
  EXPECT_EQ(got.back(), kDftMax - 1);
  uint16_t two[2];
  EXPECT_EQ(gt_dftl(kKindC, two, 2), 2);
  EXPECT_EQ(top_dftl(9, 1), -E_INVALID);
  expect_error(E_INVALID, "top_dftl");
  EXPECT_EQ(cur_dft(4), -E_NOCLASS);
  expect_error(E_NOCLASS, "[]");
  EXPECT_EQ(cur_dft(kKindF), 3);
  uint16_t none[] = {0};
  st_dftl(kKindM, none);
  EXPECT_EQ(cur_dft(kKindM), -E_NOCLASS);
  expect_error(E_NOCLASS, "[M]");
}

// Marks opened and closed in any order, with every kind of change in
// between, give back what a full copy taken at the mark would: each close
// is checked against such copies kept beside the marks.
// Run with short lists (the copies in the marks' own room) and with lists
// too long for it (each mark's room a block of the default zone), and with
// changes that mostly only put an entry in front (as calls do: marks then
// stay unopened over several levels until a change of another kind).
TEST_F(VarRefTest, CallLevelMarksGiveBackTheListsAsFound) {
 for (int prefill : {0, 20, -1}) {
  SCOPED_TRACE(prefill);
  bool fronts = prefill < 0;
  if (fronts) prefill = 2;
  for (int k : {0, 1, 2, 3, 5, 6, 8}) {
    std::vector<uint16_t> l;
    for (int i = 0; i < prefill; ++i) l.push_back(static_cast<uint16_t>(100 + i));
    l.push_back(0);
    ASSERT_EQ(st_dftl(k, l.data()), 0);
  }
  constexpr int kMarks = 5;
  std::vector<std::unique_ptr<CallMark>> marks;
  std::vector<std::vector<std::vector<int>>> copies(kMarks);
  std::vector<int> open;  // marks in the order they were opened
  for (int m = 0; m < kMarks; ++m) marks.push_back(std::make_unique<CallMark>());
  auto all_lists = [] {
    std::vector<std::vector<int>> l;
    for (int k = 0; k < kKindCount; ++k) l.push_back(list_of(k));
    return l;
  };
  auto close = [&](int m, bool restore) {
    if (restore) {
      std::vector<std::vector<int>> want = all_lists();
      for (int k : {0, 1, 2, 3, 5, 6, 7, 8}) want[k] = copies[m][k];
      call_mark_restore(marks[m].get());
      EXPECT_EQ(all_lists(), want) << "mark " << m;
    } else {
      dft_drop(&marks[m]->dft);
    }
    open.erase(std::find(open.begin(), open.end(), m));
  };
  uint32_t seed = 12345;
  auto next = [&seed](int n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % static_cast<uint32_t>(n));
  };
  for (int step = 0; step < 4000; ++step) {
    int what = next(10);
    if (what < 2 && open.size() < static_cast<size_t>(kMarks)) {
      int m = next(kMarks);  // an open mark taken again is dropped first
      if (std::find(open.begin(), open.end(), m) != open.end()) close(m, false);
      ASSERT_EQ(call_mark_save(marks[m].get()), 0);
      copies[m] = all_lists();
      open.push_back(m);
    } else if (what < 4 && !open.empty()) {
      bool in_order = next(3) != 0;
      int m = in_order ? open.back() : open[static_cast<size_t>(next(static_cast<int>(open.size())))];
      close(m, next(5) != 0);
    } else {
      int kind = next(kKindCount), inst = 1 + next(6);
      if (fronts && next(4) != 0) kind = next(2) == 0 ? kKindL : kKindM;
      switch (fronts && next(8) != 0 ? 3 : next(5)) {
        case 0: {
          // In front, with no later copy, whatever changed the list since
          // this entry was last put in front.
          ASSERT_EQ(top_dftl(kind, inst), 0);
          std::vector<int> l = list_of(kind);
          ASSERT_FALSE(l.empty());
          EXPECT_EQ(l.front(), inst);
          EXPECT_EQ(std::count(l.begin(), l.end(), inst), 1) << "step " << step;
          break;
        }
        case 1: rmv_dftl(kind, inst); break;
        case 2: rpl_dftl(kind, inst, next(7)); break;
        case 3: fr_dftl(kind, inst); break;
        default: {
          uint16_t l[4] = {static_cast<uint16_t>(inst), static_cast<uint16_t>(1 + next(6)), 0, 0};
          st_dftl(kind, l);
        }
      }
    }
  }
  while (!open.empty()) close(open.back(), true);
  std::vector<std::vector<int>> now = all_lists();
  top_dftl(kKindC, 3);
  now[kKindC] = list_of(kKindC);
  call_mark_restore(marks[0].get());  // closed already: nothing is put back
  EXPECT_EQ(all_lists(), now);
 }
}

// A call mark is pending in both its parts or in neither: a change that
// either part must tell apart opens both, and each level gives back the
// lists as it found them (its own front too) and the generation by the
// marks' rule. Two levels, each putting its own entry in front of list L
// as a call does, one change inside the inner one, then another front.
TEST_F(VarRefTest, CallMarksOpenBothPartsTogether) {
  struct Case {
    const char* what;
    void (*change)();
    bool inner_back, outer_back;  // each caller's generation given back
  };
  const Case cases[] = {
      {"fronts alone", [] {}, true, true},
      {"a kept list written", [] { top_dftl(kKindM, 77); }, true, true},
      {"a change without class", [] { symgen_inc(); }, false, false},
      {"list 4", [] { top_dftl(4, 77); }, false, false},
  };
  auto kept_lists = [] {
    std::vector<std::vector<int>> l;
    for (int k : {0, 1, 2, 3, 5, 6, 8}) l.push_back(list_of(k));
    return l;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint16_t l[] = {5, 6, 0}, m[] = {8, 0};
    ASSERT_EQ(st_dftl(kKindL, l), 0);
    ASSERT_EQ(st_dftl(kKindM, m), 0);
    symgen_inc();
    const uint32_t at_outer = symgen();
    const auto lists_outer = kept_lists();
    CallMark outer, inner;
    ASSERT_EQ(call_mark_save(&outer), 0);
    ASSERT_EQ(fr_dftl(kKindL, 40), 0);
    symgen_lst(kKindL);
    const uint32_t at_inner = symgen();
    const auto lists_inner = kept_lists();
    ASSERT_EQ(call_mark_save(&inner), 0);
    ASSERT_EQ(fr_dftl(kKindL, 41), 0);
    symgen_lst(kKindL);
    c.change();
    ASSERT_EQ(fr_dftl(kKindL, 42), 0);
    call_mark_restore(&inner);
    EXPECT_EQ(kept_lists(), lists_inner);
    EXPECT_EQ(symgen() == at_inner, c.inner_back);
    call_mark_restore(&outer);
    EXPECT_EQ(kept_lists(), lists_outer);
    EXPECT_EQ(symgen() == at_outer, c.outer_back);
  }
}

TEST_F(VarRefTest, InstancesThroughResolversAndHooks) {
  struct Case {
    int kind;
    const char* name;
    int want_kind;
    int want;  // -1: orders_, -2: gcls_, -3: v_
  } cases[] = {
      {kKindF, "ORDERS", 0, -1}, {kKindF, "ORDERS", kKindF, 3}, {kKindG, "ORDERS", kKindF, 0},
      {kKindG, "ORDERS", 0, -2}, {kKindF, "OTHER", 0, 0},       {0, "ORDERS", 0, -1},
      {0, "V", 0, -3},           {0, "BAD", 0, 0},              {kKindV, "V", 0, 0},
      {0, "ORDERS", kKindG, 3},
  };
  for (const Case& k : cases) {
    int want = k.want == -1 ? orders_ : k.want == -2 ? gcls_ : k.want == -3 ? v_ : k.want;
    EXPECT_EQ(fnd_inst(k.kind, k.name, k.want_kind), want) << k.kind << " " << k.name;
    EXPECT_EQ(err_first(), 0) << k.name;
  }
  EXPECT_EQ(gt_inst(0, "ORDERS", kKindG), gcls_);
  EXPECT_EQ(fnd_inst(kKindF, "", 0), -E_NOCLASS);
  expect_error(E_NOCLASS, "[F]");
  ASSERT_EQ(top_dftl(kKindF, 3), 0);
  EXPECT_EQ(fnd_inst(kKindF, "", 0), orders_);
  EXPECT_EQ(fnd_inst(kKindG, nullptr, 0), gcls_);
  EXPECT_EQ(fnd_inst(kKindV, "", 0), v_);
  EXPECT_EQ(hook_inst(kKindF, 3), orders_);
  EXPECT_EQ(hook_inst(kKindV, v_), v_);
}

TEST_F(VarRefTest, DisplayNames) {
  struct Case {
    int kind;
    const char* name;
    const char* want;
  } cases[] = {{kKindM, "SCR", "[M:SCR]"}, {kKindM, "", "[M]"}, {0, "ORDERS", "[ORDERS]"},
               {4, "X", "[X]"},            {kKindL, nullptr, "[L]"}};
  for (const Case& k : cases) EXPECT_STREQ(fmt_clnm(k.kind, k.name), k.want);
  EXPECT_STREQ(dsp_class(s_), "[S]");
  EXPECT_STREQ(dsp_class(orders_), "[F:ORDERS]");
  EXPECT_STREQ(dsp_class(new_class("", kClassScreen, 0, 0, 0)), "");
  EXPECT_STREQ(dsp_class(9999), "");
  EXPECT_STREQ(nm_clref(&u_, kOffM, ide("SCR")), "[M:SCR]");
  EXPECT_STREQ(nm_clref(&u_, ide("ORDERS"), 0), "[ORDERS]");
}

int g_mcls = 0;
int screen_resolver(const char* name) { return std::strcmp(name, "SCR") == 0 ? g_mcls : 0; }

TEST_F(VarRefTest, SearchOrderAndLocalsHidingGlobals) {
  int mcls = new_class("SCR", kClassScreen, 64, 4, 1);
  g_mcls = mcls;
  set_kres(kKindM, screen_resolver, nullptr);
  VarDesc* global = int_array(v_, "X", 1, 0);
  VarDesc* screen = int_array(mcls, "X", 2, 0);
  int_array(mcls, "ONLYM", 1, 0);
  uint16_t screens[] = {static_cast<uint16_t>(mcls), 0};
  st_dftl(kKindM, screens);
  fnd_var(v_, "X", &global);
  fnd_var(mcls, "X", &screen);
  int plain = vref(0, "X");
  int in_m = vref(clref(kOffM, 0), "X");
  int named = vref(clref(kOffM, ide("SCR")), "X");
  int onlym = vref(0, "ONLYM");
  struct Case {
    int ref;
    VarDesc* want;
  } cases[] = {{plain, global}, {in_m, screen}, {named, screen}};
  for (const Case& k : cases) {
    VarDesc* d = nullptr;
    EXPECT_EQ(fnd_vref(&u_, 0, k.ref, &d), 1);
    EXPECT_EQ(d, k.want);
  }
  VarDesc* d;
  ASSERT_EQ(fnd_vref(&u_, 0, onlym, &d), 1);  // M comes after V in the order
  EXPECT_STREQ(d->name, "ONLYM");

  // A call: its local class is searched first.
  int local = new_class("L", kClassLocal, 64, 4, 1);
  VarDesc* mine = int_array(local, "X", 1, 0);
  ASSERT_EQ(top_dftl(kKindL, local), 0);
  ASSERT_EQ(top_dftl(0, kKindEntryL), 0);
  ASSERT_EQ(fnd_vref(&u_, 0, plain, &d), 1);
  EXPECT_EQ(d, mine);
  // Back at top level (S, L, V, M, F), the locals are the globals.
  uint16_t order[] = {static_cast<uint16_t>(s_), kKindEntryL, static_cast<uint16_t>(v_), kKindEntryM,
                      kKindEntryF, 0};
  st_dftl(0, order);
  ASSERT_EQ(rmv_dftl(kKindL, local), 0);
  ASSERT_EQ(fnd_vref(&u_, 0, plain, &d), 1);
  fnd_var(v_, "X", &global);
  EXPECT_EQ(d, global);
}

TEST_F(VarRefTest, CacheFollowsTheGeneration) {
  VarDesc* a = int_array(v_, "A", 1, 0);
  int ref = vref(0, "A");
  VarDesc* d = nullptr;
  ASSERT_EQ(fnd_vref(&u_, 0, ref, &d), 1);
  EXPECT_EQ(d, a);
  EXPECT_EQ(cache(ref)->gen, symgen());
  EXPECT_EQ(cache(ref)->desc, a);
  // "0A" sorts first: A's descriptor moves up one place.
  ASSERT_EQ(dcl_var(v_, "0A", VT_INT, 0, nullptr, nullptr, 0, nullptr), 0);
  EXPECT_NE(cache(ref)->gen, symgen());
  ASSERT_EQ(fnd_vref(&u_, 0, ref, &d), 1);
  EXPECT_STREQ(d->name, "A");
  EXPECT_EQ(d, a + 1);
  EXPECT_EQ(cache(ref)->gen, symgen());
  ASSERT_EQ(del_var(d), 0);
  EXPECT_EQ(fnd_vref(&u_, 0, ref, &d), 0);
  EXPECT_EQ(d, nullptr);
  EXPECT_EQ(err_first(), 0);
}

TEST_F(VarRefTest, ImplicitDeclarationByValueType) {
  struct Case {
    const char* name;
    int type;
    int want;
    int stored, code;
  } cases[] = {
      {"NOTYPE", 0, -E_NOVAR, 0, 0},       {"I", VT_INT, 0, VT_DECIMAL, 0},
      {"D", VT_DECIMAL, 0, VT_DECIMAL, 0}, {"R", VT_DOUBLE, 0, VT_DOUBLE, 0},
      {"T", VT_DATE, 0, VT_DATE, 0},       {"S", VT_LONGTEXT, 0, VT_TEXT16, 255},
      {"B", VT_BINARY, -E_TYPE, 0, 0},
  };
  int local = new_class("L", kClassLocal, 64, 4, 1);
  set_dcl_class(local);
  for (const Case& k : cases) {
    int ref = vref(0, k.name);
    VarDesc* d = nullptr;
    EXPECT_EQ(res_vref(&u_, 0, ref, &d, k.type), k.want) << k.name;
    if (k.want < 0) {
      expect_error(-k.want, k.name);
      continue;
    }
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->cls, local);
    EXPECT_EQ(d->type, k.stored) << k.name;
    EXPECT_EQ(d->sizecode, k.code) << k.name;
  }
  // A qualified name is never declared.
  int q = vref(clref(kOffV, 0), "NEWQ");
  VarDesc* d;
  EXPECT_EQ(res_vref(&u_, 0, q, &d, VT_INT), -E_NOVAR);
  expect_error(E_NOVAR, "NEWQ");
}

TEST_F(VarRefTest, QualifiedReferencesThatFail) {
  struct Case {
    int ref;
    int want;
    const char* name;
  } cases[] = {
      {vref(clref(kOffM, 0), "X"), -E_NOVAR, "X"},                // no screen loaded
      {vref(clref(ide("NOPE"), 0), "X"), -E_NOCLASS, "[NOPE]"},   // no such class
      {vref(clref(ide("ORDERS"), ide("X")), "X"), -E_NOCLASS, "[ORDERS]"},
      {vref(clref(kOffF, ide("OTHER")), "X"), -E_NOCLASS, "[F:OTHER]"},
      {vref(clref(ide("ORDERS"), 0), "MISSING"), -E_NOVAR, "MISSING"},
      {u_.cid.count + 1, -E_INVALID, "var_inf"},
  };
  for (const Case& k : cases) {
    VarDesc* d;
    EXPECT_EQ(fnd_vref(&u_, 0, k.ref, &d), k.want) << k.name;
    expect_error(-k.want, k.name);
  }
  EXPECT_EQ(res_clref(&u_, clref(kOffM, 0), kKindM), -E_NOCLASS);
  expect_error(E_NOCLASS, "[M]");
  EXPECT_EQ(inf_clref(&u_, u_.cla.count + 1, nullptr), -E_NOCLASS);
  raz_err();
  // [ORDERS]TOTAL reaches the table's field class.
  VarDesc* total = int_array(orders_, "TOTAL", 1, 0);
  VarDesc* d;
  ASSERT_EQ(fnd_vref(&u_, 0, vref(clref(ide("ORDERS"), 0), "TOTAL"), &d), 1);
  EXPECT_EQ(d, total);
  EXPECT_EQ(res_clref(&u_, clref(kOffF, ide("ORDERS")), 0), orders_);
}

TEST_F(VarRefTest, SystemVariableReferences) {
  static uint8_t stat1[2];
  const char* token = kw_tok(KW_SYSVAR, 26);
  ASSERT_EQ(add_var(s_, token, VT_SHORT, 0, 1, stat1, nullptr), 0);
  VarDesc* d = nullptr;
  ASSERT_EQ(fnd_vref(&u_, 1, 26, &d), 1);
  EXPECT_EQ(d->cls, s_);
  int kind;
  const char* cname;
  const char* vname;
  char buf[4];
  ASSERT_EQ(inf_vref(&u_, 1, 26, &kind, &cname, &vname, buf), 0);
  EXPECT_EQ(std::string(vname), std::string("\x02\x1a"));
  ASSERT_EQ(inf_vref(&u_, 1, 26, &kind, &cname, &vname, nullptr), 0);
  EXPECT_STREQ(vname, "stat1");
  // [V]stat1: the class reference written before the node, plus one.
  EXPECT_EQ(fnd_vref(&u_, clref(kOffV, 0) + 1, 26, &d), -E_NOVAR);
  expect_error(E_NOVAR, "stat1");
  EXPECT_EQ(err_vref(&u_, 1, 26, E_INDEX), -E_INDEX);
  expect_error(E_INDEX, "stat1");
  EXPECT_EQ(fnd_vref(&u_, clref(kOffS, 0) + 1, 26, &d), 1);
}

TEST_F(VarRefTest, ArgumentRanges) {
  int32_t sz[2] = {3, 4};
  int16_t lo[2] = {1, 0};
  ASSERT_EQ(dcl_var(v_, "B", VT_INT, 0, sz, lo, 2, nullptr), 0);
  VarDesc* b;
  ASSERT_EQ(fnd_var(v_, "B", &b), 1);
  struct Case {
    std::vector<int32_t> first, count;
    int want;
    std::vector<int> got;  // first0, count0, first1, count1
  } cases[] = {
      {{}, {}, 2, {1, 3, 0, 4}},
      {{2}, {0}, 2, {2, 0, 0, 4}},
      {{1, 1}, {3, 2}, 2, {1, 3, 1, 2}},
      {{3}, {0}, 2, {3, 0, 0, 4}},
      {{4}, {0}, -E_INDEX, {}},
      {{2}, {3}, -E_INDEX, {}},
      {{0}, {1}, -E_INDEX, {}},
      {{1}, {-1}, -E_BOUNDS, {}},
      {{1, 0, 0}, {1, 1, 1}, -E_NINDEX, {}},
  };
  for (const Case& k : cases) {
    ArgRec a{};
    int r = set_rng(b, k.first.data(), k.count.data(), static_cast<int>(k.first.size()), &a);
    EXPECT_EQ(r, k.want);
    if (r < 0) {
      expect_error(-r, "B");
      continue;
    }
    EXPECT_EQ(a.desc, b);
    EXPECT_EQ(a.mode, kArgByRef);
    EXPECT_EQ((std::vector<int>{a.first[0], a.count[0], a.first[1], a.count[1]}), k.got);
  }
}

class AliasTest : public VarRefTest {
 protected:
  void SetUp() override {
    VarRefTest::SetUp();
    local_ = new_class("L", kClassLocal, 64, 4, 1);
    a_ = int_array(v_, "A", 10, 1);
    for (int16_t i = 1; i <= 10; ++i) ASSERT_EQ(put_int(a_, {i}, i), 0);
  }
  // Passes A(first .. first + count - 1) as P(1 .. count).
  int pass(int first, int count) {
    int32_t f = first, c = count;
    ArgRec a{};
    int r = set_rng(a_, &f, &c, 1, &a);
    if (r < 0) return r;
    int16_t one = 1;
    return add_vref(a_, local_, "P", VT_INT, 0, &c, &one, 1, io_param, &a);
  }
  VarDesc* p() {
    VarDesc* d = nullptr;
    fnd_var(local_, "P", &d);
    return d;
  }
  std::vector<int> values() {
    fnd_var(v_, "A", &a_);
    std::vector<int> out;
    for (int16_t i = 1; i <= 10; ++i) out.push_back(get_int(a_, {i}));
    return out;
  }
  int local_ = 0;
  VarDesc* a_ = nullptr;
};

TEST_F(AliasTest, AnAliasReadsAndWritesItsRange) {
  ASSERT_EQ(pass(3, 4), 0);
  EXPECT_EQ(get_int(p(), {1}), 3);
  EXPECT_EQ(get_int(p(), {4}), 6);
  EXPECT_EQ(put_int(p(), {4}, 60), 0);
  EXPECT_EQ(put_int(p(), {5}, 70), -E_INDEX);  // beyond the range passed
  expect_error(E_INDEX, "P(5)");
  EXPECT_EQ(put_int(p(), {1, 1}, 70), -E_NINDEX);
  expect_error(E_NINDEX, "P");
  EXPECT_EQ(values(), (std::vector<int>{1, 2, 3, 4, 5, 60, 7, 8, 9, 10}));
  ASSERT_EQ(raz_var(p(), nullptr, 0), 0);
  EXPECT_EQ(values(), (std::vector<int>{1, 2, 0, 0, 0, 0, 7, 8, 9, 10}));
  EXPECT_EQ(del_var(p()), -E_DEFINED);
  expect_error(E_DEFINED, "[L]");
}

TEST_F(AliasTest, AliasRefusalsAndAChangedTarget) {
  int32_t one = 1;
  ArgRec a{};
  int32_t f = 1;
  ASSERT_EQ(set_rng(a_, &f, &one, 1, &a), 1);
  EXPECT_EQ(add_vref(a_, local_, "Q", VT_DOUBLE, 0, &one, nullptr, 1, io_param, &a), -E_TYPE);
  expect_error(E_TYPE, "Q");
  ASSERT_EQ(pass(2, 2), 0);
  EXPECT_EQ(pass(2, 2), -E_DECLARED);
  expect_error(E_DECLARED, "P");
  // Texts pass to texts of another form.
  ASSERT_EQ(dcl_var(v_, "TXT", VT_TEXT16, 20, nullptr, nullptr, 0, nullptr), 0);
  VarDesc* t;
  ASSERT_EQ(fnd_var(v_, "TXT", &t), 1);
  ArgRec ta{};
  int32_t zero = 0;
  ASSERT_EQ(set_rng(t, &zero, &one, 1, &ta), 1);
  EXPECT_EQ(add_vref(t, local_, "T8", VT_TEXT8, 20, nullptr, nullptr, 0, io_param, &ta), 0);
  // A target seen once, then moved by a declaration before it in its
  // class: the alias follows it.
  EXPECT_EQ(get_int(p(), {1}), 2);
  ASSERT_EQ(dcl_var(v_, "0", VT_INT, 0, nullptr, nullptr, 0, nullptr), 0);
  EXPECT_EQ(put_int(p(), {2}, 30), 0);
  EXPECT_EQ(values(), (std::vector<int>{1, 2, 30, 4, 5, 6, 7, 8, 9, 10}));
  // The target re-declared with another type, then deleted.
  fnd_var(v_, "A", &a_);
  ASSERT_EQ(del_var(a_), 0);
  ASSERT_EQ(dcl_var(v_, "A", VT_DOUBLE, 0, nullptr, nullptr, 0, nullptr), 0);
  EXPECT_EQ(get_int(p(), {1}), INT32_MIN);
  expect_error(E_ARGKIND, "P");
  fnd_var(v_, "A", &a_);
  ASSERT_EQ(del_var(a_), 0);
  EXPECT_EQ(get_int(p(), {1}), INT32_MIN);
  expect_error(E_NOVAR, "A");
  // A variable of the class without alias entry.
  VarDesc* plain = int_array(local_, "PLAIN", 1, 0);
  TypedValue v{};
  EXPECT_EQ(io_param(plain, nullptr, 0, &v, nullptr), -E_INVALID);
  expect_error(E_INVALID, "io_param");
}

TEST_F(AliasTest, RangesWithAFixedDimension) {
  int32_t sz[2] = {3, 4};
  ASSERT_EQ(dcl_var(v_, "B", VT_INT, 0, sz, nullptr, 2, nullptr), 0);
  VarDesc* b;
  ASSERT_EQ(fnd_var(v_, "B", &b), 1);
  for (int16_t i = 0; i < 3; ++i)
    for (int16_t j = 0; j < 4; ++j) ASSERT_EQ(put_int(b, {i, j}, 10 * i + j), 0);
  // Row 2 of B, passed as a one-dimension Q(1..4).
  int32_t first[2] = {2, 0}, count[2] = {0, 4};
  ArgRec a{};
  ASSERT_EQ(set_rng(b, first, count, 2, &a), 2);
  int32_t four = 4;
  int16_t one = 1;
  ASSERT_EQ(add_vref(b, local_, "Q", VT_INT, 0, &four, &one, 1, io_param, &a), 0);
  VarDesc* q;
  ASSERT_EQ(fnd_var(local_, "Q", &q), 1);
  EXPECT_EQ(get_int(q, {1}), 20);
  EXPECT_EQ(get_int(q, {4}), 23);
  ASSERT_EQ(raz_var(q, nullptr, 0), 0);
  fnd_var(v_, "B", &b);
  EXPECT_EQ(get_int(b, {2, 3}), 0);
  EXPECT_EQ(get_int(b, {1, 3}), 13);
}

// A whole alias of a scalar reaches its target's field directly: every
// access, whatever changed between two of them, gives what the general way
// gives (the target followed by name, refused once changed or gone).
int read_only(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work) {
  if (value == nullptr || work != nullptr) return seterr(E_READONLY, d->name);
  return io_param(d, idx, n, value, work);
}

class WholeAliasTest : public VarRefTest {
 public:  // the cases' changes reach the classes
  void SetUp() override {
    VarRefTest::SetUp();
    x_ = new_class("X", kClassPlain, 64, 4, 1);
    local_ = new_class("L", kClassLocal, 64, 4, 1);
    ASSERT_EQ(put_int(int_array(x_, "N", 1, 0), {}, 5), 0);
  }
  VarDesc* var(int cls, const char* name) {
    VarDesc* d = nullptr;
    fnd_var(cls, name, &d);
    return d;
  }
  // Passes the whole of variable `name` of class `cls` as `alias` of `into`.
  int pass(int cls, const char* name, int into, const char* alias, int type = VT_INT,
           int code = 0, VarAccessor acc = io_param) {
    ArgRec a{};
    int r = set_rng(var(cls, name), nullptr, nullptr, 0, &a);
    if (r < 0) return r;
    return add_vref(var(cls, name), into, alias, type, code, nullptr, nullptr, 0, acc, &a);
  }
  int x_ = 0;
  int local_ = 0;
};

TEST_F(WholeAliasTest, EveryAccessFollowsTheTargetAsTheGeneralWay) {
  struct Case {
    const char* what;
    void (*change)(WholeAliasTest* t);
    int32_t read;  // INT32_MIN: the read fails with `err`
    int err;
    const char* name;  // of the error; else the variable written through
  };
  const Case cases[] = {
      {"nothing", [](WholeAliasTest*) {}, 6, 0, "N"},
      {"declarations before it, the data area moved",
       [](WholeAliasTest* t) {
         int32_t big = 4096;
         ASSERT_EQ(dcl_var(t->x_, "A", VT_INT, 0, &big, nullptr, 1, nullptr), 0);
         ASSERT_EQ(dcl_var(t->x_, "B", VT_INT, 0, nullptr, nullptr, 0, nullptr), 0);
       },
       6, 0, "N"},
      {"re-declared as another type",
       [](WholeAliasTest* t) {
         ASSERT_EQ(del_var(t->var(t->x_, "N")), 0);
         ASSERT_EQ(dcl_var(t->x_, "N", VT_DOUBLE, 0, nullptr, nullptr, 0, nullptr), 0);
       },
       INT32_MIN, E_ARGKIND, "P"},
      // Still of one dimension: the alias reaches its first element.
      {"re-declared as an array",
       [](WholeAliasTest* t) {
         ASSERT_EQ(del_var(t->var(t->x_, "N")), 0);
         ASSERT_EQ(put_int(int_array(t->x_, "N", 3, 0), {0}, 9), 0);
       },
       9, 0, "N"},
      {"deleted", [](WholeAliasTest* t) { ASSERT_EQ(del_var(t->var(t->x_, "N")), 0); },
       INT32_MIN, E_NOVAR, "N"},
      {"its class deleted", [](WholeAliasTest* t) { ASSERT_EQ(del_class(t->x_), 0); },
       INT32_MIN, E_NOVAR, "N"},
      {"its class's zone freed",
       [](WholeAliasTest* t) { ASSERT_EQ(tmg_free(cls_get(t->x_)->zone), 0); },
       INT32_MIN, E_NOVAR, "N"},
      {"its class deleted, the number taken by a class with another N",
       [](WholeAliasTest* t) {
         ASSERT_EQ(del_class(t->x_), 0);
         ASSERT_EQ(new_class("Y", kClassPlain, 64, 4, 1), t->x_);
         ASSERT_EQ(dcl_var(t->x_, "M", VT_INT, 0, nullptr, nullptr, 0, nullptr), 0);
         ASSERT_EQ(put_int(int_array(t->x_, "N", 1, 0), {}, 40), 0);
       },
       40, 0, "N"},
      {"the local class emptied and the alias bound again to another variable",
       [](WholeAliasTest* t) {
         ASSERT_EQ(put_int(int_array(t->x_, "M", 1, 0), {}, 30), 0);
         ASSERT_EQ(lcl_empty(t->local_), 0);
         ASSERT_EQ(t->pass(t->x_, "M", t->local_, "P"), 0);
       },
       30, 0, "M"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(pass(x_, "N", local_, "P"), 0);
    VarDesc* p = var(local_, "P");
    // Written through at once, to the target's own field.
    ASSERT_EQ(put_int(p, {}, 6), 0);
    EXPECT_EQ(get_int(var(x_, "N"), {}), 6);
    EXPECT_EQ(var_field(p), var_field(var(x_, "N")));
    c.change(this);
    raz_err();
    p = var(local_, "P");
    EXPECT_EQ(get_int(p, {}), c.read);
    if (c.err != 0) {
      expect_error(c.err, c.name);
      EXPECT_EQ(var_field(p), nullptr);
      EXPECT_LT(put_int(p, {}, 7), 0);
    } else {
      ASSERT_EQ(put_int(p, {}, 7), 0);
      EXPECT_EQ(get_int(var(x_, c.name), {}), 7);
      // The target's field directly, unless the target has several elements.
      VarDesc* w = var(x_, c.name);
      EXPECT_EQ(var_field(p), w->dim == 1 ? var_field(w) : nullptr);
    }
    TearDown();
    SetUp();
  }
}

// Aliases the direct way leaves to the general one, and an alias of an
// alias (a parameter passed on by reference).
TEST_F(WholeAliasTest, OtherAliasesAndChains) {
  ASSERT_EQ(put_int(int_array(x_, "A", 10, 1), {3}, 33), 0);
  ASSERT_EQ(dcl_var(x_, "T", VT_TEXT16, 20, nullptr, nullptr, 0, nullptr), 0);
  TypedValue tv{};
  ASSERT_EQ(val_settext8(&tv, "abc"), 0);
  ASSERT_EQ(st_var(var(x_, "T"), nullptr, 0, &tv), 0);
  val_release(&tv);
  // An element A(3), passed as a scalar.
  int32_t three = 3, one = 1;
  ArgRec a{};
  ASSERT_EQ(set_rng(var(x_, "A"), &three, &one, 1, &a), 1);
  ASSERT_EQ(add_vref(var(x_, "A"), local_, "E", VT_INT, 0, nullptr, nullptr, 0, io_param, &a), 0);
  EXPECT_EQ(var_field(var(local_, "E")), nullptr);
  EXPECT_EQ(get_int(var(local_, "E"), {}), 33);
  ASSERT_EQ(put_int(var(local_, "E"), {}, 34), 0);
  EXPECT_EQ(get_int(var(x_, "A"), {3}), 34);
  EXPECT_EQ(get_int(var(x_, "A"), {1}), 0);
  // A text of another form.
  ASSERT_EQ(pass(x_, "T", local_, "T8", VT_TEXT8, 20), 0);
  EXPECT_EQ(var_field(var(local_, "T8")), nullptr);
  TypedValue got{};
  ASSERT_EQ(ld_var(var(local_, "T8"), nullptr, 0, &got), 0);
  EXPECT_EQ(std::u16string(wst_buf(got.text)), u"abc");
  val_release(&got);
  // Read-only: read through, never written.
  ASSERT_EQ(pass(x_, "N", local_, "R", VT_INT, 0, read_only), 0);
  EXPECT_EQ(var_field(var(local_, "R")), nullptr);
  EXPECT_EQ(get_int(var(local_, "R"), {}), 5);
  EXPECT_EQ(put_int(var(local_, "R"), {}, 8), -E_READONLY);
  EXPECT_EQ(get_int(var(x_, "N"), {}), 5);
  // A chain: Q of a second call stands for P, which stands for N.
  ASSERT_EQ(pass(x_, "N", local_, "P"), 0);
  int inner = new_class("L2", kClassLocal, 64, 4, 1);
  ASSERT_EQ(pass(local_, "P", inner, "Q"), 0);
  EXPECT_EQ(var_field(var(inner, "Q")), var_field(var(x_, "N")));
  ASSERT_EQ(put_int(var(inner, "Q"), {}, 11), 0);
  EXPECT_EQ(get_int(var(x_, "N"), {}), 11);
  // P bound again to M (a kept class's next call): Q follows.
  ASSERT_EQ(put_int(int_array(x_, "M", 1, 0), {}, 20), 0);
  ArgRec m{};
  ASSERT_EQ(set_rng(var(x_, "M"), nullptr, nullptr, 0, &m), 1);
  ASSERT_EQ(set_vref(var(local_, "P"), var(x_, "M"), VT_INT, 0, io_param, &m), 0);
  EXPECT_EQ(get_int(var(inner, "Q"), {}), 20);
  ASSERT_EQ(put_int(var(inner, "Q"), {}, 21), 0);
  EXPECT_EQ(get_int(var(x_, "M"), {}), 21);
  EXPECT_EQ(get_int(var(x_, "N"), {}), 11);
  // The middle alias's target deleted: the chain's access fails as the
  // general way's does.
  ASSERT_EQ(del_var(var(x_, "M")), 0);
  raz_err();
  EXPECT_EQ(get_int(var(inner, "Q"), {}), INT32_MIN);
  expect_error(E_NOVAR, "M");
}

}  // namespace
}  // namespace tmr
