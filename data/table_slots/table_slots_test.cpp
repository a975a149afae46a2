// table_slots_test.cpp - open-table slots (lookups by abbreviation and
// level, reuse of a table no longer named, MAXFILE, release through the
// zone) and key values (prefixes, substrings, descending parts, key 0).
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "core/mem/mem.h"
#include "core/tables/tables.h"
#include "data/table_slots/table_slots.h"
#include "lang/eval/eval.h"

namespace tmr {
namespace {

int g_closed = 0;
int g_slot_unlinked = 0;

class TableSlots : public ::testing::Test {
 protected:
  void SetUp() override {
    tmg_test_begin();
    ASSERT_EQ(Ini_malloc(64 * 1024, kZoneBackSystem), 0);
    raz_err();
    g_closed = g_slot_unlinked = 0;
    slot_set_hooks(SlotHooks{[](FilDesc*) { return ++g_closed; },
                             [](FilDesc*) { return ++g_slot_unlinked; }, nullptr});
  }
  void TearDown() override {
    st_maxfile(kSlots);
    for (int s = 1; s <= kSlots; ++s) {
      ZoneHandle z = fil_zon(s);
      if (z != 0) tmg_free(z);
    }
    st_maxfile(kMaxFileDefault);
    slot_set_hooks(SlotHooks{});
    tmg_test_end();
  }

  // Opens a table in a new slot, its zone kept (in use).
  int open(const char* abbr, const char* name, int level, int kind = TK_TEXT) {
    int s = slot_new(&c1_, &c2_);
    if (s == 0) return 0;
    ZoneHandle z = tmg_new(fil_rel, nullptr);
    FilDesc* d = static_cast<FilDesc*>(tmg_malloc(z, sizeof(FilDesc)));
    std::memset(static_cast<void*>(d), 0, sizeof *d);
    d->zone = z;
    std::strncpy(d->abbr, abbr, 4);
    d->base = static_cast<int16_t>(s);
    d->kind = static_cast<uint8_t>(kind);
    EXPECT_EQ(set_cdf(s, d), 0);
    set_filnam(s, abbr, name, level);
    return s;
  }

