// post_pass_test.cpp - the post-parse pass over instruction lists built by
// hand in the tree form the grammar leaves, against their final form
// written by hand.
#include "devtools/compiler/post_pass.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/mem/mem.h"
#include "devtools/compiler/compile_context.h"

namespace tmr {
namespace {

// An instruction before the pass: op, flags, next, op 1..3.
struct In {
  int op, flags, next, a1, a2, a3;
};
// An instruction after the pass, and the old index it came from (its
// position record must have come with it).
struct Out {
  int from, op, flags, next, a1, a2, a3;
};
// An expression node: code, type word, operand, first, second, next.
struct Node {
  int code, vtype, oper, first, second, next;
};

struct PostPassCase {
  const char* name;
  std::vector<In> before;
  int entry;
  std::vector<int> vstk;   // value-stack words, entries 1 upward
  std::vector<int> labels; // label instructions; label k is named by the
                           // identifier at offset 2k - 1 ("A", "B", "C")
  std::vector<Node> nodes;
  std::vector<Out> after;
  int entry_after;
  std::vector<int> labels_after;
  std::vector<Node> nodes_after;  // empty: the nodes are unchanged
};

class PostPassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmg_test_begin();
    ASSERT_EQ(Ini_malloc(4096, kZoneBackSystem), 0);
    raz_err();
    zone_ = tmg_new(nullptr, nullptr);
    ASSERT_GT(zone_, 0);
    std::memset(static_cast<void*>(&u_), 0, sizeof u_);
    u_.zone = zone_;
    ini_ctx(&u_);
    ASSERT_EQ(ini_lab(zone_), 0);
    ASSERT_EQ(stfide(&u_, "A"), 1);
    ASSERT_EQ(stfide(&u_, "B"), 3);
    ASSERT_EQ(stfide(&u_, "C"), 5);
    stmt_clrpos();
  }
  void TearDown() override { tmg_test_end(); }

  // Starts a case of a table afresh.
  void fresh() {
    TearDown();
    SetUp();
  }

  // Builds the case's instructions (instruction i at line i), nodes,
  // labels and value stack.
  void build(const PostPassCase& c) {
    for (size_t i = 0; i < c.before.size(); ++i) {
      const In& x = c.before[i];
      ASSERT_EQ(add_ins(&u_, x.op, x.a1, x.a2, x.a3, x.flags, x.next), static_cast<int>(i + 1));
      SrcPos p{static_cast<uint16_t>(i + 1), 7};
      ASSERT_GT(gc_add(&u_.ist, &p, 1), 0);
    }
    for (const Node& n : c.nodes)
      ASSERT_GT(newep(&u_, n.code, n.oper, n.first, n.second, n.vtype, n.next), 0);
    for (size_t k = 0; k < c.labels.size(); ++k)
      ASSERT_GT(lab_add(&u_, static_cast<int>(2 * k + 1), c.labels[k]), 0);
    for (int w : c.vstk) ASSERT_GT(vstk_push(w, nullptr), 0);
    u_.entry = static_cast<uint16_t>(c.entry);
  }

  static std::string row(int i, int op, int flags, int next, int a1, int a2, int a3) {
    return std::to_string(i) + ": " + std::to_string(op) + " " + std::to_string(flags) + " " +
           std::to_string(next) + " | " + std::to_string(a1) + " " + std::to_string(a2) + " " +
           std::to_string(a3) + "\n";
  }

  std::string dump() const {
    std::string s;
    for (int i = 1; i <= u_.ins.count; ++i) {
      const InstrRec* x = gtins(&u_, i);
      s += row(i, x->opcode, x->variant, x->next, x->op1, x->op2, x->op3);
    }
    return s;
  }

  static std::string expected(const std::vector<Out>& after) {
    std::string s;
    for (size_t i = 0; i < after.size(); ++i) {
      const Out& x = after[i];
      s += row(static_cast<int>(i + 1), x.op, x.flags, x.next, x.a1, x.a2, x.a3);
    }
    return s;
  }

