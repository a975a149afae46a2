// com_areas_test.cpp - the class C declared from the common-area table and
// its elements read and written through their rows.
#include <string>

#include "data/common_areas/com_testkit.h"
#include "lang/vars/vars.h"

namespace tmr {
namespace {

// Points tmrtct at COMMON and writes four rows, A with indexes 0 to 2 and B with index 0, before
// ini_com builds class C from them.
class ComAreas : public ComTest {
 protected:
  void SetUp() override {
    ComTest::SetUp();
    std::snprintf(tct_, sizeof tct_, "COMMON");
    row("A", 0, VT_INT);
    row("A", 1, VT_INT);
    row("A", 2, VT_INT);
    row("B", 0, VT_DOUBLE);
    ASSERT_EQ(ini_com(), 0) << err_name();
  }
  void TearDown() override {
    del_class(com_class());
    ComTest::TearDown();
  }
  // Columns in order: name, index, type, length 0, and the COMFLD text.
  void row(const char* name, int index, int type, const char* value = "0") {
    put_row("COMMON", {text(name), num(index), num(type), num(0), text(value)});
  }
  // fnd_var gives 1 when the name is found in the class.
  VarDesc* var(const char* name) {
    VarDesc* d = nullptr;
    EXPECT_EQ(fnd_var(com_class(), name, &d), 1) << name;
    return d;
  }
  // COMFLD of the row, read the way another session would.
  std::string stored(const char* name, int index) {
    // The abbreviation "wCOM" opens a slot of its own, with a record buffer apart from the one
    // io_com uses.
    int slot = com_table("COMMON", "wCOM");
    TypedValue vals[2] = {text(name), num(index)};
    EXPECT_EQ(com_read(slot, 1, vals, 2, RM_EQ), 0);
    tmp_free(&vals[0]);
    char out[256] = "";
    EXPECT_GE(com_gets(slot, "COMFLD", out, sizeof out), 0);
    return out;
  }
};

TEST_F(ComAreas, OneVariablePerNameWithItsLastIndexAsSize) {
  // Two names give two variables; A's last index 2 gives 3 elements.
  EXPECT_EQ(inf_class(com_class(), 1), 2);
  EXPECT_EQ(var("A")->dim, 3);
  EXPECT_EQ(var("A")->type, VT_INT);
  EXPECT_EQ(var("B")->dim, 1);
  EXPECT_EQ(var("B")->type, VT_DOUBLE);
  EXPECT_EQ(cur_dft(kKindC), com_class());
}

// Storing 12 writes the text "12" into the row; loading converts it back to the variable's INT
// type. A reset without index clears every element, rows 1 and 2 included.
TEST_F(ComAreas, AnElementIsItsRow) {
  VarDesc* a = var("A");
  int16_t one = 1;
  TypedValue v = num(12);
  ASSERT_EQ(st_var(a, &one, 1, &v), 0) << err_name();
  EXPECT_EQ(stored("A", 1), "12");
  EXPECT_EQ(sv_fstat, 0);
  TypedValue back{};
  ASSERT_EQ(ld_var(a, &one, 1, &back), 0);
  EXPECT_EQ(back.type, VT_INT);
  EXPECT_EQ(back.integer, 12);
  ASSERT_EQ(raz_var(a, nullptr, 0), 0) << err_name();
  EXPECT_EQ(stored("A", 1), "");
  EXPECT_EQ(stored("A", 2), "");
}

// Each value needs up to 17 significant digits (0.1 + 0.2 does) to come back equal.
TEST_F(ComAreas, ADoubleReadsBackEqual) {
  VarDesc* b = var("B");
  for (double x : {0.1 + 0.2, 1.0 / 3.0, 123456789.123456789, -1.2345678901234567e-7, 6.02214076e23}) {
    TypedValue v{};
    v.type = VT_DOUBLE;
    v.real = x;
    ASSERT_EQ(st_var(b, nullptr, 0, &v), 0) << err_name();
    TypedValue back{};
    ASSERT_EQ(ld_var(b, nullptr, 0, &back), 0) << err_name();
    EXPECT_EQ(back.type, VT_DOUBLE);
    EXPECT_EQ(back.real, x) << stored("B", 0);
  }
}

// A has rows but none for index 5, so error 8. AA's greater-or-equal read lands on B's row, a
// different name; Z lands after every row: both give error 6.
TEST_F(ComAreas, MissingRows) {
  int16_t five = 5;
  TypedValue v{};
  EXPECT_EQ(ld_var(var("A"), &five, 1, &v), -E_INDEX);
  EXPECT_STREQ(err_name(), "A(5)");
  raz_err();
  // A name of class C whose rows are gone, and a name after every row.
  for (const char* name : {"AA", "Z"}) {
    ASSERT_EQ(add_var(com_class(), name, VT_INT, 0, 1, nullptr, io_com), 0);
    EXPECT_EQ(ld_var(var(name), nullptr, 0, &v), -E_NOVAR) << name;
    EXPECT_STREQ(err_name(), name);
    raz_err();
  }
}

// An empty tmrtct makes every access fail with error 6 named by the variable.
TEST_F(ComAreas, AnEmptyTableNameRefusesEveryAccess) {
  tct_[0] = '\0';
  TypedValue v{};
  EXPECT_EQ(ld_var(var("A"), nullptr, 0, &v), -E_NOVAR);
  EXPECT_STREQ(err_name(), "A");
}

}  // namespace
}  // namespace tmr
