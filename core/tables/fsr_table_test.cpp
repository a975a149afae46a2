// fsr_table_test.cpp - server-side tables: the registry, option words and
// range blocks, key declaration (own, derived and opposite keys), release,
// key values and comparisons over field references, the unit check.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "core/mem/mem.h"
#include "core/tables/tables.h"
#include "core/units/units.h"

namespace tmr {
namespace {

class FsrTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmg_test_begin();
    ASSERT_EQ(Ini_malloc(64 * 1024, kZoneBackSystem), 0);
    raz_err();
    t_ = make_table(12);
  }
  void TearDown() override {
    for (FsrTable* t : made_) tblunr(t);
    tmg_test_end();
  }

  FsrTable* make_table(int reclen) {
    ZoneHandle z = tmg_new(nullptr, purge_ok);
    FsrTable* t = static_cast<FsrTable*>(tmg_malloc(z, sizeof(FsrTable)));
    std::memset(static_cast<void*>(t), 0, sizeof *t);
    t->zone = z;
    t->reclen = reclen;
    t->rec = static_cast<uint8_t*>(tmg_malloc(z, static_cast<size_t>(reclen) + 1));
    std::memset(t->rec, 0, static_cast<size_t>(reclen) + 1);
    EXPECT_GT(tblreg(t), 0);
    made_.push_back(t);
    return t;
  }

  CodeUnit* new_unit() {
    CodeUnit* u = static_cast<CodeUnit*>(tmg_malloc(t_->zone, sizeof(CodeUnit)));
    std::memset(static_cast<void*>(u), 0, sizeof *u);
    u->zone = t_->zone;
    ini_ctx(u);
    return u;
  }

  // A chain of integer field references at the given offsets; a negative
  // offset is a descending part. Returns the first node.
  int chain(CodeUnit* u, std::initializer_list<int> offsets) {
    int first = 0, prev = 0;
    for (int off : offsets) {
      int f = newep(u, ND_FIELD, t_->id, off < 0 ? -off - 1 : off, 0, VT_INT, 0);
      int node = f;
      if (off < 0) node = newep(u, ND_DESC, 0, f, 0, 0, 0);
      if (prev != 0) upepnx(u, prev, node);
      if (first == 0) first = node;
      prev = node;
    }
    return first;
  }

  void set_int(int off, int32_t v) { wire_put32(t_->rec + off, v); }

  // The table's own key 1 over the fields at 0 and 4, ascending.
  void own_key() {
    CodeUnit* u = new_unit();
    t_->units[0] = u;
    t_->kfirst[1] = static_cast<uint16_t>(chain(u, {0, 4}));
    t_->kparts[1] = 2;
  }

  std::vector<FsrTable*> made_;
  FsrTable* t_ = nullptr;
};

// A request for more memory than can be had frees the requesting zone,
// table record and all: the registry must forget the table before anyone
// reads it through its id, and give the id out again.
TEST_F(FsrTableTest, ATableWhoseZoneTheAllocatorFreedIsForgotten) {
  FsrTable* t = make_table(8);
  made_.pop_back();  // gone with its zone: never to be unregistered by pointer
  int id = t->id;
  ASSERT_EQ(tmg_keep(t->zone), 0);
  ASSERT_EQ(tbl_ok(id), 0);
  EXPECT_EQ(tmg_malloc(t->zone, size_t{1} << 30), nullptr);
  raz_err();
  EXPECT_EQ(tbl_ptr(id), nullptr);
  EXPECT_EQ(tbl_ok(id), -E_NOTFOUND);
  raz_err();
  FsrTable* again = make_table(4);
  EXPECT_EQ(again->id, id);
  EXPECT_EQ(tbl_ptr(id), again);
}

TEST_F(FsrTableTest, RegistryIsFullAtTheTwoHundredAndFiftySixth) {
  static FsrTable many[kFsrTables];
  int first_free = 0;
  for (FsrTable& t : many) {
    int id = tblreg(&t);
    if (id < 0) break;
    if (first_free == 0) first_free = id;
  }
  // The fixture's table holds id 1; 254 more fit.
  FsrTable extra{};
  EXPECT_EQ(tblreg(&extra), -E_NFILES);
  EXPECT_STREQ(err_name(), "tblreg");
  raz_err();
  FsrTable* seventh = tbl_ptr(7);
  ASSERT_NE(seventh, nullptr);
  ASSERT_EQ(tblunr(seventh), 0);
  EXPECT_EQ(tblunr(seventh), -E_NOTFOUND);
  EXPECT_EQ(tblreg(&extra), 7);
  tblunr(&extra);
  for (FsrTable& t : many)
    if (t.id != 0 && tbl_ptr(t.id) == &t) tblunr(&t);
  raz_err();
}