  static std::string node_dump(const std::vector<Node>& nodes) {
    std::string s;
    for (const Node& n : nodes) s += row(0, n.code, n.vtype, n.oper, n.first, n.second, n.next);
    return s;
  }

  std::string unit_nodes() const {
    std::string s;
    for (int i = 1; i <= u_.exp.count; ++i) {
      const ExprNode* n = gtep(&u_, i);
      s += row(0, n->code, n->vtype, n->oper, n->first, n->second, n->next);
    }
    return s;
  }

  ZoneHandle zone_ = 0;
  CodeUnit u_;
};

// Statement codes used below.
enum : int {
  kEmpty = 0, kFor = 1, kNext = 3, kWhile = 5, kWend = 6, kIf = 7, kElse = 9,
  kGoto = 11, kGosub = 12, kEnd = 13, kReturn = 14, kRead = 16, kListbox = 24,
  kInteger = 36, kDbgbox = 39, kReadlock = 43, kResume = 52, kElsif = 56,
  kLeftbox = 66, kDlgbox = 67, kTimeval = 72, kBreak = 83, kCase = 84,
  kRepeat = 88, kUntil = 91, kWhen = 92, kCall = 99, kSubprog = 100,
  kOnkey = 101, kLink = 128, kInpbox = 135, kMesbox = 148, kUpdate = 149,
  kPickbox = 152, kTreebox = 154, kLabel = 254, kAssign = 255,
};

