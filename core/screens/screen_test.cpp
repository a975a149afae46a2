// screen_test.cpp - compiled screens: a parsed tree made into records,
// written, loaded and read back; damaged records refused.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "core/screens/screens.h"
#include "core/units/unit_file_testkit.h"

namespace tmr {
namespace {

// Fixture that builds, in the unit u_, the tree the screen parser leaves (the screen's own box as
// entry word, items chained through box operands), so the tests can flatten it with msk_flat, read
// it with scr_read, or damage single words first.
class ScreenTest : public UnitFileTest {
 public:
  // An integer constant node.
  int num(int v) { return newep(&u_, 302, stfint(&u_, v), 0, 0, 302, 0); }
  // A pair of integer constants; returns the first node.
  int pair(int a, int b) {
    // Two nodes made one after the other; only the first's next word ties them, as scr_read's
    // pair() expects.
    int f = num(a);
    int s = num(b);
    // The second's next word stays 0, so msk_flat's link() is free to write the enclosing box
    // there.
    at(f)->next = static_cast<uint16_t>(s);
    return f;
  }
  ExprNode* at(int n) { return gtep(&u_, n); }
  CodeUnit* unit() { return &u_; }
  // Arguments follow the record table's column order (code, type word, operand, first, second)
  // rather than newep's; next starts at 0.
  int node(int code, int vtype, int oper, int first, int second) {
    return newep(&u_, code, oper, first, second, vtype, 0);
  }
  // A dim of 0 leaves the type word 0, which scr_read's integer() takes as an absent optional
  // integer (dim.index 0).
  int decl(const char* name, int type, int len, int dim) {
    return node(kScrDeclCode, dim != 0 ? stfint(&u_, dim) : 0, stfide(&u_, name),
                stfint(&u_, type), stfint(&u_, len));
  }
  // FieldPlace: position pair (line, 1), a one-expression format list, integer 7; the ExprPair's
  // type word must be 0 for a field, and second 0 means no actions.
  int field(const char* name, int line) {
    int place = node(kScrDeclCode, 0, pair(line, 1), num(0), stfint(&u_, 7));
    int xp = node(kScrPairCode, 0, 0, num(1), num(2));
    return node(kScrField, xp, decl(name, 302, 4, 0), place, 0);
  }
  // ColumnPlace keeps operand and second at 0 as scr_read's column() requires; the ExprPair's type
  // word num(9) is the column's leading expression, required here.
  int column(const char* name) {
    int place = node(kScrDeclCode, 0, 0, num(0), 0);
    int xp = node(kScrPairCode, num(9), 0, num(1), num(2));
    return node(kScrColumn, xp, decl(name, 378, 10, 0), place, 0);
  }
  // Links the nodes through their next words in the given order and returns the first; an empty
  // list gives 0.
  int chain(std::initializer_list<int> nodes) {
    int head = 0;
    int last = 0;
    for (int n : nodes) {
      if (last != 0) at(last)->next = static_cast<uint16_t>(n);
      else head = n;
      last = n;
    }
    return head;
  }

  // The screen of the tests: fields A, B and a sized text at the top, a
  // box holding field C and a plain text, a block of columns X, Y, Z.
  void build(bool with_folder) {
    // scr_read refuses any other type letter with E_FORMAT.
    u_.type = kScreenType;
    // Every pool is extended before the first node is made.
    ASSERT_EQ(pool_rsv(), 0);
    // Without a folder the type word names an all-zero node, which scr_read's folder() accepts and
    // reports as 0.
    int folder = with_folder ? node(kScrFolder, 0, 0, pair(1, 1), pair(20, 70))
                             : node(0, 0, 0, 0, 0);
    a_ = field("A", 2);
    b_ = field("B", 3);
    sized_ = node(kScrSizedText, pair(1, 10), num(0), pair(4, 1), stfint(&u_, 5));
    c_ = field("C", 6);
    plain_ = node(kScrPlainText, 0, num(0), pair(7, 1), pair(1, 10));
    // The inner box's type word is an empty node, not a folder; its items C and the plain text are
    // walked with it as their box.
    inner_ = node(kScrBox, node(0, 0, 0, 0, 0), chain({c_, plain_}), pair(5, 1), pair(4, 40));
    int cols = chain({column("X"), column("Y"), column("Z")});
    int body = node(kScrPlaceCode, num(0), cols, pair(10, 0), pair(10, 60));
    int place = node(kScrPlaceCode, 0, pair(9, 1), body, stfint(&u_, 3));
    block_ = node(kScrBlock, 0, node(kScrDeclCode, 0, stfide(&u_, "BLK"), 0, 0), place, 0);
    // An empty item in the own box's chain: msk_flat's sort skips any code it does not list.
    int empty = node(0, 0, 0, 0, 0);
    // The folder sits in the own box's type word; msk_flat copies it into ScreenRoot, and scr_read
    // requires boxes[0].extra to equal it.
    own_ = node(kScrBox, folder, chain({a_, empty, b_, sized_, inner_, block_}), pair(0, 0),
                pair(24, 80));
    // msk_flat requires the entry to be a box whose next word is 0.
    u_.entry = static_cast<uint16_t>(own_);
  }

