// assign_test.cpp - implicit assignments, Assign and declarations on
// assembled processes.
#include <gtest/gtest.h>

#include "lang/exec/assign.h"
#include "lang/exec/exec_loop_testkit.h"
#include "lang/parse/parse.h"

namespace tmr {
namespace {

using AssignTest = ExecTest;

// ---- implicit assignment ----

TEST_F(AssignTest, PlainAssignmentDeclaresWithTheValuesType) {
  // Nothing is declared beforehand, so each assignment finds no X, T or D, and the run declares it
  // with a type taken from the value it stores.
  UnitAssembler a;
  a.assign(a.var("X"), a.integer(5));
  a.assign(a.var("T"), a.text("abc"));
  a.assign(a.var("D"), a.date(2024, 1, 31));
  EXPECT_EQ(run(a), 0);
  VarDesc* d = nullptr;
  ASSERT_EQ(fnd_var(v_, "X", &d), 1);
  EXPECT_EQ(d->type, VT_DECIMAL);  // an integer value makes a decimal
  ASSERT_EQ(fnd_var(v_, "T", &d), 1);
  EXPECT_EQ(d->type, VT_TEXT16);
  ASSERT_EQ(fnd_var(v_, "D", &d), 1);
  EXPECT_EQ(d->type, VT_DATE);
  EXPECT_EQ(var("X"), "5");
  EXPECT_EQ(var("T"), "abc");
  EXPECT_EQ(var("D"), "31/01/2024");
}

TEST_F(AssignTest, OperatorAssignments) {
  struct Case {
    int type;            // storage type of V declared first
    const char* start;   // its value, given as a decimal or text
    int op;
    const char* operand;
    const char* result;  // or "E<n>"
  } cases[] = {
      {VT_INT, "1", '+', "1.5", "2"},  // 2.5 stored in an integer
      {VT_INT, "7", '-', "2", "5"},
      {VT_INT, "6", '*', "7", "42"},
      {VT_INT, "9", '/', "4", "2"},
      {VT_DECIMAL, "9", '/', "4", "2.25"},
      {VT_DECIMAL, "1", '/', "0", "E53"},
      {VT_TEXT16, "ab", '+', "cd", "abcd"},
      {VT_INT, "2147483647", '+', "1", "E50"},  // does not fit the integer
      {VT_INT, "1", '%', "1", "E26"},
  };
  // renew starts every case with a fresh variable table, so V is declared anew with the case's
  // type. A text V gets length 30, room enough for the joined "abcd".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    renew();
    declare("V", c.type, c.type == VT_TEXT16 ? 30 : 0);
    bool text = c.type == VT_TEXT16;
    UnitAssembler a;
    // V starts from a decimal constant even when it is an Integer, so storing converts. In the
    // first case 1 + 1.5 = 2.5 goes into an Integer and reads back as 2.
    a.assign(a.var("V"), text ? a.text(c.start) : a.decimal(c.start));
    a.assign(a.var("V"), text ? a.text(c.operand) : a.decimal(c.operand), c.op);
    int r = run(a);
    // An expected error comes back as the negated code, for example "E53" gives -53. raz_err is
    // then called before the next case runs.
    if (c.result[0] == 'E') {
      EXPECT_EQ(r, -std::atoi(c.result + 1));
      raz_err();
    } else {
      EXPECT_EQ(r, 0);
      EXPECT_EQ(var("V"), c.result);
    }
  }
}

// An operator assignment does not declare its target. With NEW unknown, the run returns -E_NOVAR
// and the error names the variable.
TEST_F(AssignTest, OperatorAssignmentNeedsAnExistingVariable) {
  UnitAssembler a;
  a.assign(a.var("NEW"), a.integer(1), '+');
  EXPECT_EQ(run(a), -E_NOVAR);
  expect_error(E_NOVAR, "NEW");
}

// A is an Integer of three elements from lower bound 1, so index 4 lies past its end. The third
// assignment fails with E_INDEX, naming the element as written. The first two have already left
// A(2) at 20 + 2 = 22.
TEST_F(AssignTest, IndexedTargets) {
  int32_t size = 3;
  int16_t lower = 1;
  ASSERT_EQ(dcl_var(v_, "A", VT_INT, 0, &size, &lower, 1, nullptr), 0);
  UnitAssembler a;
  a.assign(a.var("A", {a.integer(2)}), a.integer(20));
  a.assign(a.var("A", {a.integer(2)}), a.integer(2), '+');
  a.assign(a.var("A", {a.integer(4)}), a.integer(1));
  EXPECT_EQ(run(a), -E_INDEX);
  expect_error(E_INDEX, "A(4)");
  EXPECT_EQ(var("A", 2), "22");
}

// Both classes hold A plus one name of their own. Copying C2 into C1 carries A's 9 across. ONLY1,
// which C2 lacks, stays at 0.
TEST_F(AssignTest, ClassToClassAssignment) {
  int c1 = new_class("C1", 0, 256, 8, 1);
  int c2 = new_class("C2", 0, 256, 8, 1);
  ASSERT_EQ(top_dftl(0, c1), 0);
  ASSERT_EQ(top_dftl(0, c2), 0);
  for (int c : {c1, c2}) {
    ASSERT_EQ(dcl_var(c, "A", VT_INT, 0, nullptr, nullptr, 0, nullptr), 0);
    ASSERT_EQ(dcl_var(c, c == c1 ? "ONLY1" : "ONLY2", VT_INT, 0, nullptr, nullptr, 0, nullptr), 0);
  }
  TypedValue v{};
  v.type = VT_INT;
  v.integer = 9;
  ASSERT_EQ(st_varnm(c2, "A", 0, &v), 0);
  ASSERT_EQ(st_varnm(c2, "ONLY2", 0, &v), 0);
  UnitAssembler a;
  a.assign_class(a.clref(0, "C1"), a.clref(0, "C2"));
  EXPECT_EQ(run(a), 0);
  TypedValue out{};
  ASSERT_EQ(ld_varnm(&out, c1, "A", 0), 0);
  EXPECT_EQ(out.integer, 9);
  ASSERT_EQ(ld_varnm(&out, c1, "ONLY1", 0), 0);
  EXPECT_EQ(out.integer, 0);

  // A source class that does not exist fails the run with E_NOCLASS, its name shown in brackets.
  UnitAssembler b;
  b.assign_class(b.clref(0, "C1"), b.clref(0, "NOSUCH"));
  EXPECT_EQ(run(b), -E_NOCLASS);
  expect_error(E_NOCLASS, "[NOSUCH]");
}

// ---- Assign ----

TEST_F(AssignTest, AssignNamesTheTargetAtRunTime) {
  int32_t size = 3;
  ASSERT_EQ(dcl_var(v_, "A", VT_INT, 0, &size, nullptr, 1, nullptr), 0);
  declare("I", VT_INT);
  UnitAssembler a;
  a.assign(a.var("I"), a.integer(1));
  // ST_ASSIGN takes its target as a text read at run time and parsed as a reference. "A((I + 1) *
  // 1)" with I = 1 names A(2).
  a.ins(ST_ASSIGN, 0, a.text("X"), a.integer(7));
  a.ins(ST_ASSIGN, 0, a.text("A(1)"), a.integer(5));
  a.ins(ST_ASSIGN, 0, a.text("A((I + 1) * 1)"), a.integer(6));
  EXPECT_EQ(run(a), 0);
  EXPECT_EQ(var("X"), "7");
  EXPECT_EQ(var("A", 1), "5");
  EXPECT_EQ(var("A", 2), "6");

  // The name must be a variable reference whose indexes run nothing: a
  // built-in call anywhere in it is refused before it is evaluated.
  struct Case {
    const char* name;  // null: a number
    int error;
    const char* err_name;
  } cases[] = {
      {nullptr, E_TYPE, "Assign"},
      {"X + 1", E_TYPE, "Assign"},
      {"len(\"abc\")", E_TYPE, "Assign"},
      {"A(len(\"a\"))", E_TYPE, "Assign"},
      {"A(1 + errl)", E_TYPE, "Assign"},
      {"A(I, len(\"b\"))", E_TYPE, "Assign"},
      {"X +", E_SYNTAX, nullptr},
  };
  // Every refused name must leave A(1) at the 5 set above, which is checked after the loop. A name
  // that fails to parse reports E_SYNTAX, with no error name checked.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name != nullptr ? c.name : "number");
    UnitAssembler b;
    int n = c.name == nullptr ? b.integer(1) : b.text(c.name);
    b.ins(ST_ASSIGN, 0, n, b.integer(9));
    EXPECT_EQ(run(b), -c.error);
    if (c.err_name != nullptr) expect_error(c.error, c.err_name);
    raz_err();
  }
  EXPECT_EQ(var("A", 1), "5");
}