const std::vector<PostPassCase>& cases() {
  static const std::vector<PostPassCase> kCases = {
      {"empty lines and one assignment",
       {{kEmpty, 0, 2, 0, 0, 0}, {kEmpty, 0, 3, 0, 0, 0}, {kAssign, 0, 0, 11, 12, 0}},
       1, {}, {}, {},
       {{3, kAssign, 0, 0, 11, 12, 0}},
       1, {}, {}},

      // If c : a : Else : b : Endif : z
      {"if else",
       {{kAssign, 0, 0, 11, 0, 0},
        {kAssign, 0, 0, 12, 0, 0},
        {kElse, 0, 5, 0, 2, 0},
        {kIf, 0, 3, 13, 1, 0},
        {kAssign, 0, 0, 14, 0, 0}},
       4, {}, {}, {},
       {{1, kAssign, 0, 5, 11, 0, 0},
        {2, kAssign, 0, 5, 12, 0, 0},
        {3, kElse, 0, 5, 0, 2, 0},
        {4, kIf, 0, 3, 13, 1, 0},
        {5, kAssign, 0, 0, 14, 0, 0}},
       4, {}, {}},

      // If c1 : If c2 : a : Endif : Else : b : Endif : z
      // The inner If ends the first branch: its branch continues at z.
      {"if at the end of a branch",
       {{kAssign, 0, 0, 11, 0, 0},
        {kIf, 0, 0, 21, 1, 0},
        {kAssign, 0, 0, 12, 0, 0},
        {kElse, 0, 6, 0, 3, 0},
        {kIf, 0, 4, 20, 2, 0},
        {kAssign, 0, 0, 13, 0, 0}},
       5, {}, {}, {},
       {{1, kAssign, 0, 6, 11, 0, 0},
        {2, kIf, 0, 6, 21, 1, 0},
        {3, kAssign, 0, 6, 12, 0, 0},
        {4, kElse, 0, 6, 0, 3, 0},
        {5, kIf, 0, 4, 20, 2, 0},
        {6, kAssign, 0, 0, 13, 0, 0}},
       5, {}, {}},

      // If c1 : If c2 : a : Else : b : Endif
      // Else : Case s : When 1 : c : Endcase : Endif : z
      // Both branches end with a nested construct.
      {"if and case ending both branches",
       {{kAssign, 0, 0, 11, 0, 0},
        {kAssign, 0, 0, 12, 0, 0},
        {kElse, 0, 0, 0, 2, 0},
        {kIf, 0, 3, 21, 1, 0},
        {kAssign, 0, 0, 13, 0, 0},
        {kWhen, 0, 0, 30, 5, 0},
        {kCase, 0, 0, 31, 0, 6},
        {kElse, 0, 10, 0, 7, 0},
        {kIf, 0, 8, 20, 4, 0},
        {kAssign, 0, 0, 14, 0, 0}},
       9, {}, {}, {},
       {{1, kAssign, 0, 10, 11, 0, 0},
        {2, kAssign, 0, 10, 12, 0, 0},
        {3, kElse, 0, 10, 0, 2, 0},
        {4, kIf, 0, 3, 21, 1, 0},
        {5, kAssign, 0, 10, 13, 0, 0},
        {6, kWhen, 0, 10, 30, 5, 0},
        {7, kCase, 0, 6, 31, 0, 6},
        {8, kElse, 0, 10, 0, 7, 0},
        {9, kIf, 0, 8, 20, 4, 0},
        {10, kAssign, 0, 0, 14, 0, 0}},
       9, {}, {}},

      // If c : b : Elsif d : If e : a : Endif : Endif (at the end of the
      // process): every branch stops with the process.
      {"if ending the process",
       {{kAssign, 0, 0, 11, 0, 0},
        {kIf, 0, 0, 22, 1, 0},
        {kAssign, 0, 0, 12, 0, 0},
        {kElsif, 0, 0, 21, 2, 0},
        {kIf, 0, 4, 20, 3, 0}},
       5, {}, {}, {},
       {{1, kAssign, 0, 0, 11, 0, 0},
        {2, kIf, 0, 0, 22, 1, 0},
        {3, kAssign, 0, 0, 12, 0, 0},
        {4, kElsif, 0, 0, 21, 2, 0},
        {5, kIf, 0, 4, 20, 3, 0}},
       5, {}, {}},

      // Case s : When 1 : a : When 2 : (empty) : b : Endcase : z
      {"case without default",
       {{kAssign, 0, 0, 11, 0, 0},
        {kWhen, 0, 5, 30, 1, 0},
        {kEmpty, 0, 4, 0, 0, 0},
        {kAssign, 0, 0, 12, 0, 0},
        {kWhen, 0, 0, 31, 3, 0},
        {kCase, 0, 7, 32, 0, 2},
        {kAssign, 0, 0, 13, 0, 0}},
       6, {}, {}, {},
       {{1, kAssign, 0, 6, 11, 0, 0},
        {2, kWhen, 0, 4, 30, 1, 0},
        {4, kAssign, 0, 6, 12, 0, 0},
        {5, kWhen, 0, 6, 31, 3, 0},
        {6, kCase, 0, 2, 32, 0, 2},
        {7, kAssign, 0, 0, 13, 0, 0}},
       5, {}, {}},

      // Case s (no When) : Endcase : z
      {"case without when",
       {{kCase, 0, 2, 30, 0, 0}, {kAssign, 0, 0, 11, 0, 0}},
       1, {}, {}, {},
       {{1, kCase, 0, 2, 30, 0, 0}, {2, kAssign, 0, 0, 11, 0, 0}},
       1, {}, {}},

      // If c : a : (empty) : Endif : z - the empty statement ends the
      // branch and is met before its If: it stays, continuing at z.
      {"empty statement ending a branch",
       {{kAssign, 0, 2, 11, 0, 0},
        {kEmpty, 0, 0, 0, 0, 0},
        {kIf, 0, 4, 20, 1, 0},
        {kAssign, 0, 0, 12, 0, 0}},
       3, {}, {}, {},
       {{1, kAssign, 0, 2, 11, 0, 0},
        {2, kEmpty, 0, 4, 0, 0, 0},
        {3, kIf, 0, 4, 20, 1, 0},
        {4, kAssign, 0, 0, 12, 0, 0}},
       3, {}, {}},

      // (empty) : For i = 1 To 3 : While c : Break : Wend : Next : z
      // Value stack: entry 1 (the For) holds the Next, entry 2 (the While)
      // the Wend.
      {"break in a while nested in a for",
       {{kEmpty, 0, 2, 0, 0, 0},
        {kFor, 1, 3, 40, 0, 41},
        {kWhile, 2, 4, 42, 0, 0},
        {kBreak, 2, 5, 0, 0, 0},
        {kWend, 2, 6, 0, 1, 3},
        {kNext, 0, 7, 0, 0, 0},
        {kAssign, 0, 0, 43, 0, 0}},
       1, {6, 5}, {}, {},
       {{2, kFor, 1, 2, 40, 6, 41},
        {3, kWhile, 2, 3, 42, 5, 0},
        {4, kBreak, 2, 4, 0, 0, 4},
        {5, kWend, 2, 5, 0, 5, 2},
        {6, kNext, 0, 6, 0, 0, 2},
        {7, kAssign, 0, 0, 43, 0, 0}},
       1, {}, {}},

      // For i = 1, 2 : For j = 1, 2 : (empty) : a : Next : Next
      // Nested loops: each For finds its own Next.
      {"nested fors",
       {{kFor, 2, 2, 40, 0, 41},
        {kFor, 2, 3, 42, 0, 43},
        {kEmpty, 0, 4, 0, 0, 0},
        {kAssign, 0, 5, 11, 0, 0},
        {kNext, 0, 6, 0, 1, 0},
        {kNext, 0, 0, 0, 0, 0}},
       1, {6, 5}, {}, {},
       {{1, kFor, 2, 2, 40, 0, 41},
        {2, kFor, 2, 3, 42, 5, 43},
        {4, kAssign, 0, 4, 11, 0, 0},
        {5, kNext, 0, 5, 0, 5, 3},
        {6, kNext, 0, 0, 0, 0, 2}},
       1, {}, {}},

      // Repeat : (empty) : a : Until c : z
      {"repeat until",
       {{kRepeat, 1, 2, 0, 0, 0},
        {kEmpty, 0, 3, 0, 0, 0},
        {kAssign, 0, 4, 11, 0, 0},
        {kUntil, 1, 5, 50, 0, 1},
        {kAssign, 0, 0, 12, 0, 0}},
       1, {4}, {}, {},
       {{1, kRepeat, 1, 2, 0, 0, 0},
        {3, kAssign, 0, 3, 11, 0, 0},
        {4, kUntil, 1, 4, 50, 0, 2},
        {5, kAssign, 0, 0, 12, 0, 0}},
       1, {}, {}},

      // Goto A : (empty) : A: : x : Gosub B : Resume : Goto C From p :
      // B: : End
      {"labels and jumps",
       {{kGoto, 0, 2, 1, 0, 0},
        {kEmpty, 0, 3, 0, 0, 0},
        {kLabel, 0, 4, 1, 0, 0},
        {kAssign, 0, 5, 11, 0, 0},
        {kGosub, 0, 6, 3, 0, 0},
        {kResume, 0, 7, 0, 0, 0},
        {kGoto, 0, 8, 5, 60, 0},
        {kLabel, 0, 9, 3, 0, 0},
        {kEnd, 0, 0, 0, 0, 0}},
       1, {}, {3, 8}, {},
       {{1, kGoto, 0, 2, 1, 0, 3},
        {3, kLabel, 0, 3, 1, 0, 0},
        {4, kAssign, 0, 4, 11, 0, 0},
        {5, kGosub, 0, 5, 3, 0, 8},
        {6, kResume, 0, 6, 0, 0, 0},
        {7, kGoto, 0, 7, 5, 60, 0},
        {8, kLabel, 0, 8, 3, 0, 0},
        {9, kEnd, 0, 0, 0, 0, 0}},
       1, {2, 7}, {}},

      // A: : Call A : Call =expr With : Call C From p : Call [name] With
      // From q - only the first names a label, and it is defined.
      {"calls",
       {{kLabel, 0, 2, 1, 0, 0},
        {kCall, 1, 3, 1, 0, 0},
        {kCall, 3, 4, 61, 0, 62},
        {kCall, 1, 5, 5, 63, 0},
        {kCall, 3, 0, 64, 65, 0}},
       1, {}, {1}, {},
       {{1, kLabel, 0, 2, 1, 0, 0},
        {2, kCall, 1, 3, 1, 0, 0},
        {3, kCall, 3, 4, 61, 0, 62},
        {4, kCall, 1, 5, 5, 63, 0},
        {5, kCall, 3, 0, 64, 65, 0}},
       1, {1}, {}},

      // Subprog A(a, b) : Value Integer a : (empty) : Value Timeval b :
      // x = a + b : Return
      {"subprogram parameters",
       {{kSubprog, 0, 2, 1, 70, 0},
        {kInteger, 302, 3, 0, 103, 71},
        {kEmpty, 0, 4, 0, 0, 0},
        {kTimeval, 307, 5, 0, 103, 72},
        {kAssign, 0, 6, 11, 0, 0},
        {kReturn, 0, 0, 0, 0, 0}},
       1, {}, {}, {},
       {{1, kSubprog, 0, 4, 1, 70, 2},
        {2, kInteger, 302, 3, 0, 103, 71},
        {4, kTimeval, 307, 0, 0, 103, 72},
        {5, kAssign, 0, 5, 11, 0, 0},
        {6, kReturn, 0, 0, 0, 0, 0}},
       1, {}, {}},

      // A local declaration after the subprogram is not a parameter.
      {"subprogram without parameters",
       {{kSubprog, 0, 2, 1, 0, 0},
        {kEmpty, 0, 3, 0, 0, 0},
        {kInteger, 302, 4, 0, 76, 71},
        {kReturn, 0, 0, 0, 0, 0}},
       1, {}, {}, {},
       {{1, kSubprog, 0, 2, 1, 0, 0},
        {3, kInteger, 302, 3, 0, 76, 71},
        {4, kReturn, 0, 0, 0, 0, 0}},
       1, {}, {}},

      // (empty) : For [T] (inner read) : Next : Read with a hint (inner
      // read) : Onkey k Gosub A (its statement) : A: : End
      {"inner instructions",
       {{kEmpty, 0, 3, 0, 0, 0},
        {kRead, 309, 0, 80, 0, 0},
        {kFor, 3, 4, 2, 0, 0},
        {kNext, 0, 6, 0, 0, 0},
        {kRead, 309, 0, 81, 0, 0},
        {kRead, 176, 8, 5, 0, 0},
        {kGosub, 0, 0, 1, 0, 0},
        {kOnkey, 0, 9, 82, 7, 0},
        {kLabel, 0, 10, 1, 0, 0},
        {kEnd, 0, 0, 0, 0, 0}},
       1, {4}, {9}, {},
       {{2, kRead, 309, 0, 80, 0, 0},
        {3, kFor, 3, 3, 1, 5, 0},
        {4, kNext, 0, 5, 0, 0, 3},
        {5, kRead, 309, 0, 81, 0, 0},
        {6, kRead, 176, 7, 4, 0, 0},
        {7, kGosub, 0, 0, 1, 0, 9},
        {8, kOnkey, 0, 8, 82, 6, 0},
        {9, kLabel, 0, 9, 1, 0, 0},
        {10, kEnd, 0, 0, 0, 0, 0}},
       2, {8}, {}},

      // (empty) : Readlock ... With lockwait = e : Link [a] With join :
      // Update ... With assignment
      {"table statements",
       {{kEmpty, 0, 3, 0, 0, 0},
        {kRead, 309, 0, 80, 0, 0},
        {kReadlock, 255, 5, 2, 90, 0},
        {kRead, 309, 0, 81, 6, 0},
        {kLink, 0, 7, 1, 4, 2},
        {kAssign, 0, 0, 11, 0, 0},
        {149, 321, 0, 91, 0, 6}},
       1, {}, {}, {},
       {{2, kRead, 309, 0, 80, 0, 0},
        {3, kReadlock, 255, 4, 1, 90, 0},
        {4, kRead, 309, 0, 81, 6, 0},
        {5, kLink, 0, 6, 1, 3, 2},
        {6, kAssign, 0, 0, 11, 0, 0},
        {7, 149, 321, 0, 91, 0, 5}},
       2, {}, {}},

      // (empty) : Dlgbox with two pages, the first with two list boxes
      // whose With joins are instructions 2 and 3, the second with one
      // whose join is 4.
      {"dialog box pages",
       {{kEmpty, 0, 5, 0, 0, 0},
        {kRead, 309, 0, 80, 6, 0},
        {kRead, 309, 0, 81, 6, 0},
        {kRead, 309, 0, 82, 6, 0},
        {kDlgbox, 0, 0, 1, 0, 0}},
       1, {}, {}, 
       {{326, 4, 90, 0, 91, 2},   // 1: page, lists from node 4
        {326, 6, 92, 0, 93, 0},   // 2: page, list node 6
        {0, 0, 0, 0, 0, 0},       // 3
        {24, 334, 94, 0, 2, 5},   // 4: list, join 2
        {152, 334, 95, 0, 3, 0},  // 5: list, join 3
        {66, 325, 96, 0, 4, 0}},  // 6: list, join 4
       {{2, kRead, 309, 0, 80, 6, 0},
        {3, kRead, 309, 0, 81, 6, 0},
        {4, kRead, 309, 0, 82, 6, 0},
        {5, kDlgbox, 0, 0, 1, 0, 0}},
       4, {},
       {{326, 4, 90, 0, 91, 2},
        {326, 6, 92, 0, 93, 0},
        {0, 0, 0, 0, 0, 0},
        {24, 334, 94, 0, 1, 5},
        {152, 334, 95, 0, 2, 0},
        {66, 325, 96, 0, 3, 0}}},
  };
  return kCases;
}