  // Extends each of the unit's pools by one in the listed order, returning -1 at the first
  // failure.
  int pool_rsv() {
    Container* order[] = {&u_.ints, &u_.dcb, &u_.stu, &u_.ide, &u_.cla, &u_.cid,
                          &u_.exp,  &u_.ins, &u_.lab, &u_.ist, &u_.est};
    for (Container* c : order)
      if (gc_ext(c, 1) < 0) return -1;
    return 0;
  }

  // The box node that the position pair opened by `first` links to.
  int link_of(int first) { return at(at(first)->next)->next; }

  // Node numbers of build's records, for checks and damage after flattening.
  int a_ = 0, b_ = 0, c_ = 0, sized_ = 0, plain_ = 0, inner_ = 0, block_ = 0, own_ = 0;
};

TEST_F(ScreenTest, FlattenedRecordsReadBackInTheirOrder) {
  build(true);
  ASSERT_EQ(msk_flat(&u_), 0);
  // Boxes in walk order, the rest reversed; items linked to their boxes.
  EXPECT_EQ(at(own_)->oper, 0);
  EXPECT_EQ(at(inner_)->oper, 0);
  EXPECT_EQ(link_of(at(own_)->first), 0);
  EXPECT_EQ(link_of(at(inner_)->first), own_);
  // Field C's FieldPlace position pair points to the inner box, whose walk reached it.
  EXPECT_EQ(link_of(at(at(c_)->first)->oper), inner_);
  EXPECT_EQ(link_of(at(at(a_)->first)->oper), own_);

  ScreenImage img;
  ASSERT_EQ(scr_read(&u_, zone_, &img), 0);
  EXPECT_EQ(img.root, u_.entry);
  EXPECT_NE(img.folder, 0);
  EXPECT_EQ(at(img.folder_pos.first)->code, 302);
  ASSERT_EQ(img.box_count, 2);
  EXPECT_EQ(img.boxes[0].node, own_);
  // The own box's type word is the folder node, the same word ScreenRoot holds.
  EXPECT_EQ(img.boxes[0].extra, img.folder);
  EXPECT_EQ(img.boxes[1].node, inner_);
  EXPECT_EQ(img.boxes[1].parent, own_);
  ASSERT_EQ(img.field_count, 3);
  // Source order is A, B, then C inside the inner box; each push makes the new head, so the list
  // reads C, B, A.
  const char* names[] = {"C", "B", "A"};
  for (int i = 0; i < 3; ++i) EXPECT_STREQ(scr_name(&u_, img.fields[i].decl.name), names[i]);
  EXPECT_EQ(img.fields[0].box, inner_);
  EXPECT_EQ(img.fields[2].box, own_);
  EXPECT_EQ(img.fields[2].decl.type.value, 302);
  EXPECT_EQ(img.fields[2].decl.length.value, 4);
  // decl was given dim 0, so the dim integer is absent.
  EXPECT_EQ(img.fields[2].decl.dim.index, 0);
  EXPECT_EQ(img.fields[2].number.value, 7);
  // Texts hold the sized chain first, then the plain chain: one of each here.
  ASSERT_EQ(img.text_count, 2);
  EXPECT_EQ(img.texts[0].code, kScrSizedText);
  EXPECT_EQ(img.texts[0].number.value, 5);
  EXPECT_EQ(img.texts[1].code, kScrPlainText);
  EXPECT_EQ(img.texts[1].box, inner_);
  ASSERT_EQ(img.block_count, 1);
  EXPECT_STREQ(scr_name(&u_, img.blocks[0].name), "BLK");
  // rows.first is num(10); its operand is the integer-pool index of 10.
  EXPECT_EQ(gtint(&u_, at(img.blocks[0].rows.first)->oper), 10);
  EXPECT_EQ(img.blocks[0].number.value, 3);
  ASSERT_EQ(img.column_count, 3);
  EXPECT_EQ(img.blocks[0].columns, 3);
  const char* cols[] = {"X", "Y", "Z"};
  for (int i = 0; i < 3; ++i) EXPECT_STREQ(scr_name(&u_, img.columns[i].decl.name), cols[i]);
  // lead is the num(9) node, of code 302 like every constant made by num.
  EXPECT_EQ(at(img.columns[0].lead)->code, 302);
  scr_free(zone_, &img);
}

TEST_F(ScreenTest, WrittenFileLoadsToTheSameRecords) {
  build(false);
  ASSERT_EQ(msk_flat(&u_), 0);
  FileRef ref;
  ASSERT_GE(fn_build(ref, "", (dir_ + "/s$msk").c_str(), "", "", "", nullptr), 0);
  ASSERT_EQ(scr_write(ref, &u_, "Titre", "ABCD"), 0);
  CodeUnit* v = new_unit();
  ASSERT_EQ(scr_load(v, ref), 0);
  ScreenImage img;
  ASSERT_EQ(scr_read(v, v->zone, &img), 0);
  EXPECT_EQ(img.folder, 0);
  EXPECT_EQ(img.field_count, 3);
  EXPECT_EQ(img.column_count, 3);
  // Comparing every node byte for byte shows the write and load keep each word as msk_flat left
  // it.
  ASSERT_EQ(v->exp.count, u_.exp.count);
  for (int i = 1; i <= v->exp.count; ++i)
    EXPECT_EQ(std::memcmp(gtep(v, i), at(i), sizeof(ExprNode)), 0) << i;
  tmg_free(v->zone);
  // A process unit is not a screen.
  CodeUnit* t = new_unit();
  // The unit is written with type letter 't', so scr_load, which asks ld_ctx for 'v', refuses it.
  u_.type = 't';
  FileRef tref;
  ASSERT_GE(fn_build(tref, "", (dir_ + "/t$tmr").c_str(), "", "", "", nullptr), 0);
  ASSERT_EQ(wr_unit(tref, &u_, 't', 'L', "", ""), 0);
  EXPECT_EQ(scr_load(t, tref), -E_FORMAT);
  raz_err();
}

TEST_F(ScreenTest, DamagedRecordsAreRefused) {
  struct Case {
    const char* what;
    std::function<void(ScreenTest*)> damage;
  };
  const Case cases[] = {
      {"field chain loops", [](ScreenTest* t) { t->at(t->a_)->next = static_cast<uint16_t>(t->c_); }},
      {"field of another code", [](ScreenTest* t) { t->at(t->b_)->code = kScrBlock; }},
      {"storage type outside the integers",
       [](ScreenTest* t) { t->at(t->at(t->a_)->oper)->first = 60000; }},
      {"name outside the identifiers", [](ScreenTest* t) { t->at(t->at(t->a_)->oper)->oper = 60000; }},
      {"actions outside the instructions", [](ScreenTest* t) { t->at(t->a_)->second = 5; }},
      {"box link to a field",
       [](ScreenTest* t) { t->at(t->at(t->at(t->at(t->a_)->first)->oper)->next)->next = static_cast<uint16_t>(t->b_); }},
      {"position pair without its second",
       [](ScreenTest* t) { t->at(t->at(t->at(t->a_)->first)->oper)->next = 0; }},
      {"declaration shared by two fields", [](ScreenTest* t) { t->at(t->b_)->oper = t->at(t->a_)->oper; }},
      {"root's next not the lists", [](ScreenTest* t) { t->at(t->unit()->entry)->next = static_cast<uint16_t>(t->a_); }},
      {"entry outside the nodes", [](ScreenTest* t) { t->unit()->entry = 60000; }},
      {"inner box without its link",
       [](ScreenTest* t) { t->at(t->at(t->at(t->inner_)->first)->next)->next = 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case damages a freshly built and flattened unit, since a damage changes node words in
    // place.
    TearDown();
    SetUp();
    build(true);
    ASSERT_EQ(msk_flat(&u_), 0);
    c.damage(this);
    ScreenImage img;
    // Every damage is a layout fault, so each one yields E_FORMAT, never a memory error.
    EXPECT_EQ(scr_read(&u_, zone_, &img), -E_FORMAT);
    // On failure scr_read clears *out, so no array pointer is left behind.
    EXPECT_EQ(img.fields, nullptr);
    raz_err();
  }
}

TEST_F(ScreenTest, FlattenRefusesADamagedTree) {
  build(true);
  // The inner box's chain now comes back to the inner box, which sort has already marked as seen.
  at(c_)->next = static_cast<uint16_t>(inner_);  // the box holds itself
  EXPECT_EQ(msk_flat(&u_), -E_INVALID);
  expect_error(E_INVALID, "msk_flat");
  // A field as entry word fails the entry check before any walk.
  u_.entry = static_cast<uint16_t>(a_);
  EXPECT_EQ(msk_flat(&u_), -E_INVALID);
  raz_err();
}

}  // namespace
}  // namespace tmr

namespace tmr {
namespace {

// Field references written as text: the forms read, and every other text
// refused without being evaluated.
TEST(ScreenFieldRef, FormsAndRefusals) {
  struct Case {
    const char* text;
    int result;
    const char* abbr;
    const char* name;
    int index;
    int line;
  } const cases[] = {
      {"nom", 0, "", "NOM", -1, 0},
      {" Nom_2 ( 3 ) ", 0, "", "NOM_2", 3, 0},
      {"[cli]NOM(0)", 0, "CLI", "NOM", 0, 0},
      {"[ CLI ] NOM", 0, "CLI", "NOM", -1, 0},
      {"12", 0, "", "", -1, 12},
      {"NOM(1,2)", -E_INDEX, "", "", -1, 0},
      {"NOM(I)", -E_SYNTAX, "", "", -1, 0},
      {"NOM(1+1)", -E_SYNTAX, "", "", -1, 0},
      {"NOM + 1", -E_SYNTAX, "", "", -1, 0},
      {"len(\"x\")", -E_SYNTAX, "", "", -1, 0},
      {"-1", -E_SYNTAX, "", "", -1, 0},
      {"2147483648", -E_SYNTAX, "", "", -1, 0},
      {"NOM(", -E_SYNTAX, "", "", -1, 0},
      {"[CLI NOM", -E_SYNTAX, "", "", -1, 0},
      {"[CLI", -E_SYNTAX, "", "", -1, 0},
      {"NOM(1", -E_SYNTAX, "", "", -1, 0},
      {"", -E_SYNTAX, "", "", -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Cleared per case so err_name() reports only this case's refusal.
    raz_err();
    ScrFieldRef r;
    EXPECT_EQ(scr_fldref(c.text, &r), c.result);
    EXPECT_STREQ(r.abbr, c.abbr);
    EXPECT_STREQ(r.name, c.name);
    EXPECT_EQ(r.index, c.index);
    EXPECT_EQ(r.line, c.line);
    if (c.result < 0) {
      EXPECT_STREQ(err_name(), c.text);
    }
  }
  // A name of exactly kScrRefName characters fits the kScrRefName + 1 array with its terminator;
  // one more is refused as syntax.
  std::string longest(kScrRefName, 'A');
  ScrFieldRef r;
  EXPECT_EQ(scr_fldref(longest.c_str(), &r), 0);
  EXPECT_EQ(scr_fldref((longest + "A").c_str(), &r), -E_SYNTAX);
  raz_err();
}

}  // namespace
}  // namespace tmr
