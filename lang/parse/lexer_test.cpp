// lexer_test.cpp - the lexer's tokens, its separators and its inputs.
#include "lang/parse/lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/units/units.h"
#include "core/mem/mem.h"
#include "core/files/seq_file_testkit.h"
#include "lang/parse/expr_parser.h"
#include "lang/parse/expr_parser_testkit.h"
#include "lang/parse/lexer_input.h"
#include "lang/parse/token.h"

namespace tmr {
namespace {

// Every token of the lexer's input as "name:value@line:col", blank-joined;
// the columns of line `first` are given less `shift`.
std::string tokens(CodeUnit* u, int shift = 0, int first = 1) {
  std::string s;
  for (int i = 0; i < 100; ++i) {
    LexValue v;
    int t = lex_next(u, &v);
    std::string one;
    switch (t) {
      case 0: one = "END"; break;
      case TK_EOL: one = "EOL"; break;
      case TK_RANGE: one = "RANGE"; break;
      case TK_IDENT: one = "ID:" + ide_at(u, v.value); break;
      case TK_INTEGER: one = "INT:" + std::to_string(gtint(u, v.value)); break;
      case TK_DECIMAL: one = "DEC:" + std::to_string(v.value); break;
      case TK_STRING: one = "STR:" + stu_at(u, v.value); break;
      default:
        if (t < 0) one = "ERR" + std::to_string(t);
        else if (t < 256) one = std::string(1, static_cast<char>(t));
        else one = "T" + std::to_string(t) + ":" + std::to_string(v.value);
    }
    if (!s.empty()) s += " ";
    s += one + "@" + std::to_string(v.line) + ":" + std::to_string(v.col - (v.line == first ? shift : 0));
    if (t <= 0) break;
  }
  return s;
}

class LexerTest : public ParserTest {
 protected:
  std::string lex(const char* text) {
    lex_text(text, 0);
    std::string s = tokens(&u_);
    lex_text("", 0);
    return s;
  }
};

TEST_F(LexerTest, TokensValuesAndPositions) {
  struct Case {
    const char* text;
    const char* tokens;
  } cases[] = {
      {"a1_b 12", "ID:A1_B@1:1 INT:12@1:6 EOL@1:8 END@2:1"},
      {"Abs time$ TIME left$(", "T424:30@1:1 T420:6@1:5 T420:2@1:11 T424:55@1:16 (@1:21 EOL@1:22 END@2:1"},
      {"x$", "ID:X@1:1 $@1:2 EOL@1:3 END@2:1"},
      {"a and b or not c xor d", "ID:A@1:1 &@1:3 ID:B@1:7 |@1:9 !@1:12 ID:C@1:16 ?@1:18 ID:D@1:22 EOL@1:23 END@2:1"},
      {"stat1 If Desc", "T419:26@1:1 T263:7@1:7 T416:123@1:10 EOL@1:14 END@2:1"},
      {"12..5", "INT:12@1:1 RANGE@1:3 INT:5@1:5 EOL@1:6 END@2:1"},
      {"1.5 .5 1. 1e5 1.5E+3", "DEC:1@1:1 DEC:2@1:5 DEC:3@1:8 DEC:4@1:11 DEC:5@1:15 EOL@1:21 END@2:1"},
      {"1e+x", "INT:1@1:1 ID:E@1:2 +@1:3 ID:X@1:4 EOL@1:5 END@2:1"},
      {"'ab' \"c'd\"", "STR:ab@1:1 STR:c'd@1:6 EOL@1:11 END@2:1"},
      {"'ab\n'", "'@1:1 ID:AB@1:2 EOL@1:4 '@2:1 EOL@2:2 END@3:1"},
      {"\n\n: :a::\n#x\nb", "ID:A@3:4 :@3:5 ID:B@5:1 EOL@5:2 END@6:1"},
      {"a # note\n\nb", "ID:A@1:1 EOL@1:3 ID:B@3:1 EOL@3:2 END@4:1"},
      {"a\tb\r", "ID:A@1:1 \t@1:2 ID:B@1:3 \r@1:4 EOL@1:5 END@2:1"},
      {"..", "RANGE@1:1 EOL@1:3 END@2:1"},
  };
  for (const Case& c : cases) EXPECT_EQ(lex(c.text), c.tokens) << c.text;
}

// Integers from 2147483647 up are decimals.
TEST_F(LexerTest, IntegerLimit) {
  EXPECT_EQ(lex("2147483646"), "INT:2147483646@1:1 EOL@1:11 END@2:1");
  EXPECT_EQ(lex("2147483647"), "DEC:1@1:1 EOL@1:11 END@2:1");
}

// The text is read from `start`, the columns counting from the text's start.
TEST_F(LexerTest, StartOffset) {
  lex_text("@ab", 1);
  EXPECT_EQ(tokens(&u_), "ID:AB@1:2 EOL@1:4 END@2:1");
}

// The refused tokens are consumed: the lexer goes on after them.
TEST_F(LexerTest, RefusedTokenIsConsumed) {
  std::string text(300, 'a');
  text.append(" b");
  EXPECT_EQ(lex(text.c_str()), "ERR-5@1:1");
  int chapter = -1;
  int number = -1;
  EXPECT_STREQ(lex_fault(&chapter, &number), "LEX Error: input string too long to fit in yywtext[].");
  EXPECT_EQ(chapter, 0);
  EXPECT_EQ(number, 0);
  lex_text(text.c_str(), 0);
  LexValue v;
  EXPECT_EQ(lex_next(&u_, &v), -E_SYNTAX);
  EXPECT_EQ(lex_next(&u_, &v), TK_IDENT);
  EXPECT_EQ(v.col, 302);
  lex_text("", 0);
}

// The lines of the cases below, each lexed alone and then after blanks
// that put each of its bytes in turn at the end of the input's first
// buffer load: the tokens must not change (the columns of line 1 shifted
// by the blanks). A token cut by a refill, a carriage return held at the
// end of a read or a look ahead past the bytes held would show here.
const std::vector<std::string>& refill_lines() {
  static const std::vector<std::string> lines = {
      "abc_def 12 time$ x",
      "1.5E+30 12..5 .5 1e+x",
      "'h\xC3\xA9llo' \"it's\" 'open",
      "a # note\nb",
      "a\r\nb\r\r\nc\rd",
      std::string(254, 'w') + " " + std::string(254, '7'),
      std::string(300, 'w') + " b",
      "'" + std::string(253, 's') + "' x",
      "'" + std::string(254, 's') + "' x",
      "#" + std::string(300, 'c') + "\nb",
  };
  return lines;
}

TEST_F(LexerTest, TokensAcrossTheBufferEnd) {
  for (const std::string& line : refill_lines()) {
    std::string alone = lex(line.c_str());
    int n = static_cast<int>(line.size());
    for (int k = kLexBuffer - n - 2; k <= kLexBuffer + 1; ++k) {
      std::string text = std::string(static_cast<size_t>(k), ' ') + line;
      lex_text(text.c_str(), 0);
      std::string moved = tokens(&u_, k);
      lex_text("", 0);
      ASSERT_EQ(moved, alone) << line << " after " << k << " blanks";
    }
  }
}

// Source files: read after their header, lines numbered on from it.
class SourceTest : public SeqFileTest {
 protected:
  void SetUp() override {
    SeqFileTest::SetUp();
    ASSERT_EQ(ini_cmp(&u_, 0), 0);
  }
  void TearDown() override {
    cls_src();
    SeqFileTest::TearDown();
  }
  CodeUnit u_;
};

TEST_F(SourceTest, AssignmentsFromASourceFile) {
  write("APP/START", "#<TmrTL> @(#) 1.0.0.0 Start\nstat1 = 1\n# a comment\ntmrses(2) = 'a'\n");
  ASSERT_EQ(opn_src(tmg_dzone(), ref_of("START"), 'T'), 0);
  ASSERT_EQ(cmp_run(&u_, nullptr), 0);
  cls_src();
  EXPECT_EQ(dump_lines(&u_, u_.entry), "1(26, 0, 302=1), 1(31, 302=2, 306=\"a\"), 1(0, 0, 0)");
  const SrcPos* p = static_cast<const SrcPos*>(gc_item(&u_.est, u_.entry));
  EXPECT_EQ(p->line, 2);
  p = static_cast<const SrcPos*>(gc_item(&u_.est, gtep(&u_, u_.entry)->next));
  EXPECT_EQ(p->line, 4);
}

TEST_F(SourceTest, TypeLetterAndHeaderlessFiles) {
  write("APP/SCREEN", "#<TmrVL> @(#) 1.0.0.0 Screen\nstat1 = 1\n");
  EXPECT_EQ(opn_src(tmg_dzone(), ref_of("SCREEN"), 'T'), -E_FORMAT);
  EXPECT_NE(std::string(err_name()).find("SCREEN"), std::string::npos);
  raz_err();
  // A file without a header is of type "?": any letter takes it.
  write("APP/PLAIN", "stat1 = 7\n");
  ASSERT_EQ(opn_src(tmg_dzone(), ref_of("PLAIN"), 'T'), 0);
  ASSERT_EQ(cmp_run(&u_, nullptr), 0);
  EXPECT_EQ(dump_lines(&u_, u_.entry), "1(26, 0, 302=7), 1(0, 0, 0)");
  cls_src();
  EXPECT_EQ(fd_count(), fds_);
}

// The same from a file: its carriage returns before line feeds dropped.
TEST_F(SourceTest, TokensAcrossTheBufferEnd) {
  const std::string header = "#<TmrTL> @(#) 1.0.0.0 T\n";
  for (const std::string& line : refill_lines()) {
    write("APP/LINE", header + line);
    ASSERT_EQ(opn_src(tmg_dzone(), ref_of("LINE"), 'T'), 0);
    std::string alone = tokens(&u_);
    cls_src();
    // Each byte of a short line at the end of the first read; of a long
    // one, its first and last bytes and its middle.
    int n = static_cast<int>(line.size());
    for (int j = -1; j <= n + 1; ++j) {
      if (n > 32 && j > 2 && j < n - 3 && j != n / 2) continue;
      int k = kLexBuffer - j;
      write("APP/LINE", header + std::string(static_cast<size_t>(k), ' ') + line);
      ASSERT_EQ(opn_src(tmg_dzone(), ref_of("LINE"), 'T'), 0);
      std::string moved = tokens(&u_, k, 2);
      cls_src();
      ASSERT_EQ(moved, alone) << line << " after " << k << " blanks";
    }
  }
}

// A NUL byte of a file is no end of input: the parse fails on it.
TEST_F(SourceTest, NulByteFailsTheParse) {
  write("APP/NUL", std::string("stat1 = 1\n\0stat1 = 2\n", 21));
  ASSERT_EQ(opn_src(tmg_dzone(), ref_of("NUL"), 'T'), 0);
  EXPECT_EQ(cmp_run(&u_, nullptr), -E_SYNTAX);
  int line = 0;
  int col = 0;
  EXPECT_EQ(cmp_errpos(&line, &col), 1);
  EXPECT_EQ(line, 2);
  EXPECT_EQ(col, 1);
}

}  // namespace
}  // namespace tmr