TEST_F(PostPassTest, CaseTable) {
  for (const PostPassCase& c : cases()) {
    SCOPED_TRACE(c.name);
    fresh();
    build(c);
    ASSERT_EQ(ins_pass(&u_, 1), 0);
    EXPECT_EQ(dump(), expected(c.after));
    EXPECT_EQ(u_.entry, c.entry_after);
    ASSERT_EQ(u_.ist.count, u_.ins.count);
    for (size_t k = 0; k < c.after.size(); ++k)
      EXPECT_EQ(gtist(&u_, static_cast<int>(k + 1))->line, c.after[k].from) << "position " << k + 1;
    ASSERT_EQ(u_.lab.count, static_cast<int>(c.labels_after.size()));
    for (size_t k = 0; k < c.labels_after.size(); ++k)
      EXPECT_EQ(static_cast<LabelRec*>(gc_item(&u_.lab, static_cast<int>(k + 1)))->ins,
                c.labels_after[k]);
    EXPECT_EQ(unit_nodes(), node_dump(c.nodes_after.empty() ? c.nodes : c.nodes_after));
  }
}

// Each list-box statement renumbers the With join of its list node, and
// each dialog-box statement those of its pages' list nodes.
TEST_F(PostPassTest, BoxJoinsFollowTheirInstructions) {
  for (int code : {kListbox, kLeftbox, kPickbox, kTreebox, kDbgbox, kDlgbox, kInpbox, kMesbox}) {
    SCOPED_TRACE(code);
    bool dialog = code == kDbgbox || code == kDlgbox || code == kInpbox || code == kMesbox;
    PostPassCase c{"box",
               {{kEmpty, 0, 3, 0, 0, 0}, {kRead, 309, 0, 80, 6, 0}, {code, 0, 0, 1, 0, 0}},
               1, {}, {},
               dialog ? std::vector<Node>{{326, 2, 90, 0, 91, 0}, {24, 334, 92, 0, 2, 0}}
                      : std::vector<Node>{{code, 334, 92, 0, 2, 0}},
               {{2, kRead, 309, 0, 80, 6, 0}, {3, code, 0, 0, 1, 0, 0}},
               2, {}, {}};
    fresh();
    build(c);
    ASSERT_EQ(ins_pass(&u_, 1), 0);
    EXPECT_EQ(dump(), expected(c.after));
    EXPECT_EQ(gtep(&u_, dialog ? 2 : 1)->second, 1);
  }
}