TEST_F(AssignTest, AssignWithADateNamesByItsCompactText) {
  // "@20240131" is a number, not a variable: the date was turned into its
  // eight-digit text and given to the parser, which reads a number.
  UnitAssembler a;
  a.ins(ST_ASSIGN, 0, a.date(2024, 1, 31), a.integer(1));
  EXPECT_EQ(run(a), -E_TYPE);
  expect_error(E_TYPE, "Assign");
}

// ---- declarations ----

struct DeclShape {
  // -1 when shape() finds no such variable, which the tests use to show that nothing was declared.
  int ndims;
  // The extent of a one-dimension variable, and 0 for any other rank.
  int32_t size;
  int16_t lower;
  int sizecode;
};

// Reads the shape from the descriptor of name in class cls. An unknown name gives {-1, 0, 0, 0}.
DeclShape shape(int cls, const char* name) {
  VarDesc* d = nullptr;
  if (fnd_var(cls, name, &d) != 1) return {-1, 0, 0, 0};
  return {d->ndims, d->ndims == 1 ? d->dim : 0, d->lower, d->sizecode};
}

// X(3) gives one dimension of 3, and Y, with no index, gets size 1. Both take sizecode 30 when no
// length is given. L's length 12 replaces that default, and the long text B gets 0.
TEST_F(AssignTest, DeclarationShapes) {
  UnitAssembler a;
  a.decl(ST_CHAR, VT_TEXT16, {a.var("X", {a.integer(3)}), a.var("Y")});
  // R(1) bounded by 10 becomes one dimension of 10 elements from lower bound 1.
  a.decl(ST_INTEGER, VT_INT, {a.bounds(a.var("R", {a.integer(1)}), {a.integer(10)})});
  a.decl(ST_CHAR, VT_TEXT16, {a.length(a.var("L"), a.integer(12))});
  a.decl(ST_CLBFILE, VT_LONGTEXT, {a.var("B")});
  a.decl(ST_INTEGER, VT_INT, {a.var("M", {a.integer(2), a.integer(3)})});
  EXPECT_EQ(run(a), 0);
  DeclShape x = shape(v_, "X");
  EXPECT_EQ(x.ndims, 1);
  EXPECT_EQ(x.size, 3);
  EXPECT_EQ(x.sizecode, 30);
  DeclShape y = shape(v_, "Y");
  EXPECT_EQ(y.size, 1);
  EXPECT_EQ(y.sizecode, 30);
  DeclShape r = shape(v_, "R");
  EXPECT_EQ(r.size, 10);
  EXPECT_EQ(r.lower, 1);
  EXPECT_EQ(shape(v_, "L").sizecode, 12);
  EXPECT_EQ(shape(v_, "B").sizecode, 0);
  EXPECT_EQ(shape(v_, "M").ndims, 2);
}