  int c1_ = 0, c2_ = 0;
};

TEST_F(TableSlots, SameAbbreviationAtTwoLevels) {
  int a = open("CLI", "/app/cli", 1);
  int b = open("CLI", "/app/cli2", 2);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  EXPECT_EQ(fnd_abr("CLI"), b);
  // Level 2 ends: its table stays open but is no longer named.
  ASSERT_EQ(lib_fils(0, 0, 2, -1), 0);
  EXPECT_EQ(fnd_abr("CLI"), a);
  EXPECT_EQ(gt_filprop(b, 9), 0);
  EXPECT_NE(fil_zon(b), 0);
  // Found again by a File statement naming it, without a new open.
  EXPECT_EQ(fnd_cached("CLI", "/app/cli2", 2), b);
  // A table in use at the very level asked is an error 28.
  EXPECT_EQ(fnd_cached("CLI", "/app/cli", 1), -E_INUSE);
  EXPECT_STREQ(err_name(), "CLI");
  raz_err();
}

TEST_F(TableSlots, TemporaryKindsCloseWhenTheirLevelEnds) {
  int s = open("SYS", "ls", 2, TK_SYSCMD);
  ASSERT_GT(s, 0);
  ASSERT_EQ(lib_fils(0, 0, 2, -1), 0);
  EXPECT_EQ(fil_zon(s), 0);
  EXPECT_EQ(g_closed, 1);
}

// A level's end reaches every open slot, also one opened above the
// highest slot after higher ones were closed.
TEST_F(TableSlots, LevelEndReachesSlotsOpenedAfterOthersClosed) {
  int a = open("A", "a", 1);
  int b = open("B", "b", 2, TK_SYSCMD);
  int c = open("C", "c", 2, TK_SYSCMD);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, a);
  ASSERT_GT(c, b);
  ASSERT_EQ(tmg_free(fil_zon(a)), 0);
  ASSERT_EQ(tmg_free(fil_zon(c)), 0);
  int d = open("D", "d", 2, TK_SYSCMD);
  int e = open("E", "e", 2, TK_SYSCMD);
  int f = open("F", "f", 2, TK_SYSCMD);
  EXPECT_GT(f, c);
  g_closed = 0;
  ASSERT_EQ(lib_fils(0, 0, 2, -1), 0);
  for (int s : {b, d, e, f}) EXPECT_EQ(fil_zon(s), 0) << s;
  EXPECT_EQ(g_closed, 4);
}

TEST_F(TableSlots, MaxfileFull) {
  for (int i = 0; i < kMaxFileDefault; ++i) ASSERT_GT(open("T", "t", 1), 0);
  EXPECT_EQ(slot_new(&c1_, &c2_), 0);
  // A table no longer in use can be evicted for a new one.
  tmg_unkeep(fil_zon(7));
  EXPECT_EQ(slot_new(&c1_, &c2_), 7);
  EXPECT_EQ(fil_zon(7), 0);
  EXPECT_EQ(g_closed, 1);
}

// The first pass starts at the slot its cursor names: cursors started at
// 1 (File, Sql) or 0 (Link) give slot 1 first, then rotate and wrap.
TEST_F(TableSlots, AllocationStartsAtTheCursorsSlot) {
  for (int start : {0, 1}) {
    int c1 = start, c2 = start;
    EXPECT_EQ(slot_new(&c1, &c2), 1) << start;
  }
  c1_ = c2_ = 1;
  EXPECT_EQ(open("A", "a", 1), 1);
  EXPECT_EQ(open("B", "b", 1), 2);
  ASSERT_EQ(tmg_free(fil_zon(1)), 0);
  EXPECT_EQ(open("C", "c", 1), 3);  // the cursor rotates past the freed slot
  c1_ = kMaxFileDefault;
  EXPECT_EQ(open("D", "d", 1), kMaxFileDefault);
  EXPECT_EQ(open("E", "e", 1), 1);  // wrapped
}

TEST_F(TableSlots, FreeingABaseZoneClosesItsLinks) {
  int base = open("ORD", "/app/ord", 1);
  int link = open("ORD", "", 2);
  FilDesc* ld = gt_fil(link);
  ld->lnkno = 3;
  ld->base = static_cast<int16_t>(base);
  gt_fil(base)->links[0] = static_cast<uint8_t>(link);
  ASSERT_EQ(tmg_free(fil_zon(base)), 0);
  EXPECT_EQ(fil_zon(base), 0);
  EXPECT_EQ(fil_zon(link), 0);
  EXPECT_EQ(g_closed, 1);
  EXPECT_EQ(g_slot_unlinked, 1);
  EXPECT_EQ(gt_filrow(base)->level, 0);
}

TEST_F(TableSlots, InstallAndClearRules) {
  int s = open("A", "a", 1);
  FilDesc other{};
  EXPECT_EQ(set_cdf(s, &other), -E_INVALID);
  EXPECT_STREQ(err_name(), "set_cdf");
  raz_err();
  EXPECT_EQ(set_cdf(200, nullptr), -E_INVALID);
  raz_err();
  EXPECT_EQ(set_cdf(256, &other), -E_INVALID);
  EXPECT_STREQ(err_name(), "set_cdf(MAXFILE)");
  raz_err();
  for (int prop = 0; prop <= 12; ++prop) EXPECT_EQ(gt_filprop(200, prop), 0);
  EXPECT_EQ(ck_fil(200), -E_NOTFOUND);
  EXPECT_EQ(lib_fils(30, 1, 0, -1), -E_NOCLASS);
  raz_err();
}

// ---- key values ----

class KeyValues : public TableSlots {
 protected:
  void SetUp() override {
    TableSlots::SetUp();
    slot_ = open("K", "k", 1);
    FilDesc* d = gt_fil(slot_);
    static FldDesc f[3];
    std::memset(f, 0, sizeof f);
    f[0] = FldDesc{0, 0, 0, VT_INT, 1, 0, 0, "N", 0, 0};
    f[1] = FldDesc{0, 4, 0, VT_TEXT8, 1, 0, 0, "T", 7, 0};
    f[2] = FldDesc{0, 11, 0, VT_INT, 1, 0, 0, "M", 0, 0};
    d->fields = f;
    d->nfields = 3;
    d->reclen = 15;
    d->recbuf = static_cast<uint8_t*>(tmg_malloc(d->zone, 16));
    std::memset(d->recbuf, 0, 16);
    std::memcpy(d->recbuf + 4, "ABCDEFG", 7);
    static FilKey k;
    std::memset(&k, 0, sizeof k);
    std::strcpy(k.name, "KEY1");
    k.nparts = 3;
    for (int p = 0; p < 3; ++p) {
      k.field[p] = static_cast<int16_t>(p + 1);
      k.ptype[p] = f[p].type;
      k.psize[p] = f[p].size;
    }
    d->keyptr[1] = &k;
    d->nbind = 1;
    key_ = &k;
  }

  void ints(TypedValue* v, std::initializer_list<int> xs) {
    int i = 0;
    for (int x : xs) {
      v[i].type = VT_INT;
      v[i].integer = x;
      ++i;
    }
  }

