// post_pass_source_test.cpp - sources through the grammar and the
// post-parse pass, for the constructs that the compiler tests of the front
// end (front_end_pass_test.cpp) leave out: a Case ending an Else branch,
// Break in nested loops, Repeat with an If ending its body, calls by name
// expression, subprogram parameters and jumps into another process.
//
// The listing shows the control words only, which is what the pass
// decides: "<i>:<code>[/<flags>][ -><next>][ =<words>]", where the words
// are the operands that designate instructions after the pass (For: op 2,
// and op 1 for table loops; While: op 2; Next, Wend, Until: op 2, op 3;
// Break: op 3; jumps: op 3; If, Else, Elsif, When: op 2; Case and
// subprograms: op 3).
#include <gtest/gtest.h>

#include <string>

#include "core/mem/mem.h"
#include "devtools/compiler/compile_context.h"
#include "devtools/compiler/front_end.h"
#include "devtools/compiler/front_end_testkit.h"
#include "devtools/compiler/post_pass.h"

namespace tmr {
namespace {

std::string words(const InstrRec* r) {
  auto two = [](int a, int b) { return std::to_string(a) + "," + std::to_string(b); };
  switch (r->opcode) {
    case ST_FOR: return r->variant > 2 ? two(r->op1, r->op2) : std::to_string(r->op2);
    case ST_WHILE: case ST_SQL: return std::to_string(r->op2);
    case ST_NEXT: case ST_WEND: case ST_UNTIL: return two(r->op2, r->op3);
    case ST_IF: case ST_ELSE: case ST_ELSIF: case ST_WHEN: return std::to_string(r->op2);
    case ST_BREAK: case ST_GOTO: case ST_GOSUB: case ST_CASE: case ST_SUBPROG:
      return std::to_string(r->op3);
    default: return "";
  }
}

std::string control(const CodeUnit* u) {
  std::string s = "@" + std::to_string(u->entry);
  for (int i = 1; i <= u->ins.count; ++i) {
    const InstrRec* r = gtins(u, i);
    s += "\n" + std::to_string(i) + ":" + std::to_string(r->opcode);
    if (r->variant != 0) s += "/" + std::to_string(r->variant);
    if (r->next != 0) s += " ->" + std::to_string(r->next);
    std::string w = words(r);
    if (!w.empty()) s += " =" + w;
  }
  return s;
}

class PassSourceTest : public CompilerTest {
 protected:
  std::string final_form(const std::string& text) {
    int r = cmp_text(text.c_str());
    if (r >= 0) r = ins_pass(cmp_ctx(), 1);
    if (r < 0) return "error " + std::to_string(-r) + " " + err_name();
    return control(cmp_ctx());
  }
};

struct SourceCase {
  const char* text;
  const char* want;
};

const SourceCase kSources[] = {
    // The Case ends the Else branch: its last When, and the When's body,
    // continue after Endif.
    {"If a\n x = 1\nElse Case b\nWhen 1\n y = 2\nEndcase Endif\nz = 3",
     "@8\n1:255 ->2\n2:0 ->9\n3:255 ->4\n4:0 ->9\n5:92 ->9 =3\n6:84 ->5 =5\n7:9 ->9 =6\n"
     "8:7 ->7 =1\n9:255 ->10\n10:0"},
    // Break leaves through the Wend; the Wend's enclosing end is the Next.
    {"For i = 1 To 2\n While a\n  Break\n Wend\nNext",
     "@1\n1:1/1 ->3 =6\n2:83/2 ->4 =4\n3:5/2 ->2 =5\n4:6/2 ->5 =5,3\n5:3 ->6 =0,3\n6:0"},
    // The empty statement closing the If's body stays and reaches Until.
    {"Repeat\n If a\n  x = 1\n Endif\nUntil b",
     "@4\n1:255 ->2\n2:0 ->5\n3:7 ->5 =1\n4:88/1 ->3\n5:91/1 ->6 =0,3\n6:0"},
    // A call by name expression (With) names no label.
    {"Call M With 1\nCall L\nL\nEnd",
     "@1\n1:99/3 ->2\n2:99/1 ->3\n3:254 ->4\n4:13 ->5\n5:0"},
    // The parameter declarations hang under the subprogram.
    {"Subprog S(a, b)\nValue Integer a\nValue Timeval b\nx = a\nReturn",
     "@1\n1:100 ->4 =2\n2:36/302 ->3\n3:72/307\n4:255 ->5\n5:14 ->6\n6:0"},
    // A jump into another process is resolved at run time.
    {"Goto M From \"p\"\nEnd", "@1\n1:11 ->2 =0\n2:13 ->3\n3:0"},
};

TEST_F(PassSourceTest, FinalForm) {
  for (const SourceCase& c : kSources) {
    EXPECT_EQ(final_form(c.text), c.want) << c.text;
    raz_err();
  }
}

TEST_F(PassSourceTest, CallOfAnUndefinedLabel) {
  EXPECT_EQ(final_form("x = 1\nCall M(2)"), "error 39 M");
  int line = 0;
  stmt_getpos(&line, nullptr);
  EXPECT_EQ(line, 2);
}

}  // namespace
}  // namespace tmr
