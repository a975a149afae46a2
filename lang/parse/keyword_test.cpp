// keyword_test.cpp - the keyword table, its lookups and the tokenised texts.
#include "lang/parse/keyword.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "core/mem/mem.h"

namespace tmr {
namespace {

// Upper-cases only ASCII a to z by subtracting 32, the same rule make_store, kw_find and
// kw_read_word apply. Its result can then be compared byte for byte with a row's upper() text.
// Every other byte passes through unchanged.
std::string upper(const std::string& word) {
  std::string u;
  for (char c : word) u += (c >= 'a' && c <= 'z') ? char(c - 32) : c;
  return u;
}

// ---- The table ---------------------------------------------------------------

TEST(KeywordTable, RowsPerKindAndEndRow) {
  // Counts the rows of each kind. The three expected counts, 142 + 84 + 212, add up to the 438
  // rows that the uniqueness test below relies on.
  std::map<int, int> rows;
  for (int i = 0; i < kKwRows; ++i) {
    ASSERT_NE(kw_table[i].name(), nullptr) << i;
    ++rows[kw_table[i].kind];
  }
  EXPECT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[KW_FUNCTION], 142);
  EXPECT_EQ(rows[KW_SYSVAR], 84);
  EXPECT_EQ(rows[KW_STATEMENT], 212);
  // The extra row after the last keyword must give a null name(), which is what well_formed also
  // requires at compile time.
  EXPECT_EQ(kw_table[kKwRows].name(), nullptr);
}

TEST(KeywordTable, SortedByUpperCaseNameWithoutRepeats) {
  // Checks the compile-time sort with std::strcmp, so kw_compare must order every upper-case name
  // as plain byte order does, with no name appearing twice.
  for (int i = 1; i < kKwRows; ++i) {
    EXPECT_LT(std::strcmp(kw_table[i - 1].upper(), kw_table[i].upper()), 0)
        << kw_table[i - 1].upper() << " / " << kw_table[i].upper();
  }
}

TEST(KeywordTable, SpellingsAndZeroBytes) {
  for (int i = 0; i < kKwRows; ++i) {
    const KeywordRow& r = kw_table[i];
    std::string name = r.name();
    // The ASCII upper-cased name must equal the capital copy that make_store wrote right after it
    // in kw_text.
    EXPECT_EQ(upper(name), r.upper()) << name;
    EXPECT_LE(name.size(), size_t(kKwLongest)) << name;
    // Functions and system variables in lower case, statements capitalised.
    bool capital = name[0] >= 'A' && name[0] <= 'Z';
    // Only statements start with a capital. The loop below starts at index 1, so no later letter
    // of any name may be a capital.
    EXPECT_EQ(capital, r.kind == KW_STATEMENT) << name;
    for (size_t k = 1; k < name.size(); ++k) {
      EXPECT_FALSE(name[k] >= 'A' && name[k] <= 'Z') << name;
    }
    // make_table always writes {0, 0} into these two bytes of every row.
    EXPECT_EQ(r.zero[0], 0);
    EXPECT_EQ(r.zero[1], 0);
  }
}

TEST(KeywordTable, NumbersWithinRangesAndUnique) {
  // These maxima match the highest numbers asserted in keyword_table.cpp: 146 for functions
  // (FN_PROGLDD), 123 for system variables (SV_TMRDBC) and 214 for statements (ST_CHECKIN).
  const std::map<int, int> max = {
      {KW_FUNCTION, 146}, {KW_SYSVAR, 123}, {KW_STATEMENT, 214}};
  std::map<std::pair<int, int>, std::set<std::string>> seen;
  for (int i = 0; i < kKwRows; ++i) {
    const KeywordRow& r = kw_table[i];
    EXPECT_GE(r.number, 1) << r.name();
    EXPECT_LE(r.number, max.at(r.kind)) << r.name();
    seen[{r.kind, r.number}].insert(r.name());
  }
  for (const auto& [key, names] : seen) {
    // Statement 176 is the only key allowed two names, and both must be present.
    if (key == std::pair<int, int>{KW_STATEMENT, 176}) {
      EXPECT_EQ(names, (std::set<std::string>{"Nohint", "Stability"}));
    } else {
      EXPECT_EQ(names.size(), 1u) << key.first << "/" << key.second;
    }
  }
  // The numbers without keyword.
  for (auto [kind, number] : std::set<std::pair<int, int>>{
           {1, 113}, {1, 135}, {1, 141}, {1, 142}, {3, 68}, {3, 191}, {3, 213}}) {
    // These numbers are gaps, so kw_name returns the empty text for them, as the KeywordName cases
    // for 1/113 and 3/68 show.
    EXPECT_EQ(seen.count({kind, number}), 0u) << kind << "/" << number;
  }
  // There are 438 rows but only 437 distinct keys, because Nohint and Stability share statement
  // 176.
  EXPECT_EQ(seen.size(), 437u);  // 438 rows, one number shared
}

// The function tokens as the parser expects them; every function not named
// here takes the argument-list token.
TEST(KeywordTable, FunctionTokens) {
  std::map<std::string, int> special;
  for (const char* n : {"pi", "time", "errp", "errn", "errl", "time$", "date$", "dir$",
                        "tmrpid", "tmrtyp", "cop$", "tmrtrans", "nbruser", "freemem",
                        "inpmode", "maskcou", "tmrpam", "trtcou", "errm", "tmrtcp"}) {
    special[n] = 420;
  }
  for (const char* n : {"nbrecord", "uniqid", "rowcount", "xcrypt", "masknbf", "masklev",
                        "masknam", "maskabr", "maskcla", "masksiz", "filelev", "filecla",
                        "filetyp", "clanam", "clalev"}) {
    special[n] = 421;
  }
  for (const char* n : {"maskrk", "clanbs", "clasiz", "clavar"}) special[n] = 423;
  for (const char* n : {"dim", "varmode", "varinit"}) special[n] = 287;
  special["type"] = 422;
  special["func"] = 308;
  special["funciu"] = 303;
  special["sigma"] = 365;
  special["tab$"] = 374;
  special["and"] = '&';
  special["or"] = '|';
  special["xor"] = '?';
  special["not"] = '!';
  // The groups hold 20 + 15 + 4 + 3 names, plus 5 single entries and 4 operators, for 51 in all.
  // The size check catches a name that was written twice, which the map would silently merge.
  ASSERT_EQ(special.size(), 51u);

  int calls = 0;
  for (int i = 0; i < kKwRows; ++i) {
    const KeywordRow& r = kw_table[i];
    if (r.kind == KW_SYSVAR) {
      // Every system variable carries the same token, 419.
      EXPECT_EQ(r.token, 419) << r.name();
    }
    if (r.kind != KW_FUNCTION) continue;
    auto it = special.find(r.name());
    EXPECT_EQ(r.token, it == special.end() ? 424 : it->second) << r.name();
    calls += it == special.end();
  }
  // 142 functions minus the 51 special names gives 91. This holds only if every special name
  // really is a function row, because a misspelt entry would add one to the count.
  EXPECT_EQ(calls, 91);
}

TEST(KeywordTable, StatementTokens) {
  // Statement tokens must lie in 257 to 418 and avoid the tokens that belong to literals,
  // identifiers and the function forms listed here.
  const std::set<int> not_statement = {TK_RANGE, TK_IDENT,  TK_INTEGER, TK_DECIMAL,
                                       TK_STRING, TK_FN_VAR, TK_FUNCIU, TK_SIGMA, TK_TAB};
  const std::map<std::string, int> fixed = {
      {"Asc", 416},  {"Desc", 416}, {"From", 307},   {"Using", 382},
      {"With", 389}, {"End", 395},  {"Return", 395}, {"Funprog", 308}};
  std::map<int, std::set<int>> numbers_of_token;
  for (int i = 0; i < kKwRows; ++i) {
    const KeywordRow& r = kw_table[i];
    if (r.kind != KW_STATEMENT) continue;
    EXPECT_GE(r.token, 257) << r.name();
    EXPECT_LE(r.token, 418) << r.name();
    EXPECT_EQ(not_statement.count(r.token), 0u) << r.name();
    auto it = fixed.find(r.name());
    if (it != fixed.end()) {
      EXPECT_EQ(r.token, it->second) << r.name();
    }
    // Among the statements, only Funprog may carry TK_FUNC.
    if (r.token == TK_FUNC) {
      EXPECT_STREQ(r.name(), "Funprog");
    }
    // Collects the statement numbers that share each token. The check below then requires each
    // listed word's token to belong to exactly one number, so the grammar can tell these words
    // apart by token alone.
    numbers_of_token[r.token].insert(r.number);
  }
  // Statements the grammar tells apart by their token.
  for (const char* a : {"If", "Then", "Else", "Elsif", "Endif", "Next", "Until", "Wend",
                        "When", "Case", "While", "Repeat", "For", "To", "Step"}) {
    int n = 0, token = 0;
    // kw_srch expects an upper-case word, so each name is upper-cased first.
    ASSERT_EQ(kw_srch(upper(a).c_str(), &n, &token), 1) << a;
    EXPECT_EQ(numbers_of_token[token].size(), 1u) << a;
  }
}

// ---- Lookups -----------------------------------------------------------------

TEST(KeywordSearch, EveryRowIsFoundByItsUpperCaseName) {
  for (int i = 0; i < kKwRows; ++i) {
    int number = -1, token = -1;
    // This goes through the hash slots. A lookup walks from the hash's slot to the next free slot,
    // so a row that cannot be reached this way fails here.
    ASSERT_EQ(kw_srch(kw_table[i].upper(), &number, &token), 1) << kw_table[i].upper();
    EXPECT_EQ(number, kw_table[i].number) << kw_table[i].upper();
    EXPECT_EQ(token, kw_table[i].token) << kw_table[i].upper();
  }
}

TEST(KeywordSearch, Cases) {
  // The first and last rows in sorted order are tested alongside near misses built from their
  // names.
  std::string first = kw_table[0].upper();
  std::string last = kw_table[kKwLast].upper();
  struct Case {
    std::string word;
    int found, number, token;
  };
  const Case cases[] = {
      {"STAT1", 1, 26, 419},
      {"ABS", 1, 30, 424},
      {"AND", 1, 60, '&'},
      {"NOT", 1, 63, '!'},
      {"IF", 1, 7, TK_IF},
      {"TIME$", 1, 6, 420},
      {"TIME", 1, 2, 420},
      {"NOHINT", 1, 176, TK_NOHINT},
      {"STABILITY", 1, 176, TK_NOHINT},
      {"LOCFSQPORT", 1, 43, 419},
      {first, 1, kw_table[0].number, kw_table[0].token},
      {last, 1, kw_table[kKwLast].number, kw_table[kKwLast].token},
      {"stat1", 0, 0, 0},             // the word must come upper-cased
      {"", 0, 0, 0},                  // below the first row
      {"A", 0, 0, 0},
      {first + "A", 0, 0, 0},         // just after the first row
      {last + "A", 0, 0, 0},          // above the last row
      {last.substr(0, last.size() - 1), 0, 0, 0},  // just below the last row
      {"MIDX", 0, 0, 0},
      {"MI", 0, 0, 0},
      {"STAT", 0, 0, 0},
      {"ABS$", 0, 0, 0},
      {"TIME$$", 0, 0, 0},
      {"\xC9T", 0, 0, 0},
  };
  for (const Case& c : cases) {
    // number and token start at 0. The expected zeros on a miss show that kw_srch writes neither
    // output when it returns 0.
    int number = 0, token = 0;
    // Lower-case input misses because kw_row_n compares against the capital copy byte for byte.
    // The empty word misses because kw_row_n rejects n < 1.
    EXPECT_EQ(kw_srch(c.word.c_str(), &number, &token), c.found) << c.word;
    EXPECT_EQ(number, c.number) << c.word;
    EXPECT_EQ(token, c.token) << c.word;
  }
  // A null word returns 0 straight away, and null output pointers are simply skipped on a hit.
  EXPECT_EQ(kw_srch(nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(kw_srch("ABS", nullptr, nullptr), 1);
}

TEST(KeywordFind, Cases) {
  struct Case {
    const char* word;
    int found;
  };
  const Case cases[] = {
      {"STAT1", 1},        {"Stat1", 1},         {"stat1", 1},
      {"stat1+2", 1},      {"stat1 = 0", 1},     {"stat12", 0},
      {"time$", 1},        {"time$(", 1},        {"time", 1},
      {"tim", 0},          {"left$(a,1)", 1},    {"For", 1},
      {"fOr", 1},          {"locfsqport", 1},    {"locfsqportx", 0},
      {"abcdefghijklmnop", 0},                   {" abs", 0},
      {"_abs", 0},         {"abs_", 0},          {"", 0},
      {"\xE9t\xE9", 0},    {"abs\xE9", 0},       {"+", 0},
  };
  // kw_find upper-cases only the leading run of letters, digits, '_' and '$', so "stat1+2" looks
  // up STAT1. A leading space gives an empty word and 0. A run of more than kKwLongest characters
  // returns 0 before any lookup.
  for (const Case& c : cases) EXPECT_EQ(kw_find(c.word), c.found) << c.word;
  EXPECT_EQ(kw_find(nullptr), 0);
}

TEST(KeywordName, Cases) {
  struct Case {
    int kind, number;
    const char* name;
  };
  const Case cases[] = {
      {3, 176, "Stability"}, {1, 113, ""},     {1, 147, ""},      {1, 146, "progldd"},
      {1, 1, "pi"},          {1, 0, ""},       {1, 6, "time$"},   {2, 26, "stat1"},
      {2, 123, "tmrdbc"},    {2, 124, ""},     {2, 14, ""},       {3, 214, "Checkin"},
      {3, 215, ""},          {3, 68, ""},      {3, 1, "For"},     {3, 0, ""},
      {4, 1, ""},            {5, 1, ""},       {0, 1, ""},        {6, 1, ""},
      {-1, 1, ""},           {1, -1, ""},      {3, 100000, ""},
  };
  for (const Case& c : cases) {
    // kw_name never returns null. Out-of-range kinds and numbers return "", and a gap inside a
    // range points at offset 0, the empty text at the start of kw_text.
    const char* name = kw_name(c.kind, c.number);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, c.name) << c.kind << "/" << c.number;
  }
  // Every keyword comes back by its number (the shared number gives the
  // later of its two words).
  for (int i = 0; i < kKwRows; ++i) {
    const KeywordRow& r = kw_table[i];
    // make_names lets the later row in sorted order win. NOHINT sorts before STABILITY, so number
    // 176 names Stability, and Nohint cannot come back by number.
    if (std::strcmp(r.name(), "Nohint") == 0) continue;
    EXPECT_STREQ(kw_name(r.kind, r.number), r.name());
  }
}

// ---- Tokens in texts -----------------------------------------------------------

TEST(KeywordWord, Cases) {
  struct Case {
    std::u16string text;
    int wanted;
    int result;
    std::u16string out;
  };
  const Case cases[] = {
      {u"Stat1 = 2", 0, 5, {2, 26}},
      {u"stat1", 2, 5, {2, 26}},
      {u"STAT1", 3, -5, u"STAT1"},         // a keyword of another kind
      {u"For x", 3, 3, {3, 1}},
      {u"for", 1, -3, u"FOR"},
      {u"time$(1)", 1, 5, {1, 6}},
      {u"abs", 1, 3, {1, 30}},
      {u"stability", 3, 9, {3, 176}},
      {u"xyz+1", 0, -3, u"XYZ"},
      {u"a_b$c d", 0, -5, u"A_B$C"},
      {u"+1", 0, 0, u""},
      {u"", 0, 0, u""},
      {u"ab\u00e9", 0, -2, u"AB"},         // only characters below 128 count
      {u"abs\u0100", 1, 3, {1, 30}},
      {u"locfsqportx", 0, -11, u"LOCFSQPORTX"},
  };
  for (const Case& c : cases) {
    char16_t out[64];
    // Filling the buffer with '@' shows exactly where kw_word stops writing and that it terminates
    // its output.
    std::fill(std::begin(out), std::end(out), u'@');
    // A hit of the wanted kind (0 accepts any kind) writes kind, number and 0, and returns the
    // word's length. A miss writes the upper-cased word and returns the length negated. Text that
    // starts with no word character returns 0.
    EXPECT_EQ(kw_word(c.text.c_str(), out, 64, c.wanted), c.result)
        << std::string(c.text.begin(), c.text.end());
    EXPECT_EQ(std::u16string(out), c.out) << std::string(c.text.begin(), c.text.end());
  }
  // A word longer than the output: cut, terminated, full length returned.
  char16_t small[4] = {u'@', u'@', u'@', u'@'};
  // With cap 4, at most cap - 1 = 3 characters are copied before the terminator, yet the full
  // length 7 is still returned, negated.
  EXPECT_EQ(kw_word(u"abcdefg", small, 4, 0), -7);
  EXPECT_EQ(std::u16string(small), u"ABC");
}

TEST(KeywordToken, ThreeBytes) {
  // kw_tok returns kind, number and a terminating zero as three chars.
  const char* t = kw_tok(2, 26);
  EXPECT_EQ(t[0], 2);
  EXPECT_EQ(t[1], 26);
  EXPECT_EQ(t[2], 0);
  t = kw_tok(3, 214);
  // Number 214 is above 127, so it reads back negative through a signed char unless cast to
  // unsigned char.
  EXPECT_EQ(static_cast<unsigned char>(t[1]), 214);
}

TEST(KeywordExpand8, Cases) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"\x03\x07 x=1", "If x=1"},
      {"\x01\x1e(x)", "abs(x)"},
      {"a\x02\x1a" "b", "astat1b"},
      {"\x03\xd6", "Checkin"},        // a number above 127
      {"\x03\xb0", "Stability"},
      {"\x01\xc8", ""},               // above the kind's maximum
      {"\x04\x05z", "z"},             // kinds 4 and 5 have no words
      {"\x05\x01", ""},
      {"x\x03", "x\x03"},             // a kind character at the end
      {"\x06\x07", "\x06\x07"},
      {"plain text", "plain text"},
      {"", ""},
  };
  for (const Case& c : cases) {
    char out[64];
    // kw_exp8 returns the number of characters written, not counting the terminator.
    EXPECT_EQ(kw_exp8(out, 64, c.in.c_str()), int(c.out.size())) << c.in;
    EXPECT_EQ(std::string(out), c.out) << c.in;
  }
}