// Declaring A again with the same shape clears its elements, so the 5 stored into A(1) in between
// reads back as 0.
TEST_F(AssignTest, DeclaringAgain) {
  UnitAssembler a;
  a.decl(ST_INTEGER, VT_INT, {a.var("A", {a.integer(3)})});
  a.assign(a.var("A", {a.integer(1)}), a.integer(5));
  int again = a.decl(ST_INTEGER, VT_INT, {a.var("A", {a.integer(3)})});
  (void)again;
  EXPECT_EQ(run(a), 0);
  EXPECT_EQ(var("A", 1), "0");  // same shape: cleared

  UnitAssembler b;
  b.assign(b.var("A", {b.integer(1)}), b.integer(5));
  // A different size, 4 against 3, declares A again: size 4 with A(1) back at 0.
  b.decl(ST_INTEGER, VT_INT, {b.var("A", {b.integer(4)})});
  b.decl(ST_DOUBLE, VT_DOUBLE, {b.var("S")});
  EXPECT_EQ(run(b), 0);
  EXPECT_EQ(shape(v_, "A").size, 4);  // another shape: declared again
  EXPECT_EQ(var("A", 1), "0");
}

// Without a scope, D goes into the class given to set_dcl_class and not into v_. G, declared with
// ST_GLOBAL, goes into v_.
TEST_F(AssignTest, DeclarationScopes) {
  int local = new_class("LOC", kClassLocal, 256, 8, 1);
  set_dcl_class(local);
  UnitAssembler a;
  a.decl(ST_INTEGER, VT_INT, {a.var("G")}, ST_GLOBAL);
  a.decl(ST_INTEGER, VT_INT, {a.var("D")});
  a.decl(ST_INTEGER, VT_INT, {a.var("LL")}, ST_LOCAL);  // the current L is V here
  EXPECT_EQ(run(a), 0);
  EXPECT_EQ(shape(v_, "G").ndims, 1);
  EXPECT_EQ(shape(local, "D").ndims, 1);
  EXPECT_EQ(shape(v_, "D").ndims, -1);
  EXPECT_EQ(shape(v_, "LL").ndims, 1);
}