struct BadCase {
  const char* name;
  std::vector<In> before;
  std::vector<int> labels;
  int error;
  const char* err_name;
  int line;  // current statement position after the failure
};

TEST_F(PostPassTest, FailuresStopBeforeRenumbering) {
  const std::vector<BadCase> bad = {
      {"goto an undefined label",
       {{kEmpty, 0, 2, 0, 0, 0}, {kGoto, 0, 0, 3, 0, 0}}, {}, E_NOLABEL, "B", 2},
      {"gosub a label of another unit",
       {{kLabel, 0, 2, 1, 0, 0}, {kEmpty, 0, 3, 0, 0, 0}, {kGosub, 0, 0, 5, 0, 0}},
       {1}, E_NOLABEL, "C", 3},
      {"onerrgo an undefined label",
       {{kEmpty, 0, 2, 0, 0, 0}, {51, 0, 0, 1, 0, 0}}, {}, E_NOLABEL, "A", 2},
      {"call an undefined label",
       {{kEmpty, 0, 2, 0, 0, 0}, {kCall, 1, 0, 3, 0, 0}}, {}, E_NOLABEL, "B", 2},
      {"for without next",
       {{kEmpty, 0, 2, 0, 0, 0}, {kFor, 1, 3, 40, 0, 41}, {kAssign, 0, 0, 11, 0, 0}},
       {}, E_INVALID, "ins_pass", 0},
      {"next word beyond the instructions",
       {{kEmpty, 0, 2, 0, 0, 0}, {kAssign, 0, 9, 11, 0, 0}}, {}, E_INVALID, "ins_pass", 0},
      {"chain that loops",
       {{kWhile, 0, 2, 40, 0, 0}, {kAssign, 0, 1, 11, 0, 0}}, {}, E_INVALID, "ins_pass", 0},
      {"empty statements in a loop",
       {{kEmpty, 0, 2, 0, 0, 0}, {kEmpty, 0, 1, 0, 0, 0}}, {}, E_INVALID, "ins_pass", 0},
  };
  for (const BadCase& b : bad) {
    SCOPED_TRACE(b.name);
    fresh();
    PostPassCase c{b.name, b.before, 1, {}, b.labels, {}, {}, 0, {}, {}};
    build(c);
    int count = u_.ins.count;
    EXPECT_EQ(ins_pass(&u_, 1), -b.error);
    EXPECT_EQ(err_first(), b.error);
    EXPECT_STREQ(err_name(), b.err_name);
    int line = -1;
    stmt_getpos(&line, nullptr);
    if (b.error == E_NOLABEL) {
      EXPECT_EQ(line, b.line);
      EXPECT_EQ(u_.ins.count, count);
      EXPECT_EQ(gtins(&u_, 1)->opcode, b.before[0].op);
    }
  }
}