TEST(KeywordExpand8, BufferTooSmall) {
  char out[8];
  // Six characters plus the terminator fit exactly in a capacity of 7.
  EXPECT_EQ(kw_exp8(out, 7, "\x03\x07\x03\x08"), 6);  // "IfThen" fits exactly
  EXPECT_STREQ(out, "IfThen");
  raz_err();
  std::memset(out, '@', sizeof out);
  // One unit short, kw_exp8 writes what fits (five characters plus the terminator), returns
  // -E_BOUNDS and records the error with its own name. raz_err clears that record before the next
  // step.
  EXPECT_EQ(kw_exp8(out, 6, "\x03\x07\x03\x08"), -E_BOUNDS);
  EXPECT_STREQ(out, "IfThe");
  EXPECT_EQ(err_last(), E_BOUNDS);
  EXPECT_STREQ(err_name(), "kw_exp8");
  raz_err();
  EXPECT_EQ(kw_exp8(out, 0, ""), -E_BOUNDS);
  // A capacity of 0 leaves the buffer untouched, so out[0] still holds 'I' from the earlier call.
  EXPECT_EQ(out[0], 'I');  // nothing written
  // Null input counts as empty text: only the terminator is written and 0 is returned.
  EXPECT_EQ(kw_exp8(out, 1, nullptr), 0);
  EXPECT_EQ(out[0], 0);
  raz_err();
}