TEST_F(FsrTableTest, TableCheckNeedsARegisteredKeptZone) {
  EXPECT_EQ(tbl_ok(t_->id), 0);
  EXPECT_EQ(tbl_ok(200), -E_NOTFOUND);
  tmg_unkeep(t_->zone);
  EXPECT_EQ(tbl_ok(t_->id), -E_NOTFOUND);
  raz_err();
}

TEST_F(FsrTableTest, OptionWordsAndRangeBlocks) {
  EXPECT_EQ(tblget(t_, kOptRange), -1);
  EXPECT_EQ(tblset(t_, 3, kFsrOptWords), -E_INVALID);
  EXPECT_EQ(tblget(t_, -1), 0);
  raz_err();
  uint8_t kv[kKeyValSize + 10];
  std::memset(kv, 0x55, sizeof kv);
  ASSERT_EQ(fsrocf(t_, 7, 1, kv, nullptr, 7, 0), 0);
  EXPECT_EQ(tblget(t_, kOptRange), 7);
  EXPECT_EQ(t_->range[0][kKeyValSize - 1], 0x55);
  EXPECT_EQ(t_->range[0][kKeyValSize], 0);  // never read past the 500
  EXPECT_EQ(t_->range[1][0], 0);
  EXPECT_EQ(fsrocf(t_, 7, 1, kv, kv, 7, 0), -E_INVALID);
  EXPECT_STREQ(err_name(), "fsrocf");
  tblset(t_, -1, kOptRange);
  EXPECT_EQ(fsrocf(t_, 2, 1, kv, kv, 7, 0), 0);
  raz_err();
}

TEST_F(FsrTableTest, DeclaredKeysSameDerivedAndOpposite) {
  own_key();
  CodeUnit* u = new_unit();
  uint8_t roots[3] = {
      static_cast<uint8_t>(chain(u, {0, 4})),    // the own key itself
      static_cast<uint8_t>(chain(u, {-1, -5})),  // both parts opposite
      static_cast<uint8_t>(chain(u, {0})),       // a prefix of it
  };
  uint8_t out[kKeyParts] = {};
  int slot = keydcl(t_, u, roots, 3, 0x33, out);
  ASSERT_EQ(slot, 1);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[1], 2);
  EXPECT_EQ(t_->kparent[2], 1);
  EXPECT_EQ(t_->kdir[2], 1);
  EXPECT_EQ(t_->kfirst[2], 0);
  EXPECT_EQ(t_->kparts[2], 2);
  EXPECT_EQ(out[2], 3);
  EXPECT_EQ(t_->kparent[3], 1);
  EXPECT_EQ(t_->kdir[3], 0);
  EXPECT_EQ(t_->kparts[3], 1);
  EXPECT_EQ(t_->uword[1], 0x33);

  // The opposite key compares the other way round.
  set_int(0, 5);
  set_int(4, 9);
  uint8_t kv[kKeyValSize];
  ASSERT_GT(keyval(kv, t_, 1, 0), 0);
  EXPECT_EQ(kv[0], 2);
  EXPECT_EQ(keycmp(t_, 1, kv, 0), 0);
  set_int(4, 10);
  EXPECT_EQ(keycmp(t_, 1, kv, 0), 1);
  EXPECT_EQ(keycmp(t_, 2, kv, 0), -1);
  EXPECT_EQ(keycmp(t_, 3, kv, 0), 0);  // one part: equal

  // Release: the keys of the slot go, the own key and key 0 stay.
  t_->opt[kOptKey] = 2;
  uint8_t rel[kKeyParts] = {};
  ASSERT_EQ(keyrel(t_, slot, rel), 0);
  EXPECT_EQ(rel[0], 2);
  EXPECT_EQ(rel[1], 3);
  EXPECT_EQ(t_->opt[kOptKey], 0);
  EXPECT_EQ(t_->kparts[1], 2);
  EXPECT_EQ(t_->kparts[2], 0);
  EXPECT_EQ(t_->ucount[1], 0);
  EXPECT_EQ(keyrel(t_, 0, rel), -E_INVALID);
  raz_err();
}

