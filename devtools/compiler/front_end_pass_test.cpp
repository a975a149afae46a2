// front_end_pass_test.cpp - sources through the grammar and the post-parse
// pass: the executable form of small programs, listed as the grammar tests
// list the tree form (front_end_testkit.h).
#include <gtest/gtest.h>

#include <string>

#include "core/mem/mem.h"
#include "devtools/compiler/compile_context.h"
#include "devtools/compiler/front_end.h"
#include "devtools/compiler/front_end_testkit.h"
#include "devtools/compiler/post_pass.h"

namespace tmr {
namespace {

class PassTest : public CompilerTest {
 protected:
  // Compiles and runs the pass; the listing, or "error N".
  std::string final_form(const std::string& text) {
    int r = cmp_text(text.c_str());
    if (r >= 0) r = ins_pass(cmp_ctx(), 1);
    if (r < 0) return "error " + std::to_string(-r);
    const CodeUnit* u = cmp_ctx();
    return "@" + std::to_string(u->entry) + "\n" + listing::instructions(u, 1, u->ins.count);
  }
};

struct PassCase {
  const char* text;
  const char* listing;  // "@entry", then the instructions
};

const PassCase kPrograms[] = {
    // the empty statement opening the If's body goes; the one closing it
    // stays and continues after Endif
    {"If a\n x = 1\nEndif\ny = 2",
     "@3\n1:255 ->2 309=X | 302=1\n2:0 ->4\n3:7 ->4 309=A | 1\n4:255 ->5 309=Y | 302=2\n5:0"},
    {"If a\n If b\n  x = 1\n Endif\nEndif\ny = 2",
     "@5\n1:255 ->2 309=X | 302=1\n2:0 ->4\n3:7 ->4 309=B | 1\n4:0 ->6\n5:7 ->6 309=A | 3\n"
     "6:255 ->7 309=Y | 302=2\n7:0"},
    // an If that ends its enclosing branch continues after the enclosing
    // construct, not into "next 0"
    {"If a\n If b\n  x = 1\n Endif Endif\ny = 2",
     "@4\n1:255 ->2 309=X | 302=1\n2:0 ->5\n3:7 ->5 309=B | 1\n4:7 ->5 309=A | 3\n"
     "5:255 ->6 309=Y | 302=2\n6:0"},
    {"For i = 1 To 2\n x = i\nNext",
     "@1\n1:1/1 ->2 309=I | 4 | 302=1, 302=2\n2:255 ->3 309=X | 309=I\n3:3 ->4 0 | 0 | 2\n4:0"},
    {"Goto L\nx = 1\nL\ny = 2",
     "@1\n1:11 ->2 L | 0 | 4\n2:255 ->3 309=X | 302=1\n3:254 ->4 L\n4:255 ->5 309=Y | 302=2\n5:0"},
};

TEST_F(PassTest, ExecutableForm) {
  for (const PassCase& c : kPrograms) EXPECT_EQ(final_form(c.text), c.listing) << c.text;
}

// A jump to a label of no line of the unit fails with error 39 at the
// jump's position.
TEST_F(PassTest, UndefinedLabel) {
  EXPECT_EQ(final_form("x = 1\n  Goto M"), "error 39");
  EXPECT_STREQ(err_name(), "M");
  int line = 0;
  int col = 0;
  stmt_getpos(&line, &col);
  EXPECT_EQ(line, 2);
  EXPECT_EQ(col, 3);
}

}  // namespace
}  // namespace tmr