TEST_F(AssignTest, DeclarationErrors) {
  declare("I", VT_INT);
  struct Case {
    const char* what;
    int error;
    const char* name;
  } cases[] = {
      {"size 0", E_INDEX, "Z"},
      {"range above 65535", E_BOUNDS, "Z"},
      {"size above 32767", E_BOUNDS, "Z"},
      {"length 300", E_BOUNDS, "Z"},
      {"class named", E_SYNTAX, "Z"},
      {"check: other type", E_TYPE, "I"},
      {"check: missing", E_NOVAR, "Z"},
  };
  // Each case builds one failing declaration. Afterwards Z must not exist, so a refused
  // declaration leaves no variable behind.
  for (size_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(cases[k].what);
    UnitAssembler a;
    switch (k) {
      case 0:
        a.decl(ST_INTEGER, VT_INT, {a.var("Z", {a.integer(0)})});
        break;
      case 1:
        a.decl(ST_INTEGER, VT_INT, {a.bounds(a.var("Z", {a.integer(1)}), {a.integer(70000)})});
        break;
      case 2:
        a.decl(ST_INTEGER, VT_INT, {a.var("Z", {a.integer(70000)})});
        break;
      case 3:
        a.decl(ST_CHAR, VT_TEXT16, {a.length(a.var("Z"), a.integer(300))});
        break;
      case 4:
        a.decl(ST_INTEGER, VT_INT, {a.var("Z", {}, a.clref('V'))});
        break;
      case 5:
        a.decl(ST_DOUBLE, VT_DOUBLE, {a.var("I")}, 0, 1);
        break;
      case 6:
        a.decl(ST_INTEGER, VT_INT, {a.var("Z")}, 0, 1);
        break;
    }
    EXPECT_EQ(run(a), -cases[k].error);
    expect_error(cases[k].error, cases[k].name);
    EXPECT_EQ(shape(v_, "Z").ndims, -1);
  }
}

// Operand 999 names no variable reference of the unit, so declaring through this node fails with
// E_INVALID, reported under var_inf.
TEST_F(AssignTest, DeclarationOfADamagedReference) {
  UnitAssembler a;
  int v = a.var("Z");
  gtep(a.unit(), v)->oper = 999;  // no such variable reference
  a.decl(ST_INTEGER, VT_INT, {v});
  EXPECT_EQ(run(a), -E_INVALID);
  expect_error(E_INVALID, "var_inf");
}

}  // namespace
}  // namespace tmr
