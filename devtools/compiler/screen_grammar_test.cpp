// screen_grammar_test.cpp - screen sources compiled in this process: the
// records msk_flat makes, read back through the compiled-screen reader and
// listed, compared with golden listings; the statements a screen refuses.
#include <string>

#include <gtest/gtest.h>

#include "core/screens/screens.h"
#include "devtools/compiler/front_end_testkit.h"

namespace tmr {
namespace {

// Fixture helpers that turn a compiled screen into text: screen() compiles, flattens and reads the
// image back, and list() prints the folder, then boxes, fields, texts and blocks, each block
// followed by its columns, so one string comparison checks every record and its order.
class ScreenGrammarTest : public CompilerTest {
 protected:
  // Compiles a screen text, flattens it and reads its records; the
  // listing of the image or "error N".
  std::string screen(const std::string& text) {
    int r = cmp_text(text.c_str(), kSrcScreen);
    // cmp_text returns errors negated, so a refusal shows as "error 5" rather than "error -5".
    if (r < 0) return "error " + std::to_string(-r);
    CodeUnit* u = cmp_ctx();
    EXPECT_EQ(msk_flat(u), 0);
    // The unit is marked a screen before scr_read reads it back, as the fuzz target does too.
    u->type = kScreenType;
    ScreenImage img;
    r = scr_read(u, u->zone, &img);
    if (r < 0) return "unreadable " + std::to_string(-r);
    std::string s = list(u, img);
    // The image lives in the unit's zone and is freed here, after its listing has been copied into
    // s.
    scr_free(u->zone, &img);
    return s;
  }

  // Node 0 is an empty reference and lists as "-"; any other node is listed by listing::node.
  static std::string x(const CodeUnit* u, int n) { return n == 0 ? "-" : listing::node(u, n); }
  static std::string p(const CodeUnit* u, ScrPair v) {
    return "(" + x(u, v.first) + "," + x(u, v.second) + ")";
  }
  // A value whose index is 0 is absent and lists as "-"; otherwise its value is printed.
  static std::string i(ScrInt v) { return v.index == 0 ? "-" : std::to_string(v.value); }
  // Maps a box's node to its position in img.boxes, so items show "in #0" rather than node
  // numbers; an unknown node gives "#?".
  static std::string box(const ScreenImage& img, int node) {
    for (int k = 0; k < img.box_count; ++k)
      if (img.boxes[k].node == node) return "#" + std::to_string(k);
    return "#?";
  }
  // Lists name, type, length and dimension, as in "CB 302/4/9", with "-" for any that is absent.
  static std::string decl(const CodeUnit* u, const ScrDecl& d) {
    return std::string(scr_name(u, d.name)) + " " + i(d.type) + "/" + i(d.length) + "/" + i(d.dim);
  }