  int slot_ = 0;
  FilKey* key_ = nullptr;
};

TEST_F(KeyValues, PrefixOfAKey) {
  TypedValue v[2]{};
  ints(v, {1, 2});
  uint8_t kv[kKeyValSize];
  // Two values for a key of three parts: a key value of two parts.
  ASSERT_EQ(pk_keyval(slot_, 1, 0, kv, v, 2), 0);
  EXPECT_EQ(kv[0], 2);
  TypedValue more[4]{};
  ints(more, {1, 2, 3, 4});
  EXPECT_EQ(pk_keyval(slot_, 1, 0, kv, more, 4), -E_NINDEX);
  EXPECT_STREQ(err_name(), "KEY1");
  raz_err();
  EXPECT_EQ(pk_keyval(slot_, 1, 2, kv, more, 4), 0);  // a maximum: cut
  EXPECT_EQ(kv[0], 2);
}

TEST_F(KeyValues, TextPartWithinCharacterBounds) {
  key_->sub_from[1] = 3;
  key_->sub_to[1] = 5;
  EvalTemp v;
  ASSERT_EQ(gt_keyprt(slot_, 1, 2, &v.v), 0);
  ASSERT_EQ(v.v.type, VT_LONGTEXT);
  EXPECT_EQ(std::u16string(v.v.text->text, static_cast<size_t>(v.v.text->len)),
            u"CDE");
  EXPECT_EQ(gt_keyprt(slot_, 1, 4, &v.v), -E_NINDEX);
  raz_err();
}

TEST_F(KeyValues, DescendingPartComparesInReverse) {
  TypedValue a[3]{}, b[3]{};
  uint8_t ka[kKeyValSize], kb[kKeyValSize];
  ints(a, {5});
  ints(b, {5});
  // Parts 1 and 3 are integers; part 2 a text, packed as UCS-2.
  for (TypedValue* v : {&a[1], &b[1]}) ASSERT_EQ(val_text(v, 4), 0);
  wst_set(a[1].text, u"AB");
  wst_set(b[1].text, u"AC");
  a[1].type = b[1].type = VT_LONGTEXT;
  ASSERT_EQ(pk_keyval(slot_, 1, 2, ka, a, 2), 0);
  ASSERT_EQ(pk_keyval(slot_, 1, 2, kb, b, 2), 0);
  int res = 0;
  EXPECT_EQ(cmp_keyval(&res, slot_, 1, 0, ka, kb), 2);
  EXPECT_EQ(res, -1);
  key_->desc_part[1] = 1;
  EXPECT_EQ(cmp_keyval(&res, slot_, 1, 0, ka, kb), 2);
  EXPECT_EQ(res, 1);
  // An empty key value against any other: equal on 0 parts.
  uint8_t empty[kKeyValSize] = {};
  EXPECT_EQ(cmp_keyval(&res, slot_, 1, 0, empty, ka), 0);
  EXPECT_EQ(res, 0);
  tmp_free(&a[1]);
  tmp_free(&b[1]);
}

TEST_F(KeyValues, KeyZeroValue) {
  TypedValue v[1]{};
  ints(v, {42});
  uint8_t kv[kKeyValSize];
  ASSERT_EQ(pk_keyval(slot_, 0, 0, kv, v, 1), 0);
  const uint8_t want[7] = {1, 0x2E, 4, 0, 0, 0, 42};
  EXPECT_EQ(std::memcmp(kv, want, 7), 0);
  EXPECT_EQ(gt_keysiz(slot_, 0, 0), 4);
}

TEST_F(KeyValues, CurrentRecordAgainstAKeyValue) {
  FilDesc* d = gt_fil(slot_);
  wire_put32(d->recbuf, 9);
  wire_put32(d->recbuf + 11, 1);
  uint8_t kv[kKeyValSize];
  ASSERT_GT(gt_keyval(slot_, 1, 0, kv), 0);
  EXPECT_EQ(kv[0], 3);
  EXPECT_EQ(cmp_curkey(slot_, 1, 0, kv), 0);
  wire_put32(d->recbuf + 11, 2);
  EXPECT_EQ(cmp_curkey(slot_, 1, 0, kv), 1);
  EXPECT_EQ(cmp_curkey(slot_, 1, 2, kv), 0);  // over the first two parts
  EXPECT_EQ(gt_keysiz(slot_, 1, 0), 4 + 7 + 4);
  EXPECT_EQ(gt_keysiz(slot_, 1, 4), -E_INDEX);
  EXPECT_EQ(gt_keybynam(slot_, "KEY1"), 1);
  EXPECT_EQ(gt_keybynam(slot_, "NOPE"), -E_NOKEY);
  raz_err();
}

}  // namespace
}  // namespace tmr
