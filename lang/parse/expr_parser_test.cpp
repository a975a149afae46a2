// expr_parser_test.cpp - texts compiled into trees, syntax errors with
// their messages and positions, the entry modes and the contexts.
#include "lang/parse/expr_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/units/units.h"
#include "core/mem/mem.h"
#include "core/files/message_file_testkit.h"
#include "lang/parse/expr_parser_build.h"
#include "lang/parse/expr_parser_testkit.h"
#include "lang/parse/keyword_list.h"
#include "lang/vars/vars.h"

namespace tmr {
namespace {

struct TreeCase {
  const char* text;
  const char* tree;
};

// Expressions and the trees the grammar makes of them.
const TreeCase kTrees[] = {
    // precedence and grouping
    {"@1+2*3", "258(302=1; 260(302=2; 302=3))"},
    {"@2^3^2", "262(262(302=2; 302=3); 302=2)"},
    {"@-2^2", "256(262(302=2; 302=2))"},
    {"@2^^3", "262(302=2; 302=3)"},
    {"@a | b & c ? d = e", "264(309=A; 266(309=B; 265(309=C; 271(309=D; 309=E))))"},
    {"@a or b and c xor d", "264(309=A; 266(309=B; 265(309=C; 309=D)))"},
    {"@a - b - c", "259(259(309=A; 309=B); 309=C)"},
    {"@a < b < c", "269(269(309=A; 309=B); 309=C)"},
    {"@!a & b", "266(257(309=A); 309=B)"},
    {"@not a = b", "271(257(309=A); 309=B)"},
    {"@(1+2)*3", "260(258(302=1; 302=2); 302=3)"},
    {"@(1)", "302=1"},
    {"@+a", "309=A"},
    {"@-(-2)", "256(256(302=2))"},
    {"@1 - (-2)", "259(302=1; 256(302=2))"},
    {"@1 + -2", "258(302=1; 256(302=2))"},
    {"@a/b*c", "260(261(309=A; 309=B); 309=C)"},
    // comparisons, the two-token ones with or without a blank
    {"@x < = y", "270(309=X; 309=Y)"},
    {"@x<=y", "270(309=X; 309=Y)"},
    {"@x>=y", "268(309=X; 309=Y)"},
    {"@x<>y", "272(309=X; 309=Y)"},
    {"@x>y", "267(309=X; 309=Y)"},
    {"@x<y", "269(309=X; 309=Y)"},
    {"@x=y", "271(309=X; 309=Y)"},
    // constants
    {"@1.5", "303=1.5"},
    {"@.5", "303=0.5"},
    {"@1e5", "303=100000"},
    {"@1.5E+3", "303=1500"},
    {"@12.", "303=12"},
    {"@2147483646", "302=2147483646"},
    {"@2147483647", "303=2147483647"},
    {"@99999999999999999999", "303=99999999999999999999"},
    {"@'abc'", "306=\"abc\""},
    {"@\"it's\"", "306=\"it's\""},
    {"@''", "306=\"\""},
    {"@[2024/12/31]", "307=155229"},
    {"@[0/0/0]", "307=0"},
    {"@1e", "error 5"},  // the integer 1, then the word E
    // variables, classes, indexes
    {"@abc_1", "309=ABC_1"},
    {"@[V]A", "309=[V]A"},
    {"@[v]a", "309=[V]A"},
    {"@[C:x]B", "309=[C:X]B"},
    {"@[orders]TOTAL", "309=[ORDERS]TOTAL"},
    {"@A(1, 2)", "309=A(302=1, 302=2)"},
    {"@A(1..3, 2)", "309=A(302=1, 302=2; 302=3, 0)"},
    {"@A(1, 2..5, 7)", "309=A(302=1, 302=2, 302=7; 0, 302=5, 0)"},
    {"@A(12..5)", "309=A(302=12; 302=5)"},
    {"@stat1", "310=26"},
    {"@STAT1 + Stat1", "258(310=26; 310=26)"},
    {"@[S]stat1(2)", "310[S]=26(302=2)"},
    // functions
    {"@pi", "1"},
    {"@pi()", "1"},
    {"@time$ + date$", "258(6; 7)"},
    {"@abs(-1)", "30=1(256(302=1))"},
    {"@ABS(1)", "30=1(302=1)"},
    {"@min(1,2,3,4,5)", "73=5(302=1, 302=2, 302=3, 302=4, 302=5)"},
    {"@mid$('abc', 1, 2)", "57=3(306=\"abc\", 302=1, 302=2)"},
    {"@left$('ab', 1)", "55=2(306=\"ab\", 302=1)"},
    {"@evalue()", "89"},
    {"@type(A)", "64=1(309=A)"},
    {"@dim(A(1))", "81=1(309=A(302=1))"},
    {"@varinit(A, 2)", "111=2(309=A, 302=2)"},
    {"@nbrecord([F:T])", "83[314]=1([F:T])"},
    {"@nbrecord('T')", "83[312]=1(306=\"T\")"},
    {"@clasiz([M:P], 3)", "132[314]=1([M:P]; 302=3)"},
    {"@clasiz(N, 3)", "132[312]=1(309=N; 302=3)"},
    {"@sigma(1, 2, 3)", "90=3(302=1, 302=2, 302=3)"},
    {"@sigma(I = 1, 10, I*2)", "90=4(302=1, 302=10, 260(309=I; 302=2), 309=I)"},
    {"@tab$", "82"},
    {"@tab$(5)", "82=1(302=5)"},
    {"@func LAB", "80(352=LAB)"},
    {"@func PROC.LAB(1, [V])", "80(352=PROC.LAB; 302=1, 322=[V])"},
    {"@func 'P.L' With (2)", "80(306=\"P.L\"; 302=2)"},
    {"@func = X With", "80(312={309=X})"},
    {"@funciu 'F' From A With (1)", "87={309=A}(306=\"F\"; 302=1)"},
    {"@funciu 'F' Using [M:S] With", "87[M:S](306=\"F\")"},
    {"@funciu 'F' With ()", "87(306=\"F\")"},
    // the other entry modes
    {"*A; B Desc; C Asc", "309=A, 332(309=B), 309=C"},
    {"#A(1), [V], = 1+2", "309=A(302=1), 322=[V], 312={258(302=1; 302=2)}"},
    {">{'abc'}", "353=\"abc\""},
    {">$LAB", "354=LAB"},
    {">End", "355=13"},
    {">Return", "355=14"},
    {"tmrses = 3\n\n  stat1(2) = 'x'", "1(31, 0, 302=3), 1(26, 302=2, 306=\"x\"), 1(0, 0, 0)"},
    {"tmrses = 1 : : stat1 = 2", "1(31, 0, 302=1), 1(26, 0, 302=2), 1(0, 0, 0)"},
    {"", "1(0, 0, 0)"},
    // comments and separators
    {"@1 # a comment", "302=1"},
    {"@ \t1", "error 5"},  // a tab is a token of its own
};

TEST_F(ParserTest, TextsIntoTrees) {
  for (const TreeCase& c : kTrees) EXPECT_EQ(parse(c.text), c.tree) << c.text;
}

// Key descriptions: one node per part, read rather than evaluated.
TEST_F(ParserTest, KeyParts) {
  int root = cmp_str(&u_, "<NAME+CODE(2)-DAT(1,5)+X(3)(-,4)");
  ASSERT_GT(root, 0);
  std::vector<std::string> parts;
  for (int n = root; n != 0; n = gtep(&u_, n)->next) {
    const ExprNode* e = gtep(&u_, n);
    auto num = [&](int idx) { return idx ? std::to_string(gtint(&u_, idx)) : std::string("-"); };
    parts.push_back(ide_at(&u_, e->code) + static_cast<char>(e->vtype) + "(" + num(e->oper) +
                    "," + num(e->first) + "," + num(e->second) + ")");
  }
  EXPECT_EQ(parts, (std::vector<std::string>{"NAME+(-,-,-)", "CODE+(2,-,-)", "DAT-(-,1,5)",
                                              "X+(3,-,4)"}));
}

// Class-reference lists: one node per reference, its code the reference's
// number; the predefined kind letters keep their numbers.
TEST_F(ParserTest, ClassLists) {
  int root = cmp_str(&u_, "%[V], [S], [l], [M:SCR], [X]");
  ASSERT_GT(root, 0);
  std::vector<std::string> refs;
  std::vector<int> numbers;
  for (int n = root; n != 0; n = gtep(&u_, n)->next) {
    numbers.push_back(gtep(&u_, n)->code);
    refs.push_back(cla_text(&u_, gtep(&u_, n)->code));
  }
  EXPECT_EQ(numbers, (std::vector<int>{1, 7, 8, 9, 10}));
  EXPECT_EQ(refs, (std::vector<std::string>{"[V]", "[S]", "[L]", "[M:SCR]", "[X]"}));
  EXPECT_EQ(parse("%"), "none");
}

// Constants and references are stored once per context.
TEST_F(ParserTest, PoolsHoldEachConstantOnce) {
  ASSERT_GT(cmp_str(&u_, "@A + A*2 + 'x' + 'x' + 2 + 1.5 + 1.50 + [V]A"), 0);
  EXPECT_EQ(u_.ints.count, 1);
  EXPECT_EQ(u_.dcb.count, 1);
  EXPECT_EQ(u_.stu.count, 2);            // "x" and its terminator
  EXPECT_EQ(u_.ide.count, 16 + 2);       // "A" after the predefined bytes
  EXPECT_EQ(u_.cid.count, 2);            // A and [V]A
  EXPECT_EQ(u_.est.count, u_.exp.count);  // one position per node
}

struct ErrorCase {
  const char* text;
  int error;    // cmp_str's result, negated
  int chapter;  // the message recorded
  int number;
  int line;     // its position
  int col;
};

// Failures: the message recorded last and the fault's position.
const ErrorCase kErrors[] = {
    {"@1 +", 5, 21, 18, 1, 5},
    {"@)", 5, 21, 18, 1, 2},
    {"@", 5, 21, 18, 2, 1},  // the end, after the skipped line end
    {"@(1", 5, 21, 42, 1, 4},
    {"@abs(1", 5, 21, 42, 1, 7},
    {"@A(1, 2", 5, 21, 42, 1, 8},
    {"@abs 1", 5, 13, 2, 1, 6},
    {"@type A", 5, 13, 2, 1, 7},
    {"@ABS(1,2)", 5, 21, 31, 1, 2},
    {"@mid$('a')", 5, 21, 31, 1, 2},
    {"@entete()", 5, 21, 31, 1, 2},
    {"@1 - -2", 5, 21, 30, 1, 4},
    {"@- -2", 5, 21, 30, 1, 2},
    {"@1 + +2", 5, 21, 30, 1, 4},
    {"@1 - -2*3", 5, 21, 30, 1, 4},
    {"tmrses 3", 5, 21, 48, 1, 8},
    {"stat1(1) 3", 5, 21, 48, 1, 10},
    {"@func 3", 5, 21, 50, 1, 7},
    {">foo", 5, 21, 50, 1, 2},
    {"@[1", 5, 21, 49, 1, 4},
    {"@[V:]A", 5, 21, 49, 1, 5},
    {"@'it''s'", 5, 0, 0, 1, 6},  // two strings in a row
    {"@1 2", 5, 0, 0, 1, 4},
    {"@x$", 5, 0, 0, 1, 3},
    {"@\x01", 5, 21, 18, 1, 2},  // no token of the grammar: not an operand
    {"@\xe9", 5, 21, 18, 1, 2},
    {"A = 1", 5, 0, 0, 1, 1},
    {"@[24/12/31]", 5, 13, 56, 1, 2},
    {"@[2024/2/30]", 5, 13, 56, 1, 2},
    {"@1e999", 5, 13, 51, 1, 2},
    {"@'\xff'", 5, 13, 50, 1, 3},  // at the faulty byte
    {"@'ab\xc0\x80'", 5, 13, 50, 1, 5},  // a zero written long
};

TEST_F(ParserTest, SyntaxErrorsWithMessagesAndPositions) {
  for (const ErrorCase& c : kErrors) {
    EXPECT_EQ(parse(c.text), "error " + std::to_string(c.error)) << c.text;
    int chapter = -1;
    int number = -1;
    cmp_errmsg(&chapter, &number);
    EXPECT_EQ(chapter, c.chapter) << c.text;
    EXPECT_EQ(number, c.number) << c.text;
    int line = 0;
    int col = 0;
    EXPECT_EQ(cmp_errpos(&line, &col), 1) << c.text;
    EXPECT_EQ(line, c.line) << c.text;
    EXPECT_EQ(col, c.col) << c.text;
    EXPECT_EQ(err_last(), E_SYNTAX) << c.text;
    if (c.chapter != 13) {
      EXPECT_STREQ(err_name(), "") << c.text;
    }
    raz_err();
  }
}

TEST_F(ParserTest, GeneratorTextsAreKept) {
  EXPECT_EQ(parse("@1 2"), "error 5");
  EXPECT_STREQ(cmp_errtxt(), "syntax error");
  EXPECT_EQ(parse("@" + std::string(200, '(') + "1" + std::string(200, ')')), "error 5");
  EXPECT_STREQ(cmp_errtxt(), "yacc stack overflow");
  EXPECT_EQ(parse("@" + std::string(100, '(') + "1" + std::string(100, ')')), "302=1");
  EXPECT_STREQ(cmp_errtxt(), "");
}

// A failing builder or a refused token aborts: the context's zone is freed
// and its pools emptied; the context is usable again after ini_cmp.
TEST_F(ParserTest, AbortFreesTheContext) {
  ZoneHandle z = u_.zone;
  EXPECT_EQ(cmp_str(&u_, "@[24/12/31]"), -E_SYNTAX);
  EXPECT_EQ(u_.zone, 0);
  EXPECT_EQ(u_.exp.count, 0);
  EXPECT_EQ(tmg_index(z), 0);
  EXPECT_EQ(ini_cmp(&u_, 0), 0);
  EXPECT_GT(cmp_str(&u_, "@1"), 0);
  // A syntax error found by the grammar keeps what was built.
  EXPECT_EQ(cmp_str(&u_, "@1 + )"), -E_SYNTAX);
  EXPECT_NE(u_.zone, 0);
  EXPECT_GT(u_.exp.count, 0);
}

// A token of 255 bytes or more is a syntax error, never the end of the
// process; one of 254 is a token.
TEST_F(ParserTest, OverlongTokensAreSyntaxErrors) {
  const std::string word(254, 'A');
  EXPECT_EQ(parse("@" + word), "309=" + word);
  const std::string content(252, 'x');
  EXPECT_EQ(parse("@'" + content + "'"), "306=\"" + content + "\"");
  const std::string too_long[] = {
      "@" + word + "B",                                 // a word
      "@'" + content + "x'",                            // a quoted text
      "@" + std::string(255, '1'),                      // digits
      "@1 #" + std::string(254, 'c'),                   // a comment
      "@'" + std::string(400, 'x') + "'",               // beyond the look-ahead
      "@'" + std::string(400, 'x'),                     // and unterminated
  };
  for (const std::string& text : too_long) {
    EXPECT_EQ(parse(text), "error 5") << text.size();
    EXPECT_STREQ(cmp_errtxt(), "LEX Error: input string too long to fit in yywtext[].");
    int line = 0;
    int col = 0;
    EXPECT_EQ(cmp_errpos(&line, &col), 1);
    EXPECT_EQ(line, 1);
    raz_err();
  }
}

// A pool that cannot grow aborts without a fault position: error 31.
TEST_F(ParserTest, FullPoolIsErrorNoMemory) {
  std::string text = "@0";
  for (int i = 0; i < 300; ++i) {
    std::string name(240, 'N');
    name += std::to_string(1000 + i);
    text += "+" + name;
  }
  EXPECT_EQ(cmp_str(&u_, text.c_str()), -E_NOMEM);
  EXPECT_EQ(cmp_errpos(nullptr, nullptr), 0);
  int chapter = 0;
  int number = 0;
  cmp_errmsg(&chapter, &number);
  EXPECT_EQ(chapter, 13);
  EXPECT_EQ(number, 31);
  EXPECT_EQ(u_.zone, 0);
}

// Every node made by the parser has its position: the token that starts
// an operand, the operator of an operation; lines count from 1.
TEST_F(ParserTest, NodePositions) {
  int root = cmp_str(&u_, "@a + bb * 3");
  ASSERT_GT(root, 0);
  auto pos = [&](int n) {
    const SrcPos* p = static_cast<const SrcPos*>(gc_item(&u_.est, n));
    return std::to_string(p->line) + ":" + std::to_string(p->col);
  };
  const ExprNode* add = gtep(&u_, root);
  const ExprNode* mul = gtep(&u_, add->second);
  EXPECT_EQ(pos(root), "1:4");
  EXPECT_EQ(pos(add->first), "1:2");
  EXPECT_EQ(pos(add->second), "1:9");
  EXPECT_EQ(pos(mul->first), "1:6");
  EXPECT_EQ(pos(mul->second), "1:11");

  root = cmp_str(&u_, "stat1 = 1\n\n tmrses = 2");
  ASSERT_GT(root, 0);
  EXPECT_EQ(pos(root), "1:1");
  EXPECT_EQ(pos(gtep(&u_, root)->next), "3:2");
}

// raz_cmp keeps the predefined entries only.
TEST_F(ParserTest, ResetKeepsThePredefinedEntries) {
  ASSERT_GT(cmp_str(&u_, "@[X]A + 1 + 'a' + 1.5"), 0);
  EXPECT_EQ(raz_cmp(&u_), 0);
  EXPECT_EQ(u_.exp.count, 0);
  EXPECT_EQ(u_.est.count, 0);
  EXPECT_EQ(u_.ints.count, 0);
  EXPECT_EQ(u_.dcb.count, 0);
  EXPECT_EQ(u_.stu.count, 0);
  EXPECT_EQ(u_.cid.count, 0);
  EXPECT_EQ(u_.ide.count, kCmpIdeBytes);
  EXPECT_EQ(u_.cla.count, kCmpClaCount);
  EXPECT_EQ(memcmp(gc_item(&u_.ide, 1), "V\0S\0C\0\0\0M\0F\0G\0L", 16), 0);
  EXPECT_EQ(parse("@[g]A"), "309=[G]A");
  EXPECT_EQ(gtcid(&u_, 1)->cla, 4);  // the fourth predefined reference
}

// The references the parser records decode in the variable layer: the
// kind letters by their predefined offsets, class names as classes.
TEST_F(ParserTest, ReferencesDecodeInTheVariableLayer) {
  struct Case {
    const char* text;
    int kind;
    const char* cname;
    const char* vname;
  } cases[] = {
      {"@A", 0, "", "A"},
      {"@[v]A", kKindV, "", "A"},
      {"@[M:scr]F", kKindM, "SCR", "F"},
      {"@[C:AREA]N", kKindC, "AREA", "N"},
      {"@[F:T]N", kKindF, "T", "N"},
      {"@[G:T]N", kKindG, "T", "N"},
      {"@[L]X", kKindL, "", "X"},
      {"@[ORDERS]TOTAL", 0, "ORDERS", "TOTAL"},
      {"@[S]stat1", kKindS, "", "stat1"},
      {"@tmrses", 0, "", "tmrses"},
  };
  for (const Case& c : cases) {
    int root = cmp_str(&u_, c.text);
    ASSERT_GT(root, 0) << c.text;
    const ExprNode* e = gtep(&u_, root);
    int clarg = e->code == ND_SYSVAR ? e->vtype + 1 : 0;
    int kind = -1;
    const char* cname = nullptr;
    const char* vname = nullptr;
    EXPECT_EQ(inf_vref(&u_, clarg, e->oper, &kind, &cname, &vname, nullptr), c.kind) << c.text;
    EXPECT_EQ(kind, c.kind) << c.text;
    EXPECT_STREQ(cname, c.cname) << c.text;
    EXPECT_STREQ(vname, c.vname) << c.text;
  }
}

// The messages come from the session's message file.
class ParserMessageTest : public MessageFileTest {};

TEST_F(ParserMessageTest, TextsFromTheMessageFile) {
  tree_.copy_fra();
  ASSERT_EQ(ini_mess("FRA"), 0);
  CodeUnit u;
  ASSERT_EQ(ini_cmp(&u, 0), 0);
  EXPECT_EQ(cmp_str(&u, "@(1"), -E_SYNTAX);
  EXPECT_STREQ(cmp_errtxt(), "Parenth\xc3\xa8se fermante attendue");
  EXPECT_EQ(cmp_str(&u, "@abs 1"), -E_SYNTAX);
  EXPECT_STREQ(cmp_errtxt(), "Parenth\xc3\xa8se ouvrante attendue");
}

}  // namespace
}  // namespace tmr
