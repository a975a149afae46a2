// code_unit_test.cpp - constants, names and expression nodes of a unit.
#include "core/units/code_unit.h"

#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>

#include "core/units/code_unit_testkit.h"
#include "core/values/values.h"

namespace tmr {
namespace {

using CodeUnitTest = UnitTest;

Decimal dec(const char* text) {
  Decimal d;
  EXPECT_GE(dcbasc(&d, text), 0) << text;
  return d;
}

TEST_F(CodeUnitTest, ConstantsAreStoredOnce) {
  EXPECT_EQ(stfint(&u_, 42), 1);
  EXPECT_EQ(stfint(&u_, -1), 2);
  EXPECT_EQ(stfint(&u_, 42), 1);
  Decimal one = dec("1.0"), same = dec("1.00"), half = dec("0.5");
  EXPECT_EQ(stfdcb(&u_, &one), 1);
  EXPECT_EQ(stfdcb(&u_, &half), 2);
  EXPECT_EQ(stfdcb(&u_, &same), 1);
  EXPECT_EQ(gtint(&u_, 2), -1);
}

TEST_F(CodeUnitTest, StringsAndIdentifiersAreFoundByOffset) {
  EXPECT_EQ(stfstu(&u_, u"AB"), 1);
  EXPECT_EQ(stfstu(&u_, u""), 4);
  EXPECT_EQ(stfstr(&u_, "\xc3\xa9t\xc3\xa9"), 5);  // "été" in UTF-8
  EXPECT_EQ(stfstu(&u_, u"\u00e9t\u00e9"), 5);
  EXPECT_EQ(stfstu(&u_, u"AB"), 1);
  EXPECT_EQ(stfstu(&u_, u""), 4);
  // "B" is the tail of "AB", not a string of its own.
  EXPECT_EQ(stfstu(&u_, u"B"), 9);
  EXPECT_EQ(gc_len(&u_.stu), 10);

  EXPECT_EQ(fndide(&u_, "X"), 0);
  EXPECT_EQ(stfide(&u_, "NAME"), 1);
  EXPECT_EQ(stfide(&u_, "X"), 6);
  EXPECT_EQ(fndide(&u_, "NAME"), 1);
  EXPECT_EQ(fndide(&u_, "AME"), 0);
  EXPECT_EQ(stfide(&u_, "X"), 6);
  EXPECT_STREQ(static_cast<const char*>(gc_item(&u_.ide, 6)), "X");
}

// The first offset or number at which a walk of the pool finds `key`,
// or 0: what storing once must give for a stored key.
int walked(const Container& c, const void* key, size_t bytes, int unit) {
  const auto* base = static_cast<const uint8_t*>(gc_item(&c, 0));
  for (int at = 1; at <= c.count;) {
    size_t n = 0;
    if (unit == 4) {
      n = 4;
    } else {
      while (at + static_cast<int>(n / unit) <= c.count &&
             std::memcmp(base + (at + n / unit) * unit, "\0\0", unit) != 0)
        n += unit;
    }
    if (n == bytes && std::memcmp(base + at * unit, key, bytes) == 0) return at;
    at += unit == 4 ? 1 : static_cast<int>(n / unit) + 1;
  }
  return 0;
}

// Storing once answers what a walk of the pool answers, through more
// entries than a first index holds, entries added straight to a pool
// (an equal one stored earlier stays the answer), a second unit stored
// into in turn, and pools freed and filled again.
TEST_F(CodeUnitTest, StoringOnceAgreesWithAWalkOfThePool) {
  CodeUnit* other = new_unit();
  ASSERT_NE(other, nullptr);
  for (int round = 0; round < 2; ++round) {
    for (int k = 0; k < 700; ++k) {
      CodeUnit* u = k % 3 == 0 ? other : &u_;
      int v = (k * 37) % 500;
      char name[16];
      std::snprintf(name, sizeof name, "N%d", v);
      char16_t text[16];
      for (int i = 0;; ++i) {
        text[i] = static_cast<char16_t>(name[i]);
        if (name[i] == 0) break;
      }
      int before_i = walked(u->ints, &v, 4, 4);
      int before_n = walked(u->ide, name, std::strlen(name), 1);
      int before_t = walked(u->stu, text, 2 * std::strlen(name), 2);
      int ri = stfint(u, v), rn = stfide(u, name), rt = stfstu(u, text);
      ASSERT_EQ(ri, before_i != 0 ? before_i : u->ints.count) << k;
      ASSERT_EQ(rn, before_n != 0 ? before_n : u->ide.count - static_cast<int>(std::strlen(name)))
          << k;
      ASSERT_EQ(rt, before_t != 0 ? before_t : u->stu.count - static_cast<int>(std::strlen(name)))
          << k;
      if (k % 50 == 7) {
        // The same entries added straight to the pools: the first stay.
        ASSERT_GT(gc_put(&u->ints, &v, 1), 0);
        ASSERT_GT(gc_add(&u->ide, name, static_cast<int>(std::strlen(name)) + 1), 0);
        ASSERT_EQ(stfint(u, v), ri);
        ASSERT_EQ(stfide(u, name), rn);
      }
    }
    ASSERT_EQ(fre_exp(&u_), 0);  // filled again from empty pools
    EXPECT_EQ(stfint(&u_, 7), 1);
    EXPECT_EQ(stfide(&u_, "N7"), 1);
    EXPECT_EQ(fndide(&u_, "N7"), 1);
  }
}

TEST_F(CodeUnitTest, BadUtf8IsRefused) {
  EXPECT_EQ(stfstr(&u_, "\xff"), -E_BOUNDS);
  raz_err();
  EXPECT_EQ(gc_len(&u_.stu), 0);
}

TEST_F(CodeUnitTest, VariableReferencesCompareCacheFieldsToo) {
  VarRef a = {1, 5, 0, nullptr};
  VarRef cached = {1, 5, 3, nullptr};
  EXPECT_EQ(stfcid(&u_, &a), 1);
  EXPECT_EQ(stfcid(&u_, &cached), 2);
  EXPECT_EQ(stfcid(&u_, &a), 1);
}

TEST_F(CodeUnitTest, ConstantNodes) {
  struct Case {
    uint16_t type;
    uint16_t code;
    Container CodeUnit::*pool;
  };
  const Case cases[] = {
      {VT_INT, 302, &CodeUnit::ints},
      {VT_DECIMAL, 303, &CodeUnit::dcb},
      {VT_DATE, 307, &CodeUnit::ints},
      {VT_LONGTEXT, 378, &CodeUnit::stu},
  };
  for (const Case& c : cases) {
    TypedValue v{};
    v.type = c.type;
    v.integer = 77;
    v.date = 1000;
    v.decimal = dec("2.5");
    int n = stfcst(&u_, &v);
    ASSERT_GT(n, 0) << c.type;
    const ExprNode* e = gtep(&u_, n);
    EXPECT_EQ(e->code, c.code);
    EXPECT_EQ(e->vtype, c.type);
    // The operand is the last element stored (the text is empty: offset 1).
    EXPECT_EQ(e->oper, c.type == VT_LONGTEXT ? 1 : gc_len(&(u_.*c.pool)))
        << c.type;
    EXPECT_EQ(e->first | e->second | e->next, 0);
  }
  EXPECT_EQ(gtint(&u_, 1), 77);
  EXPECT_EQ(gtint(&u_, 2), 1000);
  // The text value has no text: the empty string at offset 1.
  EXPECT_EQ(gc_len(&u_.stu), 1);
  TypedValue d{};
  d.type = VT_DOUBLE;
  EXPECT_EQ(stfcst(&u_, &d), -E_INVALID);
  expect_error(E_INVALID, "stfcst");
}

TEST_F(CodeUnitTest, ListsAreBuiltAndCounted) {
  uint16_t head = 0;
  int a = addepnx(&u_, &head, 302, 1, 0, 0, 302);
  int b = addepnx(&u_, &head, 302, 2, 0, 0, 302);
  EXPECT_EQ(head, a);
  EXPECT_EQ(gtepnx(&u_, a), b);
  EXPECT_EQ(addepnx(&u_, &head, 302, 2, 0, 0, 302), 0);  // already there
  int c = newep(&u_, 0, 0, 0, 0, 0, 0);
  int d = newep(&u_, 5, 0, 0, 0, 0, 0);
  EXPECT_EQ(upepnx(&u_, a, c), b);
  EXPECT_EQ(upepnx(&u_, a, d), c);
  EXPECT_EQ(nbepnx(&u_, a, 0), 4);
  EXPECT_EQ(nbepnx(&u_, a, 1), 2);  // stops before the node of code 0
  EXPECT_EQ(nbepnx(&u_, 0, 0), 0);
  EXPECT_EQ(upetyp(&u_, d, 303), 0);
  EXPECT_EQ(upephe(&u_, d, a), 0);
  EXPECT_EQ(upepta(&u_, d, b), 0);
  EXPECT_EQ(gtep(&u_, d)->vtype, 303);
  EXPECT_EQ(gtep(&u_, d)->first, a);
  EXPECT_EQ(gtep(&u_, d)->second, b);
}

TEST_F(CodeUnitTest, NodeNumbersOutsideThePoolAreRefused) {
  int a = newep(&u_, 1, 0, 0, 0, 0, 0);
  struct Case {
    int result;
    const char* name;
  };
  const Case cases[] = {
      {gtepnx(&u_, 0), "gtepnx"},      {gtepnx(&u_, a + 1), "gtepnx"},
      {upepnx(&u_, 0, a), "upepnx"},   {upepnx(&u_, a, a + 1), "upepnx"},
      {upepnx(&u_, a + 1, a), "upepnx"}, {upetyp(&u_, a + 1, 1), "upetyp"},
      {upephe(&u_, 0, 1), "upephe"},   {upepta(&u_, -1, 1), "upepta"},
      {nbepnx(&u_, a + 1, 0), "nbepnx"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.result, -E_INVALID) << c.name;
    EXPECT_EQ(err_last(), E_INVALID) << c.name;
  }
  raz_err();
}

TEST_F(CodeUnitTest, CyclicListsEndWithAnError) {
  int a = newep(&u_, 1, 0, 0, 0, 0, 0);
  int b = newep(&u_, 1, 0, 0, 0, 0, a);
  gtep(&u_, a)->next = static_cast<uint16_t>(b);
  int c = newep(&u_, 2, 0, 0, 0, 0, 0);
  EXPECT_EQ(nbepnx(&u_, a, 0), -E_INVALID);
  expect_error(E_INVALID, "nbepnx");
  EXPECT_EQ(upepnx(&u_, a, c), -E_INVALID);
  expect_error(E_INVALID, "upepnx");
  uint16_t head = static_cast<uint16_t>(a);
  EXPECT_EQ(addepnx(&u_, &head, 9, 0, 0, 0, 0), -E_INVALID);
  expect_error(E_INVALID, "addepnx");
  // A list that leaves the pool is refused as well.
  gtep(&u_, b)->next = 200;
  EXPECT_EQ(nbepnx(&u_, a, 0), -E_INVALID);
  raz_err();
}

TEST_F(CodeUnitTest, FreeingEmptiesThePools) {
  // The runtime's plans: two blocks chained by their first word.
  for (size_t n : {64, 200}) {
    void* b = tmg_malloc(zone_, n);
    ASSERT_NE(b, nullptr);
    *static_cast<void**>(b) = u_.plans;
    u_.plans = b;
  }
  ASSERT_GT(stfint(&u_, 1), 0);
  ASSERT_GT(newep(&u_, 1, 0, 0, 0, 0, 0), 0);
  InstrRec ins = {1, 0, 0, 0, 0, 0};
  ASSERT_GT(gc_add(&u_.ins, &ins, 1), 0);
  EXPECT_EQ(fre_exp(&u_), 0);
  EXPECT_EQ(u_.exp.buf, nullptr);
  EXPECT_EQ(u_.plans, nullptr);
  EXPECT_EQ(u_.ints.count, 0);
  EXPECT_EQ(u_.ins.count, 1);
  EXPECT_EQ(stfint(&u_, 3), 1);  // the pool can be filled again
  EXPECT_EQ(fre_ctx(&u_), 0);
  EXPECT_EQ(u_.zone, 0);
  EXPECT_EQ(u_.ins.buf, nullptr);
  EXPECT_EQ(tmg_size(zone_), 0u);  // every block went back
}

TEST_F(CodeUnitTest, ResetFreesTheZoneOnce) {
  ASSERT_GT(stfint(&u_, 1), 0);
  raz_ctx(&u_);
  EXPECT_EQ(tmg_index(zone_), 0);
  EXPECT_EQ(u_.zone, 0);
  EXPECT_EQ(u_.ints.buf, nullptr);
  EXPECT_EQ(u_.ints.count, 0);
  raz_ctx(&u_);  // nothing left to free, nothing reported
  EXPECT_EQ(err_last(), 0);
}

// What a call site keeps of a unit (its ident and the pools' moves number)
// must change with everything that frees the unit, sets it up again or
// moves a pool's elements, and must not change with an element added in
// a pool's room (nothing moves: the kept addresses stay right); the world
// count the kept translations compare (core/mem zone.h) moves with them.
TEST_F(CodeUnitTest, TheIdentAndTheMovesNumberTellTheUnitAsItWas) {
  struct Step {
    const char* what;
    void (*act)(CodeUnit*);
    bool same;  // the same ident and moves number after it
  };
  static const Step kSteps[] = {
      {"an element added in the room", [](CodeUnit* u) { ASSERT_GT(stfint(u, 7), 0); }, true},
      {"a pool grown past its room",
       [](CodeUnit* u) {
         for (int k = 0; k < 40; ++k) ASSERT_GT(stfint(u, 100 + k), 0);  // 32 a step
       },
       false},
      {"a node added in the room", [](CodeUnit* u) { ASSERT_GT(newep(u, 1, 0, 0, 0, 0, 0), 0); }, true},
      {"the expression pools freed", [](CodeUnit* u) { ASSERT_EQ(fre_exp(u), 0); }, false},
      {"a first buffer taken again", [](CodeUnit* u) { ASSERT_GT(stfint(u, 3), 0); }, true},
      {"the unit reset", [](CodeUnit* u) { raz_ctx(u); }, false},
  };
  ASSERT_GT(stfint(&u_, 1), 0);
  for (const Step& st : kSteps) {
    const uint32_t ident = u_.ident;
    const uint32_t moves = unit_moves();
    const uint32_t world = g_guard.world;
    ASSERT_NE(ident, 0u) << st.what;
    st.act(&u_);
    EXPECT_EQ(u_.ident == ident && unit_moves() == moves, st.same) << st.what;
    EXPECT_EQ(g_guard.world == world, st.same) << st.what;
  }
  // Another unit set up never shares the ident; a freed one has none.
  CodeUnit* other = new_unit();
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other->ident, 0u);
  EXPECT_NE(other->ident, u_.ident);
  EXPECT_EQ(fre_unit(other), 0);
  u_.zone = tmg_new(nullptr, nullptr);
  ini_ctx(&u_);
  ASSERT_GT(stfint(&u_, 1), 0);
  EXPECT_EQ(fre_ctx(&u_), 0);
  EXPECT_EQ(u_.ident, 0u);
}

}  // namespace
}  // namespace tmr