TEST_F(PostPassTest, MoveInsCopiesTheInstructionAndItsPosition) {
  PostPassCase c{"move", {{kAssign, 0, 0, 11, 0, 0}, {kGoto, 1, 2, 3, 4, 5}}, 1,
             {}, {}, {}, {}, 0, {}, {}};
  build(c);
  EXPECT_EQ(move_ins(&u_, 2, 0), 0);
  EXPECT_EQ(gtins(&u_, 1)->opcode, kAssign);
  EXPECT_EQ(move_ins(&u_, 2, -1), 0);
  EXPECT_EQ(dump(), row(1, kGoto, 1, 2, 3, 4, 5) + row(2, kGoto, 1, 2, 3, 4, 5));
  EXPECT_EQ(gtist(&u_, 1)->line, 2);
  for (auto [index, shift] : {std::pair{2, -2}, std::pair{0, 0}, std::pair{3, -1}}) {
    EXPECT_EQ(move_ins(&u_, index, shift), -E_INVALID);
    EXPECT_STREQ(err_name(), "move_ins");
    raz_err();
  }
}

TEST_F(PostPassTest, WorkArraysThatCannotBeHadFailCleanly) {
  build(cases()[1]);
  std::string before = dump();
  tmg_inject_faults(1, 1000);
  int rc = ins_pass(&u_, 1);
  tmg_inject_faults(0, 0);
  EXPECT_EQ(rc, -E_NOMEM);
  EXPECT_EQ(dump(), before);
}

}  // namespace
}  // namespace tmr