TEST(KeywordExpandUcs2, Cases) {
  struct Case {
    std::u16string in;
    std::u16string out;
  };
  const Case cases[] = {
      {{3, 7, u' ', u'x', u'=', u'1'}, u"If X=1"},
      {u"ABS(x)+Abs(y)+abs(z)", u"abs(X)+abs(Y)+abs(Z)"},
      {u"STAT1=stat1+1", u"stat1=stat1+1"},
      {u"for i=1 to 10", u"For I=1 To 10"},
      {u"nohint STABILITY", u"Nohint Stability"},
      {u"left$(a$,2)", u"left$(A$,2)"},
      {u"x_1 = abc_d", u"X_1 = ABC_D"},
      {u"a\"abs\"abs", u"A\"abs\"abs"},      // quoted parts stay as written
      {u"'if' if", u"'if' If"},
      {u"'it\"s' abs", u"'it\"s' abs"},
      {u"\"abs", u"\"abs"},                 // an unclosed quote runs to the end
      {u"abs # abs 'x", u"abs # abs 'x"},    // a comment runs to the end
      {u"1abs 2e5", u"1abs 2E5"},
      {u"verylongwordabs", u"VERYLONGWORDABS"},
      {u"\u00e9t\u00e9 abs", u"\u00e9T\u00e9 abs"},
      {{u'"', 3, 7, u'"'}, {u'"', 3, 7, u'"'}},  // no token expansion in quotes
      {{3, 214}, u"Checkin"},
      {{1, 300}, u""},                      // above the kind's maximum
      {{4, 9, u'a'}, u"A"},
      {{u'x', 3}, u"X\u0003"},
      {u"", u""},
  };
  for (const Case& c : cases) {
    char16_t out[64];
    // exp_kwu writes keywords in their stored spelling and upper-cases other words, but copies
    // quoted text and comments exactly as written. The result is the number of units written.
    EXPECT_EQ(exp_kwu(out, 64, c.in.c_str()), int(c.out.size()))
        << std::string(c.in.begin(), c.in.end());
    EXPECT_EQ(std::u16string(out), c.out) << std::string(c.in.begin(), c.in.end());
  }
}

TEST(KeywordExpandUcs2, BufferTooSmall) {
  char16_t out[8];
  EXPECT_EQ(exp_kwu(out, 7, u"ABS(X)"), 6);
  EXPECT_EQ(std::u16string(out), u"abs(X)");
  raz_err();
  // The cut output keeps cap - 1 units and is terminated, and the error is recorded under exp_kwu.
  EXPECT_EQ(exp_kwu(out, 6, u"ABS(X)"), -E_BOUNDS);
  EXPECT_EQ(std::u16string(out), u"abs(X");
  EXPECT_STREQ(err_name(), "exp_kwu");
  raz_err();
  // Quoted text and comments are cut at capacity in the same way, leaving cap - 1 units.
  EXPECT_EQ(exp_kwu(out, 3, u"\"abcdef\""), -E_BOUNDS);
  EXPECT_EQ(std::u16string(out), u"\"a");
  EXPECT_EQ(exp_kwu(out, 2, u"#comment"), -E_BOUNDS);
  EXPECT_EQ(std::u16string(out), u"#");
  EXPECT_EQ(exp_kwu(out, 1, nullptr), 0);
  EXPECT_EQ(out[0], 0);
  raz_err();
}

}  // namespace
}  // namespace tmr