  static std::string list(const CodeUnit* u, const ScreenImage& img) {
    std::string s;
    // The folder line appears only when the screen has a folder clause, and always comes first.
    if (img.folder != 0) s += "folder " + p(u, img.folder_pos) + p(u, img.folder_size) + "\n";
    for (int k = 0; k < img.box_count; ++k) {
      const ScrBox& b = img.boxes[k];
      s += "box #" + std::to_string(k) + " " + p(u, b.pos) + p(u, b.size) + " in " +
           (b.parent == 0 ? "-" : box(img, b.parent));
      // Box #0 is the screen's own and has no bracketed extra; a nested box shows its extra, such
      // as [306="Un"] for a titled box or [0].
      if (k > 0) s += " [" + x(u, b.extra) + "]";
      s += "\n";
    }
    for (int k = 0; k < img.field_count; ++k) {
      const ScrField& f = img.fields[k];
      s += "field " + decl(u, f.decl) + " " + p(u, f.pos) + " {" + listing::chain(u, f.formats) +
           "} " + i(f.number) + " " + i(f.option) + " " + p(u, f.exprs) + " in " + box(img, f.box) +
           " do " + listing::instructions(u, f.actions, f.actions) + "\n";
    }
    for (int k = 0; k < img.text_count; ++k) {
      const ScrText& t = img.texts[k];
      s += std::string(t.code == kScrSizedText ? "sized " : "plain ") + x(u, t.text) + " " +
           p(u, t.pos) + p(u, t.size) + " " + i(t.number) + " in " + box(img, t.box) + "\n";
    }
    for (int k = 0; k < img.block_count; ++k) {
      const ScrBlock& b = img.blocks[k];
      s += "block " + std::string(scr_name(u, b.name)) + " " + p(u, b.pos) + p(u, b.size) +
           " rows " + p(u, b.rows) + " {" + listing::chain(u, b.options) + "} " + i(b.number) +
           " " + i(b.option) + " in " + box(img, b.box) + "\n";
      // A block's columns are the slice of img.columns from first_column, columns entries long.
      for (int c = b.first_column; c < b.first_column + b.columns; ++c) {
        const ScrColumn& col = img.columns[c];
        s += "  column " + decl(u, col.decl) + " lead " + x(u, col.lead) + " {" +
             listing::chain(u, col.formats) + "} " + i(col.option) + " " + p(u, col.exprs) + "\n";
      }
    }
    return s;
  }
};

// A field: declaration, placement, the expression pair, its actions.
std::string field(const std::string& name, const std::string& line, const std::string& body) {
  return "{\n" + name + "\t302\t4\n" + line + ",2\t\"9\"\t1\n0\t1\n" + body + "\n}\n";
}

// In the golden listings, fields come out last-first (B before A, E before C), while boxes and
// texts keep source order.
TEST_F(ScreenGrammarTest, RecordsInTheirOrder) {
  struct Case {
    const char* what;
    std::string text;
    const char* listing;
  } const cases[] = {
      {"fields and texts reversed, empty lines add nothing",
       "0,0\t24,80\n" + field("A", "2", "x = 1") + "\n\n" + field("B", "3", "") +
           "4,1\t8\t1,10\t\"Nom\"\n5,1\t1,10\t\"Code\"\n",
       "box #0 (302=0,302=0)(302=24,302=80) in -\n"
       "field B 302/4/- (302=3,302=2) {306=\"9\"} 1 - (302=0,302=1) in #0 do 3:0\n"
       "field A 302/4/- (302=2,302=2) {306=\"9\"} 1 - (302=0,302=1) in #0 do 1:255 ->2 309=X | 302=1\n"
       "sized 306=\"Nom\" (302=4,302=1)(302=1,302=10) 8 in #0\n"
       "plain 306=\"Code\" (302=5,302=1)(302=1,302=10) - in #0\n"},
      {"boxes in source order, each item linked to its box",
       "0,0\t24,80\tFolder 1,1\t20,70\n<\n1,1\t5,30\t\"Un\"\n" + field("C", "2", "") + ">\n<\n6,1\t5,30\n" +
           field("D", "7", "") + "<\n8,1\t2,10\n9,1\t1,5\t\"T\"\n>\n>\n" + field("E", "20", ""),
       "folder (302=1,302=1)(302=20,302=70)\n"
       "box #0 (302=0,302=0)(302=24,302=80) in -\n"
       "box #1 (302=1,302=1)(302=5,302=30) in #0 [306=\"Un\"]\n"
       "box #2 (302=6,302=1)(302=5,302=30) in #0 [0]\n"
       "box #3 (302=8,302=1)(302=2,302=10) in #2 [0]\n"
       "field E 302/4/- (302=20,302=2) {306=\"9\"} 1 - (302=0,302=1) in #0 do 3:0\n"
       "field D 302/4/- (302=7,302=2) {306=\"9\"} 1 - (302=0,302=1) in #2 do 2:0\n"
       "field C 302/4/- (302=2,302=2) {306=\"9\"} 1 - (302=0,302=1) in #1 do 1:0\n"
       "plain 306=\"T\" (302=9,302=1)(302=1,302=5) - in #3\n"},
      {"a block's columns in source order",
       "0,0\t24,80\n%\n10,1\t12,60\n10,0\t\"T\",\"X\"\tLIG\t3\t5\n\n"
       "{\n1\t\"A10\"\nCA\t378\t10\n0\t0\n\n}\n"
       "{\n2\t\"9\",1\t4\nCB\t302\t4\t9\n0\t0\nCB = 0\n}\n"
       "{\n3\t\"D\"\nCC\t307\t4\n0\t0\n\n}\n%\n",
       "box #0 (302=0,302=0)(302=24,302=80) in -\n"
       "block LIG (302=10,302=1)(302=12,302=60) rows (302=10,302=0) {306=\"T\", 306=\"X\"} 3 5 in #0\n"
       "  column CA 378/10/- lead 302=1 {306=\"A10\"} - (302=0,302=0)\n"
       "  column CB 302/4/9 lead 302=2 {306=\"9\", 302=1} 4 (302=0,302=0)\n"
       "  column CC 307/4/- lead 302=3 {306=\"D\"} - (302=0,302=0)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(screen(c.text), c.listing);
    // The context is emptied between cases, because screen() leaves the compiled unit in place.
    raz_ctx(cmp_ctx());
  }
}

// Folder and Invfol give the same records; no folder clause gives an
// empty node in the root and in the screen's own box.
TEST_F(ScreenGrammarTest, FolderKeywordIsNotRecorded) {
  // The expression pool is taken as raw bytes, from item 1 for count nodes, so the two sources
  // must give byte-identical nodes.
  auto nodes = [&](const std::string& text) {
    EXPECT_EQ(cmp_text(text.c_str(), kSrcScreen), 0);
    EXPECT_EQ(msk_flat(cmp_ctx()), 0);
    const CodeUnit* u = cmp_ctx();
    std::string s(reinterpret_cast<const char*>(gc_item(&u->exp, 1)),
                  static_cast<size_t>(u->exp.count) * sizeof(ExprNode));
    raz_ctx(cmp_ctx());
    return s;
  };
  std::string body = "\n" + field("A", "2", "");
  EXPECT_EQ(nodes("0,0\t24,80\tFolder 1,1\t20,70" + body), nodes("0,0\t24,80\tInvfol 1,1\t20,70" + body));
  ASSERT_EQ(cmp_text(("0,0\t24,80" + body).c_str(), kSrcScreen), 0);
  ASSERT_EQ(msk_flat(cmp_ctx()), 0);
  const CodeUnit* u = cmp_ctx();
  const ExprNode* root = gtep(u, u->entry);
  ASSERT_NE(root->vtype, 0);
  const ExprNode* folder = gtep(u, root->vtype);
  // With no folder clause, the root's vtype still points to a node, but every field of that node
  // is zero.
  EXPECT_EQ(folder->code | folder->oper | folder->first | folder->second | folder->next, 0);
  // The screen's own box, reached through root->next's oper, shares that same empty folder node.
  EXPECT_EQ(gtep(u, gtep(u, root->next)->oper)->vtype, root->vtype);
}

// The statements of a screen's actions: those of the list compile; a
// table statement, a screen statement and a broken line are refused with
// their place.
TEST_F(ScreenGrammarTest, ActionsAcceptOnlyTheirStatements) {
  struct Case {
    const char* what;
    const char* body;
    int error;
    int line;  // of the fault, when refused
  } const cases[] = {
      {"control, calls, files, labels",
       "Integer K\nIf A = 1 Then\n K = 2\nElse\n K = 3\nEndif\nFor K = 1 To 3\n Gosub $L\nNext\n"
       "While K > 0 : K = K - 1 : Wend\nOpeni \"f\"\nSorta A\n$L\nReturn",
       0, 0},
      {"a table read", "K = 1\nRead F Key K1", 5, 7},
      {"a screen statement", "Affzo", 5, 6},
      {"a broken expression", "K = (1", 5, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = "0,0\t24,80\n" + field("A", "2", c.body);
    int r = cmp_text(text.c_str(), kSrcScreen);
    // A refused statement gives -5, and an accepted body gives 0.
    EXPECT_EQ(r, -c.error);
    if (c.error != 0) {
      int line = 0, col = 0;
      stmt_getpos(&line, &col);
      EXPECT_EQ(line, c.line);
      EXPECT_EQ(cmp_ctx()->ins.count, 0);  // the context is emptied
    }
    raz_ctx(cmp_ctx());
    // The error kept by a refused case is cleared so that it cannot carry into the next case.
    raz_err();
  }
}

}  // namespace
}  // namespace tmr