TEST_F(FsrTableTest, KeyCompareEdges) {
  own_key();
  uint8_t empty[kKeyValSize] = {};
  EXPECT_EQ(keycmp(t_, 1, empty, 0), 0);  // a key value of 0 parts
  // Key 0: the record counter against the record number.
  uint8_t kv[kKeyValSize];
  kv_key0(kv, 3);
  t_->counter = 3;
  EXPECT_EQ(keycmp(t_, 0, kv, 0), 0);
  t_->counter = 4;
  EXPECT_EQ(keycmp(t_, 0, kv, 0), 1);
  EXPECT_EQ(keycmp(t_, 17, kv, 0), -E_NOKEY);
  raz_err();
}

TEST_F(FsrTableTest, KeyValueMustFitFiveHundredBytes) {
  FsrTable* wide = make_table(16 * 255);
  t_ = wide;
  CodeUnit* u = new_unit();
  int first = 0, prev = 0;
  for (int i = 0; i < kKeyParts; ++i) {
    int n = newep(u, ND_FIELD, wide->id, 255 * i, 255, VT_TEXT8, 0);
    if (prev != 0) upepnx(u, prev, n);
    if (first == 0) first = n;
    prev = n;
  }
  wide->units[0] = u;
  wide->kfirst[1] = static_cast<uint16_t>(first);
  wide->kparts[1] = kKeyParts;
  uint8_t kv[kKeyValSize];
  EXPECT_EQ(keyval(kv, wide, 1, 0), -E_BOUNDS);
  EXPECT_EQ(keyval(kv, wide, 1, 1), 2 + 1 + 255);  // one part fits
  raz_err();
}

TEST_F(FsrTableTest, FieldReferencesStayInsideTheRecord) {
  CodeUnit* u = new_unit();
  int ok = newep(u, ND_FIELD, t_->id, 8, 0, VT_INT, 0);
  int past = newep(u, ND_FIELD, t_->id, 9, 0, VT_INT, 0);
  int stranger = newep(u, ND_FIELD, 250, 0, 0, VT_INT, 0);
  set_int(8, -4);
  TypedValue v{};
  ASSERT_EQ(fsr_field(&v, u, ok), 0);
  EXPECT_EQ(v.integer, -4);
  EXPECT_EQ(fsr_field(&v, u, past), -E_INVALID);
  EXPECT_EQ(fsr_field(&v, u, stranger), -E_INVALID);
  EXPECT_EQ(fsr_field(&v, u, 99), -E_INVALID);
  raz_err();
}

TEST_F(FsrTableTest, UploadedUnitCheck) {
  CodeUnit* u = new_unit();
  int a = newep(u, 302, stfint(u, 1), 0, 0, VT_INT, 0);
  int b = newep(u, 258, 0, a, a, VT_INT, 0);  // a + a
  int c = newep(u, 302, stfint(u, 2), 0, 0, VT_INT, 0);
  upepnx(u, a, c);  // a list: a, c
  EXPECT_EQ(fsr_unit_chk(u), 0);
  ExprNode* n = reinterpret_cast<ExprNode*>(u->exp.buf);
  n[c].next = static_cast<uint16_t>(a);
  EXPECT_EQ(fsr_unit_chk(u), -E_INVALID);  // a list that loops
  n[c].next = 0;
  n[a].next = static_cast<uint16_t>(b);
  EXPECT_EQ(fsr_unit_chk(u), -E_INVALID);  // b's argument leads back to b
  n[a].next = 0;
  n[b].second = 40;
  EXPECT_EQ(fsr_unit_chk(u), -E_INVALID);  // an argument outside the unit
  // Nesting deeper than the evaluators may go.
  CodeUnit* deep = new_unit();
  int top = newep(deep, 302, stfint(deep, 1), 0, 0, VT_INT, 0);
  for (int i = 0; i < kFsrDepthMax; ++i) top = newep(deep, 256, 0, top, 0, VT_INT, 0);
  EXPECT_EQ(fsr_unit_chk(deep), -E_INVALID);
  raz_err();
}

}  // namespace
}  // namespace tmr
