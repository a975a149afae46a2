// builtin_date_str_test.cpp - the clock, date and string built-ins over
// expression texts compiled by the parser and run by the evaluator in test
// mode (today 1 January 1989, time 0), with the French message file; and
// the frame's handling of calls the compiler would not write.
#include <gtest/gtest.h>

#include <string>

#include "core/units/units.h"
#include "core/mem/mem.h"
#include "lang/builtins/builtin_frame.h"
#include "lang/builtins/builtin_frame_testkit.h"
#include "lang/parse/parse.h"

namespace tmr {
namespace {

struct Case {
  const char* text;
  const char* want;
};

// The expected strings name the result's type and value (i:, d:, t:, D: yyyymmdd) or an error
// number, with the built-in's keyword when the built-in raises it. Worked example: gdat$(0, 0,
// 2024) shifts month 0 back one year to December 2023, then day 0 is one before 1 December, giving
// 30 November 2023. In month$(-2147483647-1), k - 1 is computed in 64 bits: -2147483649 modulo 12
// is 3, plus 1 gives month 4, avril.
const Case kDateCases[] = {
    // the clock in test mode
    {"date$", "D:19890101"},
    {"time", "i:0"},
    {"time$", "t:00:00:00"},
    // date arguments: one date or text, or day, month, year
    {"year(15, 3, 24)", "i:2024"},
    {"day(32, 1, 2024)", "i:1"},
    {"month(32, 1, 2024)", "i:2"},
    {"gdat$(0, 0, 2024)", "D:20231130"},
    {"gdat$(1, -11, 2024)", "D:20230101"},
    {"gdat$(1, -12, 2024)", "D:20221201"},
    {"gdat$(1, 25, 2024)", "D:20260101"},
    {"gdat$(0, 0, 0)", "D:0"},
    {"gdat$('20240131')", "D:20240131"},
    {"gdat$('240131')", "D:20240131"},
    {"gdat$([2024/2/29])", "D:20240229"},
    {"gdat$(1, 1)", "E10 gdat$"},
    {"gdat$(32, 12, 9999)", "E56 gdat$"},
    {"gdat$(1, 1, 1599)", "E56"},
    {"gdat$(1, 2147483647, 2024)", "E56 gdat$"},
    {"gdat$(-2147483647, 1, 1600)", "E56 gdat$"},
    {"gdat$('2024')", "E10"},
    {"year(5)", "E10 year"},
    {"year([0/0/0])", "i:0"},
    // day numbers
    {"nday([1600/1/1])", "i:0"},
    {"nday('16000102')", "i:1"},
    {"nday([0/0/0])", "i:-1"},
    {"nday(5)", "E10 nday"},
    {"nday$(0)", "D:16000101"},
    {"nday$(3068036)", "D:99991231"},
    {"nday$(3068037)", "E56 nday$"},
    {"nday$(-1)", "E56 nday$"},
    // weekdays and weeks
    {"dayn([2024/1/1])", "i:1"},
    {"dayn(7, 1, 2024)", "i:7"},
    {"week([2024/1/1])", "i:1"},
    {"week([2021/1/1])", "i:0"},
    {"eomonth([2024/2/10])", "D:20240229"},
    {"eomonth(1, 12, 2023)", "D:20231231"},
    {"addmonth([2024/1/31], 1)", "D:20240229"},
    {"addmonth(31, 1, 2024, 1)", "D:20240229"},
    {"addmonth('20240331', -1)", "D:20240229"},
    {"addmonth(5, 1)", "E10 addmonth"},
    {"addmonth([0/0/0], 1)", "E56"},
    {"aweek(1, 2020)", "D:20191230"},
    {"aweek(1, 24)", "D:20240101"},
    // names from the message file
    {"day$([2024/1/1])", "t:lundi"},
    {"day$('20240107')", "t:dimanche"},
    {"day$(0)", "t:dimanche"},
    {"day$(-1)", "t:samedi"},
    {"day$(8)", "t:lundi"},
    {"month$(13)", "t:janvier"},
    {"month$(0)", "t:décembre"},
    {"month$(-2147483647-1)", "t:avril"},
    {"month$([2024/8/15])", "t:août"},
    {"month$(15, 8, 2024)", "t:août"},
};

// Streaming c.text tags each failing expectation with the expression that produced it.
TEST_F(BuiltinTest, DateCases) {
  for (const Case& c : kDateCases) EXPECT_EQ(value(c.text), c.want) << c.text;
}

// Outside test mode the clock is the machine's.
TEST_F(BuiltinTest, ClockOutsideTestMode) {
  // Leaving test mode makes today and the time of day come from the machine, so the expected date
  // is derived at run time rather than fixed.
  date_set_test(0);
  char want[32];
  int y = 0, m = 0, d = 0;
  // Builds the wanted rendering from date_today's own year, month and day, so the comparison holds
  // on any day the test runs.
  ASSERT_EQ(date_ymd(date_today(), &y, &m, &d), 0);
  std::snprintf(want, sizeof want, "D:%04d%02d%02d", y, m, d);
  EXPECT_EQ(value("date$"), want);
  // The time is only bounded, to the seconds of one day; the & of both comparisons gives the
  // integer 1 when each holds.
  EXPECT_EQ(value("time >= 0 & time < 86400"), "i:1");
}

// The compact form of a date is eight characters, the empty date too.
TEST_F(BuiltinTest, CompactDateText) {
  EXPECT_EQ(value("left$([2024/1/31], 8)"), "t:20240131");
  // The empty date also renders as eight zeros, and gdat$ reads that text back as the empty date
  // rather than failing.
  EXPECT_EQ(value("left$([0/0/0], 8)"), "t:00000000");
  EXPECT_EQ(value("[0/0/0] + 'x'"), "t:00000000x");
  EXPECT_EQ(value("val([0/0/0])"), "i:0");
  EXPECT_EQ(value("gdat$(left$([0/0/0], 8))"), "D:0");
}

// Worked examples: right$ takes a starting position, not a count, so right$('abcdef', 3) is
// "cdef", 0 and 1 both keep the whole text, and 7 or more give the empty text. seg$ takes both
// ends inclusive, so (2, 4) is "bcd" and reversed ends give the empty text. space$ stops at 255
// characters while string$(300, 'ab') reaches 600.
const Case kStringCases[] = {
    // lengths and conversions
    {"len('abc')", "i:3"},
    {"len('')", "i:0"},
    {"len([2024/1/1])", "E10 len"},
    {"len(5)", "E10 len"},
    {"val([2024/1/31])", "i:20240131"},
    {"val('12.50')", "d:12.5"},
    {"val('12')", "i:12"},
    {"val('abc')", "i:0"},
    {"val(5)", "E10 val"},
    {"ascii('A')", "i:65"},
    {"ascii('')", "i:0"},
    {"ascii(5)", "E10 ascii"},
    {"chr$(65)", "t:A"},
    {"chr$(233)", "t:é"},
    {"len(chr$(0))", "i:0"},
    {"chr$(65536)", "E50 chr$"},
    {"chr$(-1)", "E50 chr$"},
    {"num$(1.50)", "t:1.5"},
    {"num$(12)", "t:12"},
    {"num$([2024/1/31])", "t:31/01/2024"},
    {"num$('x')", "t:x"},
    {"space$(3) + 'x'", "t:   x"},
    {"len(space$(300))", "i:255"},
    {"space$(0)", "t:"},
    {"space$(-1)", "E50 space$"},
    {"string$(3, 'ab')", "t:ababab"},
    {"string$(2, 65)", "t:AA"},
    {"string$(0, 'x')", "t:"},
    {"string$(2, '')", "t:"},
    {"string$(2, [2024/1/31])", "t:2024013120240131"},
    {"len(string$(3e12, 'a'))", "i:255"},
    {"len(string$(300, 'ab'))", "i:600"},
    {"string$(2.9, 'x')", "t:xx"},
    {"string$(-1, 65)", "E50 string$"},
    {"string$('3', 65)", "E50 string$"},
    {"string$(1, 70000)", "E50 string$"},
    // cutting
    {"left$('abcdef', 2)", "t:ab"},
    {"left$('ab', 5)", "t:ab"},
    {"left$('ab', 0)", "t:"},
    {"left$('ab', -1)", "E50 left$"},
    {"left$([2024/1/31], 4)", "t:2024"},
    {"left$(5, 1)", "E10 left$"},
    {"right$('abcdef', 3)", "t:cdef"},
    {"right$('abcdef', 0)", "t:abcdef"},
    {"right$('abcdef', 1)", "t:abcdef"},
    {"right$('abcdef', 7)", "t:"},
    {"right$('abcdef', 9)", "t:"},
    {"right$('abcdef', -1)", "E50 right$"},
    {"mid$('abcdef', 2, 3)", "t:bcd"},
    {"mid$('abcdef', 5, 9)", "t:ef"},
    {"mid$('abcdef', 0, 3)", "t:"},
    {"mid$('abcdef', 9, 3)", "t:"},
    {"mid$('abcdef', -1, 3)", "E50 mid$"},
    {"mid$('abcdef', 2, -1)", "E50 mid$"},
    {"seg$('abcdef', 2, 4)", "t:bcd"},
    {"seg$('abcdef', 4, 2)", "t:"},
    {"seg$('abcdef', 0, 2)", "t:"},
    {"seg$('abcdef', 5, 99)", "t:ef"},
    {"seg$('abcdef', 3, 3)", "t:c"},
    {"seg$('abcdef', 1, -1)", "E50 seg$"},
    // searching
    {"instr(1, 'abcabc', 'bc')", "i:2"},
    {"instr(3, 'abcabc', 'bc')", "i:5"},
    {"instr(7, 'abcabc', 'c')", "i:0"},
    {"instr(0, 'abc', 'a')", "i:1"},
    {"instr(2, 'abc', '')", "i:2"},
    {"instr(1, 'abc', 'x')", "i:0"},
    {"instr(1, [2024/1/31], '01')", "i:5"},
    {"instr(-1, 'abc', 'a')", "E50 instr"},
    {"instr(1, 'abc', 5)", "E10 instr"},
    // patterns, blanks, case, translation
    {"pat('abc', 'a*')", "i:1"},
    {"pat('abc', '?#*')", "i:0"},
    {"pat('a1', '!#')", "i:1"},
    {"pat('abc', 'b')", "i:0"},
    {"pat(1, 'x')", "E10 pat"},
    {"vireblc('  a  b  ', 0) + '|'", "t:a  b  |"},
    {"vireblc('  a  b  ', 1) + '|'", "t:  a  b|"},
    {"vireblc('  a  b  ', 2) + '|'", "t:a  b|"},
    {"vireblc('  a  b  ', 3) + '|'", "t:a|"},
    {"vireblc('  a  b  ', 4) + '|'", "t:ab|"},
    {"vireblc('  a  b  ', 5) + '|'", "t: a b |"},
    {"vireblc('a', 6)", "E50 vireblc"},
    {"vireblc([2024/1/1], 1)", "E10 vireblc"},
    {"toupper('abc é')", "t:ABC É"},
    {"toupper('aā')", "t:Aā"},
    {"tolower('ABC É')", "t:abc é"},
    {"toupper(5)", "E10 toupper"},
    {"ctrans('été')", "t:ete"},
    {"ctrans('abc', 'ab', 'xy')", "t:xyc"},
    {"ctrans('abc', 'b', '')", "t:ac"},
    {"ctrans('abc', 5, 'x')", "E10 ctrans"},
};

// Each failure again names its expression.
TEST_F(BuiltinTest, StringCases) {
  for (const Case& c : kStringCases) EXPECT_EQ(value(c.text), c.want) << c.text;
}

// Calls the compiler never writes: an argument missing from the list, and
// ctrans with two arguments, fail with error 5 named by the built-in.
TEST_F(BuiltinTest, MissingArgumentsAreSyntaxErrors) {
  const int s = compile("'abcdef'");
  ASSERT_GT(s, 0);
  // A lone integer node holding 2, with no following argument.
  const int two = newep(&u_, ND_INT, stfint(&u_, 2), 0, 0, 0, 0);
  ASSERT_GT(two, 0);
  // A copy of the compiled text node with the 2 node chained after it, forming the two-argument
  // list 'abcdef', 2.
  const int t = newep(&u_, ND_STR, gtep(&u_, s)->oper, 0, 0, 0, two);  // 'abcdef', 2
  ASSERT_GT(t, 0);
  struct Call {
    int code;
    const char* want;
  };
  // With only two arguments, mid$, seg$ and ctrans fail with 5, left$ succeeds because two is its
  // full count, and atan2 rejects the text with 10 and no keyword.
  const Call calls[] = {
      {FN_MID_S, "E5 mid$"}, {FN_SEG_S, "E5 seg$"}, {FN_CTRANS, "E5 ctrans"},
      {FN_LEFT_S, "t:ab"},   {FN_ATAN2, "E10"},
  };
  for (const Call& c : calls) {
    // Operand 2 is the argument count and t the first argument of the hand-built call node.
    int call = newep(&u_, c.code, 2, t, 0, 0, 0);
    ASSERT_GT(call, 0);
    EXPECT_EQ(eval(call), c.want) << kw_name(KW_FUNCTION, c.code);
  }
  // A call whose argument count is 0 and that has no first argument, so len fails with 5.
  const int none = newep(&u_, FN_LEN, 0, 0, 0, 0, 0);
  EXPECT_EQ(eval(none), "E5 len");
}

// The value-type word of a pat call is exclusive-or'ed with the match.
TEST_F(BuiltinTest, PatValueTypeWord) {
  ASSERT_GT(compile("pat('abc', 'a*')"), 0);
  // The call node is the last one compile added, so it sits at index u_.exp.count.
  const ExprNode* call = gtep(&u_, u_.exp.count);
  ASSERT_EQ(call->code, FN_PAT);
  // Same operand and arguments, but with a value-type word of 1: the match result 1 is
  // exclusive-or'ed to 0.
  const int negated = newep(&u_, FN_PAT, call->oper, call->first, 0, 1, 0);
  EXPECT_EQ(eval(negated), "i:0");
}

// A text result that cannot get its memory fails with the memory error
// and leaves nothing allocated.
TEST_F(BuiltinTest, TextMemoryFailure) {
  const int root = compile("space$(3)");
  ASSERT_GT(root, 0);
  // Allocation faults are switched on only around this one evaluation, so the text result cannot
  // get its memory.
  tmg_inject_faults(1, 1000);
  std::string s = eval(root);
  tmg_inject_faults(0, 0);
  EXPECT_EQ(s.substr(0, 3), "E31") << s;
  // Evaluating the same root afterwards gives the full result, showing the failed attempt left the
  // node usable.
  EXPECT_EQ(eval(root), "t:   ");
}

// val_settext takes a source inside the value's own text object.
TEST_F(BuiltinTest, TextResultFromItsOwnBuffer) {
  TypedValue v{};
  ASSERT_EQ(val_settext8(&v, "abcdef"), 0);
  // The source starts two characters into the value's own text: three characters from "abcdef"
  // give "cde".
  ASSERT_EQ(val_settext(&v, wst_buf(v.text) + 2, 3), 0);
  EXPECT_EQ(show(v), "t:cde");
  // Length -1 copies up to the terminator, so "de" is taken from offset 1 of "cde".
  ASSERT_EQ(val_settext(&v, wst_buf(v.text) + 1, -1), 0);
  EXPECT_EQ(show(v), "t:de");
  // A source outside the value, cut to its first two characters.
  ASSERT_EQ(val_settext(&v, u"xyz", 2), 0);
  EXPECT_EQ(show(v), "t:xy");
  tmp_free(&v);
}

}  // namespace
}  // namespace tmr
