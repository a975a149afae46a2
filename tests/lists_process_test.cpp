// lists_process_test.cpp - list boxes through the real programs: a
// process compiled by prcomp fills a local table of 20 records and lets
// the user choose one of them with Choose; tamrol talks to the scripted
// test client at protocol levels 66 and 5.
//
// The table ART: NUM (integer, key K1) and NOM (text of 10); record n
// holds NUM n and NOM "n" followed by the n-th capital letter.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/tables/tables.h"
#include "data/table_open/fde_testkit.h"
#include "tests/support/app_testkit.h"
#include "tests/support/program_run.h"
#include "tests/support/runtime_app.h"
#include "tests/support/sql_kind_app.h"
#include "tests/support/test_support.h"
#include "tests/uiclient/uic_client.h"
#include "tests/uiclient/uic_codec.h"

namespace tmr {
namespace {

namespace fs = std::filesystem;

const char* const kTable =
    "#<TmrFL> @(#) 1.0.0.0 Articles\nART\n\n2\n2\nNUM\t3\t0\t1\t\nNOM\t7\t10\t1\t\n1\nK1\t2\tNUM\n";

// The records written, then the text "A" (what follows is shown).
const char* const kHead =
    "#<TmrTL> @(#) 1.0.0.0 Liste\n"
    "tmrifs = \";\"\n"
    "Openo \"OUT\", 0\n"
    "File \"ART\" [T]\n"
    "Integer i\n"
    "i = 1\n"
    "While i <= 20\n"
    "  [T]NUM = i\n"
    "  [T]NOM = \"n\" + chr$(64 + i)\n"
    "  Write [T]\n"
    "  i = i + 1\n"
    "Wend\n"
    "Nap \"A\"\n";

// The table NOD: ID, PAR (the ID of its parent, 0 for a root) and NOM;
// keys K1 (ID) and K2 (PAR, ID). Its records, written in K2's order:
// Europe and Asie, France and Italie under Europe, Japon under Asie,
// Paris under France.
const char* const kNodes =
    "#<TmrFL> @(#) 1.0.0.0 Noeuds\nNOD\n\n2\n3\nID\t3\t0\t1\t\nPAR\t3\t0\t1\t\nNOM\t7\t10\t1\t\n"
    "2\nK1\t2\tID\nK2\t2\tPAR+ID\n";
const char* const kNodesWrite =
    "File \"NOD\" [N]\n"
    "Integer k\n"
    "Char nom(10)(6)\n"
    "nom(0) = \"Europe\"\nnom(1) = \"Asie\"\nnom(2) = \"France\"\n"
    "nom(3) = \"Italie\"\nnom(4) = \"Japon\"\nnom(5) = \"Paris\"\n"
    "Integer par(6)\n"
    "par(2) = 1\npar(3) = 1\npar(4) = 2\npar(5) = 3\n"
    "For k = 0 To 5\n"
    "  [N]ID = k + 1\n"
    "  [N]PAR = par(k)\n"
    "  [N]NOM = nom(k)\n"
    "  Write [N]\n"
    "Next k\n";

// A key value of NOD's K2 as the runtime sends it: PAR, then ID when
// given (a key level above the leaves has PAR alone).
uic::Bytes node_key(int par, int id = -1) {
  uic::Bytes b = {static_cast<uint8_t>(id < 0 ? 1 : 2), 0x2E, 0};
  uic::put32(&b, par);
  if (id >= 0) {
    b.insert(b.end(), {0x2E, 0});
    uic::put32(&b, id);
  }
  return b;
}

// The key value of NUM n as the runtime sends it (one part, an integer).
uic::Bytes num_key(int n) {
  uic::Bytes b = {1, 0x2E, 0};
  uic::put32(&b, n);
  return b;
}

// The values of a row of T as an old client sends them back: NUM n and
// NOM "n" followed by the n-th capital letter.
uic::Bytes num_nom_values(int n) {
  uic::Bytes b = {2, 0x2E, 0};
  uic::put32(&b, n);
  const uic::Bytes nom = {0x7A, 2, 0, 'n', 0, static_cast<uint8_t>('@' + n), 0, 0};
  b.insert(b.end(), nom.begin(), nom.end());
  return b;
}

class ListsProcess : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.ok());
    testkit::TestApp a = testkit::test_app(TMR_INSTALL_TREE, inst_, root_ + "/reg", {"FIL", "ECR", "MCHTRA"},
                                           testkit::kNoLogonEnv);
    ASSERT_EQ(a.why, "");
    env_ = a.env;
    app_ = a.app;
    std::ofstream(app_ + "/FIL/ART.srf", std::ios::binary) << kTable;
    testkit::RunResult r = testkit::run({TMR_TABSYNC, "-s", "APP", "ART"}, env_, 1);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }

  // The screen FICHE: one field, REF (text of 10) on line 2.
  void screen() {
    std::ofstream(app_ + "/ECR/FICHE.srm", std::ios::binary)
        << "#<TmrVL> @(#) 1.0.0.0 Fiche\n0,0\t24,80\n{\nREF\t378\t10\n2,2\t\"A10\"\t1\n0\t1\n\n}\n";
    testkit::RunResult r = testkit::run({TMR_SCRCOMP, "APP", "FICHE"}, env_, 1);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }

  void compile(const std::string& body) {
    testkit::RunResult r =
        testkit::app_compile(TMR_PRCOMP, env_, inst_, "MENU", std::string(kHead) + body);
    ASSERT_EQ(r.status, 0) << r.out;
  }

  // Runs MENU at the test's level to its end; the frames after the text
  // "A" go to *shown as "name: hex" lines.
  void run(std::vector<std::string>* shown) {
    const int level = GetParam();
    c_.level = level;
    ASSERT_TRUE(c_.start(TMR_TAMROL, {"APP"}, env_)) << c_.error;
    std::vector<std::string> lines(17);
    lines[0] = "APP";
    char l2[8];
    std::snprintf(l2, sizeof l2, "150%03d", level);
    lines[1] = l2;
    ASSERT_TRUE(c_.send_lines(lines)) << c_.error;
    bool after = false;
    while (!c_.model.ended) {
      uic::Frame f;
      ASSERT_TRUE(c_.next(&f)) << c_.error << "\n" << c_.transcript << c_.stderr_text();
      if (f.name() == "14/26") {
        after = true;
        continue;
      }
      if (after) shown->push_back(f.name() + ": " + uic::to_hex(f.body.data(), static_cast<int>(f.body.size())));
    }
    c_.drain();
    EXPECT_EQ(c_.wait_exit(10000), 0) << c_.stderr_text();
  }

  void answer(int code, const uic::Bytes& data = {}) {
    uic::DialogAnswer a;
    a.code = code;
    a.data = data;
    c_.dialogs.push_back(a);
  }

  // The table NOD (kNodes), empty.
  void nodes() {
    std::ofstream(app_ + "/FIL/NOD.srf", std::ios::binary) << kNodes;
    testkit::RunResult r = testkit::run({TMR_TABSYNC, "-s", "APP", "NOD"}, env_, 1);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }

  static std::string rows(const std::vector<std::string>& shown) {
    std::string all;
    for (const std::string& x : shown)
      if (x.rfind("14/1/43:", 0) == 0) all += x + "\n";
    return all;
  }

  static int count(const std::vector<std::string>& shown, const std::string& name) {
    int n = 0;
    for (const std::string& s : shown) n += s.compare(0, name.size() + 1, name + ":") == 0;
    return n;
  }

  testkit::TempDir tmp_{"tmrlists"};
  std::string root_ = tmp_.path(), inst_ = root_ + "/inst", app_;
  std::vector<std::string> env_;
  uic::Client c_;
};

// The rows sent stop where the client says so when it is asked (every
// 40 / 8 = 5 rows) and at the row limit tmrmxl; an empty selection sends
// no row and does not wait (status 0, fstat 4).
TEST_P(ListsProcess, RowLimitAndAskEveryFewRows) {
  struct Case {
    int limit;
    std::vector<int> asks;  // the client's answers to the asks
    int rows, asked;
  };
  const Case cases[] = {
      {9999, {1, 1, 0}, 15, 3},  // the client stops after three asks
      {12, {1, 1, 1}, 12, 2},    // the limit stops first
      {9999, {1, 1, 1, 1}, 20, 4},
  };
  std::string body;
  for (const Case& k : cases) {
    body += "tmrmxl = " + std::to_string(k.limit) + "\n"
            "Choose [T] Using [T]NUM, [T]NOM Sized (40, 20)\n"
            "Wrseq status\n";
    for (int a : k.asks) c_.ask_answers.push_back(a);
    answer(45);
  }
  body += "Choose [T] Where [T]NUM > 30 Using [T]NUM Sized (40, 20)\n"
          "Wrseq status, fstat\n";
  compile(body);
  std::vector<std::string> shown;
  run(&shown);
  // Cut the transcript at each box's end (14/20).
  std::vector<std::vector<std::string>> lists(1);
  for (const std::string& s : shown) {
    lists.back().push_back(s);
    if (s.rfind("14/20:", 0) == 0) lists.emplace_back();
  }
  ASSERT_EQ(lists.size(), 5u) << ::testing::PrintToString(shown);
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(count(lists[k], "14/1/43"), cases[k].rows) << k;
    EXPECT_EQ(count(lists[k], "17/16"), cases[k].asked) << k;
  }
  EXPECT_EQ(count(lists[3], "14/1/43"), 0);
  EXPECT_EQ(count(lists[3], "14/30"), 0);
  EXPECT_EQ(testkit::slurp(app_ + "/OUT"), "45\n45\n45\n0;4\n");
}

// The box and its rows byte for byte: the box announced with its title and
// size, the column titles and second texts, the rows between 14/36 and
// 14/37 (NUM and NOM packed, then the record's key); the row for which the
// Starting condition holds is sent back as chosen (14/46). The client's
// answers: a key of a record the Where condition leaves out (NUM 18) and a
// key with a byte after its value are refused (the list asks again); the
// key of row 7 brings that record back and is shown as chosen. The list's
// 38 sends five rows more once and asks again; its 45 with a row's key
// brings that record back, makes the list the current one and ends Choose.
TEST_P(ListsProcess, ChosenRowBroughtBackForgedKeyRefused) {
  compile(
      "Choose [T] Where [T]NUM <= 3 Using [T]NUM Titled \"No\", [T]NOM Sized (40, 20) Titled \"Choix\" Starting At [T]NUM = 2\n"
      "Wrseq status, fstat, [T]NUM, [T]NOM\n"
      "Choose [T] Where [T]NUM <= 15 Using [T]NUM, [T]NOM Sized (80, 20)\n"
      "Wrseq status, fstat, [T]NUM, [T]NOM\n"
      "Choose [T] Where [T]NUM <= 15 Using [T]NUM, [T]NOM Sized (40, 20)\n"
      "Wrseq status, fstat, [T]NUM, [T]NOM, currbox\n");
  answer(28, num_key(3));
  uic::Bytes trailing = num_key(7);
  trailing.push_back(0);
  c_.ask_answers.push_back(1);
  answer(28, num_key(18));
  answer(28, trailing);
  answer(28, num_key(7));
  c_.ask_answers.push_back(0);
  c_.ask_answers.push_back(0);
  for (const auto& [code, key] : {std::pair{38, 0}, {45, 9}}) {
    uic::DialogAnswer a;
    a.code = code;
    if (key != 0) a.data = num_key(key);
    a.desig = {2, 34, 1, 0, 0, 0};
    c_.dialogs.push_back(a);
  }
  std::vector<std::string> shown;
  run(&shown);
  ASSERT_GE(shown.size(), 11u) << ::testing::PrintToString(shown);
  std::string first;
  for (size_t k = 0; k < 11; ++k) first += shown[k] + "\n";
  auto row = [](int n) {
    char letter[3];
    std::snprintf(letter, sizeof letter, "%02x", 0x40 + n);
    const std::string num = "00 00 00 00 0" + std::to_string(n);  // size code, BE32
    return "14/1/43: 0e 01 2b 02 22 01 00 00 00 00 0" + std::to_string(n) + " 00 00 02 00 00 00 0f 02 2e " +
           num + " 7a 02 00 6e 00 " + letter + " 00 00 00 07 01 2e " + num + " 00 01 00\n";
  };
  EXPECT_EQ(first,
            "14/1/87: 0e 01 57 02 00 00 00 00 00 00 09 00 07 26 43 48 4f 4f 53 45 00 02 00 00 00 02 00 00\n"
            "14/1/42: 0e 01 2a 02 22 01 00 00 00 01 00 09 02 7a 00 00 00 7a 00 00 00\n"
            "14/1/42: 0e 01 2a 02 22 01 00 00 00 00 00 0d 02 7a 02 00 4e 00 6f 00 00 7a 00 00 00\n"
            "14/60: 0e 3c 02 00 00 00 00 00 00\n"
            "14/36: 0e 24 02 22 01 00 00 00\n" +
                row(1) + row(2) + row(3) +
                "14/37: 0e 25 02 22 01 00 00 00\n"
                "14/46: 0e 2e 02 22 01 00 00 00 00 07 01 2e 00 00 00 00 02\n"
                "14/30: 0e 1e 02 22 01 00 00 00\n");
  std::string asked;
  for (size_t k = 11; k < shown.size(); ++k)
    if (shown[k].rfind("14/30:", 0) == 0 || shown[k].rfind("14/46:", 0) == 0) asked += shown[k] + "\n";
  const std::string ask = "14/30: 0e 1e 02 22 01 00 00 00\n";
  EXPECT_EQ(asked, "14/46: 0e 2e 02 22 01 00 00 00 00 07 01 2e 00 00 00 00 03\n" + ask + ask + ask +
                       "14/46: 0e 2e 02 22 01 00 00 00 00 07 01 2e 00 00 00 00 07\n" + ask + ask);
  EXPECT_EQ(count(shown, "14/1/43"), 3 + 15 + 10);
  EXPECT_EQ(testkit::slurp(app_ + "/OUT"), "28;0;3;nC\n28;0;7;nG\n45;0;9;nI;_wsl\n");
}

// A list has room for 17 columns: an 18th is an error of the statement
// (50), raised before anything is shown.
TEST_P(ListsProcess, SeventeenColumnsAtMost) {
  auto columns = [](int n) {
    std::string s = "[T]NUM";
    for (int k = 1; k < n; ++k) s += ", [T]NUM";
    return s;
  };
  compile("Choose [T] Using " + columns(17) + "\n"
          "Wrseq status\n"
          "Onerrgo E1\n"
          "Choose [T] Using " + columns(18) + "\n"
          "Wrseq \"passe\"\n"
          "End\n"
          "E1\n"
          "Wrseq errn\n");
  answer(45);
  std::vector<std::string> shown;
  run(&shown);
  EXPECT_EQ(count(shown, "14/36"), 1);
  EXPECT_EQ(count(shown, "14/1/43"), 10);  // asked after 10 rows, the client stops
  EXPECT_EQ(testkit::slurp(app_ + "/OUT"), "45\n50\n");
}

// The lists of a box: Listbox declares one in a box of its own (designated
// by the box's code from level 2), Fillbox fills it (asked
// every 5 rows: the client stops after 10), Pick waits for a choice (17/24;
// a key of a row not sent, NUM 12, is refused and asked again), Setlbox
// sends the current record's key. Boxinp on the list's box (no pages)
// waits with no field: 38 sends more rows and asks again, 45 with a key
// the list never sent asks again, 45 with a row's key brings it back,
// makes the list the current one and ends the wait with 45. Pickbox's list
// takes its key column as each row's text and is neither limited by
// tmrmxl nor asked. A list not declared is error 36.
TEST_P(ListsProcess, BoxListFilledPickedAndSet) {
  compile(
      "Integer s\n"
      "Listbox L [T]NUM, [T]NOM Sized (40, 20) Titled \"Liste\" As [LB]\n"
      "Fillbox [LB] L\n"
      "Pick [LB] L\n"
      "Wrseq status, fstat, [T]NUM, [T]NOM\n"
      "Setlbox [LB] L\n"
      "Pick [LB]\n"
      "Wrseq status\n"
      "Boxinp [LB] Using s\n"
      "Wrseq s, [T]NUM, [T]NOM, currbox\n"
      "tmrmxl = 3\n"
      "Pickbox P [T]NUM, [T]NOM As [PB]\n"
      "Fillbox [PB] P\n"
      "Onerrgo E1\n"
      "Pick [LB] M\n"
      "End\n"
      "E1\n"
      "Wrseq errn\n");
  c_.ask_answers = {1, 0, 0};
  answer(28, num_key(12));
  answer(28, num_key(4));
  answer(7);
  for (const auto& [code, key] : {std::pair{38, 0}, {45, 19}, {45, 12}}) {
    uic::DialogAnswer a;
    a.code = code;
    if (key != 0) a.data = num_key(key);
    a.desig = {2, 0, 0, 0, 0, 0};
    c_.dialogs.push_back(a);
  }
  std::vector<std::string> shown;
  run(&shown);
  // The frames of each box's list, by the designation after the head
  // (two bytes, three for 14/1/n): box 2, then 3.
  std::vector<std::string> lb, pb;
  for (const std::string& x : shown) {
    const size_t hex = x.find(": ") + 2;
    const size_t at = hex + (x.rfind("14/1/", 0) == 0 ? 9 : 6);
    if (x.compare(at, 17, "02 00 00 00 00 00") == 0) lb.push_back(x);
    if (x.compare(at, 17, "03 00 00 00 00 00") == 0) pb.push_back(x);
  }
  EXPECT_EQ(count(lb, "14/1/43"), 15) << ::testing::PrintToString(shown);
  EXPECT_EQ(count(lb, "17/16"), 3);
  EXPECT_EQ(count(lb, "17/24"), 3);
  std::string asked;
  for (const std::string& x : lb)
    if (x.rfind("14/30:", 0) == 0) asked += x + "\n";
  const std::string box = "14/30: 0e 1e 02 00 00 00 00 00\n";
  EXPECT_EQ(asked, box + box + box);  // first, after 38, after key 19
  std::string set;
  for (const std::string& x : lb)
    if (x.rfind("14/46:", 0) == 0) set += x + "\n";
  EXPECT_EQ(set, "14/46: 0e 2e 02 00 00 00 00 00 00 07 01 2e 00 00 00 00 04\n");
  EXPECT_EQ(count(pb, "14/1/43"), 20) << ::testing::PrintToString(shown);
  EXPECT_EQ(count(pb, "17/16"), 0);
  // A pick row: the key column's text ("1"), NOM packed after the key.
  ASSERT_GE(pb.size(), 4u);
  EXPECT_EQ(pb[0] + "\n" + pb[1] + "\n" + pb[2] + "\n" + pb[3] + "\n",
            "14/60: 0e 3c 03 00 00 00 00 00 00\n"
            "14/45: 0e 2d 03 00 00 00 00 00\n"
            "14/36: 0e 24 03 00 00 00 00 00\n"
            "14/1/43: 0e 01 2b 03 00 00 00 00 00 00 01 00 00 03 00 01 31 00 09 01 7a 02 00 6e 00 41"
            " 00 00 00 07 01 2e 00 00 00 00 01 00 01 00\n");
  EXPECT_EQ(testkit::slurp(app_ + "/OUT"), "28;0;4;nD\n7\n45;12;nL;L\n36\n");
}

// The lists of a dialog box (a Leftbox among them, a pick list): declared
// with the box (from level 2
// designated by the box's code, 34 and the list's position; its second
// texts sent, 14/1/42 above level 65; its title, 14/51), reached by
// Fillbox and Pick through the box's and the list's names. A box declared
// without pages has its lists too: Boxinp on it takes 45 with a row's key
// to its list (box 3, 34, 1): the row brought back, the wait ended.
TEST_P(ListsProcess, DialogBoxLists) {
  screen();
  compile(
      "Integer s\n"
      "Dlgbox Mask \"FICHE\" [M:FICHE] Listbox L [T]NUM Sized (40, 20) Titled \"Un\""
      " Listbox M [T]NOM Sized (40, 20) Leftbox P [T]NUM, [T]NOM As [D]\n"
      "Fillbox [D] M\n"
      "Pick [D] M\n"
      "Wrseq status, [T]NUM, [T]NOM\n"
      "Fillbox [D] P\n"
      "Dlgbox \"a\" From \"b\" At \"c\" Mask \"FICHE\" [M:FICHE] Listbox L [T]NUM Sized (40, 20) As [E]\n"
      "Fillbox [E] L\n"
      "Boxinp [E] Using s\n"
      "Wrseq s, [T]NUM, currbox\n");
  c_.ask_answers = {0, 0};
  answer(28, num_key(2));
  uic::DialogAnswer to_e;
  to_e.code = 45;
  to_e.data = num_key(4);
  to_e.desig = {3, 34, 1, 0, 0, 0};
  c_.dialogs.push_back(to_e);
  std::vector<std::string> shown;
  run(&shown);
  const bool raw = GetParam() > 65;  // the second texts from level 66
  std::string head;
  for (size_t k = 0; k < shown.size() && k < (raw ? 6u : 3u); ++k) head += shown[k] + "\n";
  EXPECT_EQ(head,
            std::string(raw ? "14/1/42: 0e 01 2a 02 22 01 00 00 00 01 00 05 01 7a 00 00 00\n" : "") +
            "14/51: 0e 33 02 22 01 00 00 00 00 04 00 02 55 6e\n" +
            (raw ? "14/1/42: 0e 01 2a 02 22 02 00 00 00 01 00 05 01 7a 00 00 00\n"
                   "14/1/42: 0e 01 2a 02 22 03 00 00 00 01 00 09 02 7a 00 00 00 7a 00 00 00\n"
                 : "") +
            "14/60: 0e 3c 02 00 00 00 00 00 03\n"
            "14/45: 0e 2d 02 22 02 00 00 00\n");
  // M: 5 rows, then the client stops at the ask; the Leftbox P, a pick
  // list, all 20 rows unasked.
  EXPECT_EQ(count(shown, "14/1/43"), 30);
  EXPECT_EQ(count(shown, "17/16"), 2);
  EXPECT_EQ(count(shown, "17/24"), 1);
  EXPECT_EQ(testkit::slurp(app_ + "/OUT"), "28;2;nB\n45;4;L\n");
}

// The answers of a dialog box's list during an input pass: 38 sends the
// rows after those sent (numbered on), a row chosen (37 with its key) is
// sent back to the list (14/46) and brings its record back, a key the
// list did not send is not taken (nothing sent back); the field is asked
// for again after each, and the pass goes on. In the next pass 45 with a
// key brings its record back without sending it back, makes that list the
// current one and ends the pass with 45 (a key never sent: asked again).
TEST_P(ListsProcess, DialogListAnswersDuringInput) {
  screen();
  compile(
      "Dlgbox Mask \"FICHE\" [M:FICHE] Listbox L [T]NUM Sized (40, 20) As [D]\n"
      "Fillbox [D] L\n"
      "Saizo [M:FICHE]\n"
      "Wrseq status, fstat, [T]NUM, [T]NOM\n"
      "Saizo [M:FICHE]\n"
      "Wrseq status, [T]NUM, [T]NOM, currbox\n");
  c_.ask_answers = {0, 0};
  const uic::Bytes list = {2, 34, 1, 0, 0, 0};
  auto to_list = [&](int code, const uic::Bytes& data) {
    uic::DialogAnswer a;
    a.code = code;
    a.data = data;
    a.desig = list;
    c_.dialogs.push_back(a);
  };
  to_list(38, {});
  to_list(37, num_key(19));
  to_list(37, num_key(8));
  answer(4);
  to_list(45, num_key(12));
  to_list(45, num_key(9));
  std::vector<std::string> shown;
  run(&shown);
  std::string rows;
  for (const std::string& x : shown)
    if (x.rfind("14/1/43:", 0) == 0) rows += x.substr(9 + 3 * 3 + 6 * 3, 5) + " ";  // its row number
  EXPECT_EQ(rows, "00 01 00 02 00 03 00 04 00 05 00 06 00 07 00 08 00 09 00 0a ") << ::testing::PrintToString(shown);
  EXPECT_EQ(count(shown, "14/30"), 6);
  std::string asked;
  for (const std::string& x : shown)
    if (x.rfind("14/30:", 0) == 0 || x.rfind("14/46:", 0) == 0) asked += x + "\n";
  const std::string ref = "14/30: 0e 1e 02 01 00 01 00 00\n";
  EXPECT_EQ(asked, ref + ref + ref +  // first, after 38, after key 19 (never sent)
                       "14/46: 0e 2e 02 22 01 00 00 00 00 07 01 2e 00 00 00 00 08\n" +  // key 8 sent back to L
                       ref +               // after key 8
                       ref + ref)          // the next pass; after 45 with key 12 (never sent)
      << ::testing::PrintToString(shown);
  EXPECT_EQ(testkit::slurp(app_ + "/OUT"), "4;0;8;nH\n45;9;nI;L\n");
}

// Past the field and the buttons an input pass enters the box's current
// list (currbox): 38 sends more rows and asks again, a key the list never
// sent is refused (asked again, nothing sent back), a row chosen (37) is
// sent back to the list (14/46) and brings its record back; for a client
// above level 2 the pass then ends with 55, and the next pass begun with zonsui "-" takes the list's answer
// back: that list becomes the current one again and the pass ends with its
// code, asking nothing.
TEST_P(ListsProcess, BoxPassEntersTheCurrentList) {
  screen();
  compile(
      "Dlgbox Mask \"FICHE\" [M:FICHE] Button \"OK\" Coded 4 Listbox L [T]NUM Sized (40, 20)"
      " Listbox M [T]NOM Sized (40, 20) As [D]\n"
      "Fillbox [D] M\n"
      "currbox = \"M\"\n"
      "Saizo [M:FICHE]\n"
      "Wrseq status, fstat, [T]NUM, currbox\n"
      "currbox = \"L\"\n"
      "zonsui = \"-\"\n"
      "Saizo [M:FICHE]\n"
      "Wrseq status, currbox, \"[\" + zonsui + \"]\"\n");
  c_.ask_answers = {0, 0};
  const uic::Bytes m = {2, 34, 2, 0, 0, 0};
  auto to_m = [&](int code, const uic::Bytes& data) {
    uic::DialogAnswer a;
    a.code = code;
    a.data = data;
    a.desig = m;
    c_.dialogs.push_back(a);
  };
  answer(1);  // REF
  answer(1);  // the button
  to_m(38, {});
  to_m(37, num_key(50));
  to_m(37, num_key(8));
  std::vector<std::string> shown;
  run(&shown);
  std::string asked;
  for (const std::string& x : shown)
    if (x.rfind("14/30:", 0) == 0 || x.rfind("14/46:", 0) == 0) asked += x + "\n";
  EXPECT_EQ(asked,
            "14/30: 0e 1e 02 01 00 01 00 00\n"  // REF
            "14/30: 0e 1e 02 21 01 01 00 00\n"  // the button
            "14/30: 0e 1e 02 22 02 00 00 00\n"  // M
            "14/30: 0e 1e 02 22 02 00 00 00\n"  // M again after 38
            "14/30: 0e 1e 02 22 02 00 00 00\n"  // M again: key 50 was never sent
            "14/46: 0e 2e 02 22 02 00 00 00 00 07 01 2e 00 00 00 00 08\n")  // key 8 sent back to M
      << ::testing::PrintToString(shown);
  EXPECT_EQ(count(shown, "14/1/43"), 10);
  EXPECT_EQ(testkit::slurp(app_ + "/OUT"), "55;0;8;M\n37;M;[]\n");
}

// A list's 38 and 45 are answered once, by the dialog wait, whoever
// waits: Pick and the box pass's list. 38 sends five rows more (then
// asks) and asks again; 45 with a row's key brings that row back and makes
// the list the current one; Pick then waits again, the box pass ends (55,
// as for a row chosen).
TEST_P(ListsProcess, ListAnswersTakenOnceInTheDialogWait) {
  screen();
  compile(
      "Dlgbox Mask \"FICHE\" [M:FICHE] Button \"OK\" Coded 4 Listbox M [T]NUM, [T]NOM Sized (40, 20) As [D]\n"
      "Fillbox [D] M\n"
      "Pick [D] M\n"
      "Wrseq status, [T]NUM, [T]NOM, currbox\n"
      "Saizo [M:FICHE]\n"
      "Wrseq status, [T]NUM, [T]NOM, currbox\n");
  c_.ask_answers = {0, 0, 0};
  auto to_m = [&](int code, int key) {
    uic::DialogAnswer a;
    a.code = code;
    if (key != 0) a.data = num_key(key);
    a.desig = {2, 34, 1, 0, 0, 0};
    c_.dialogs.push_back(a);
  };
  to_m(38, 0);  // Pick
  to_m(45, 3);
  to_m(28, 4);
  answer(1);  // REF
  answer(1);  // the button
  to_m(38, 0);  // the box pass's list
  to_m(45, 8);
  std::vector<std::string> shown;
  run(&shown);
  std::string rows, asked;
  for (const std::string& x : shown) {
    if (x.rfind("14/1/43:", 0) == 0) rows += x.substr(9 + 3 * 3 + 6 * 3, 5) + " ";  // its row number
    if (x.rfind("14/30:", 0) == 0 || x.rfind("17/24:", 0) == 0 || x.rfind("14/46:", 0) == 0) asked += x + "\n";
  }
  EXPECT_EQ(rows,
            "00 01 00 02 00 03 00 04 00 05 00 06 00 07 00 08 00 09 00 0a 00 0b 00 0c 00 0d 00 0e 00 0f ")
      << ::testing::PrintToString(shown);
  const std::string pick = "17/24: 11 18 02 22 01 00 00 00\n", m = "14/30: 0e 1e 02 22 01 00 00 00\n";
  EXPECT_EQ(asked, pick + pick + pick +  // first, after 38, after 45
                       "14/30: 0e 1e 02 01 00 01 00 00\n"  // REF
                       "14/30: 0e 1e 02 21 01 01 00 00\n" +  // the button
                       m + m);  // M, again after 38
  EXPECT_EQ(count(shown, "17/16"), 3);
  EXPECT_EQ(testkit::slurp(app_ + "/OUT"), "28;4;nD;M\n55;8;nH;M\n");
}

// Setmode records Fillbox (its number, the box's name, the list's name)
// instead of filling the list: nothing reaches the client.
TEST_P(ListsProcess, SetmodeRecordsFillbox) {
  compile(
      "Integer PIL(2), ACT(2), ITDIND(2), ITDRNG(2), ITDCOD(2), ITDRAC(2)\n"
      "Char ABV(5)(2), ZON(12)(2), ITDCOM(40)(2)\n"
      "Listbox L [T]NUM As [LB]\n"
      "Setmode PIL, ACT, ABV, ZON\n"
      "Fillbox [LB] L\n"
      "Setmode\n"
      "Wrseq PIL(0), ACT(0), ABV(0), ZON(0)\n");
  std::vector<std::string> shown;
  run(&shown);
  EXPECT_EQ(count(shown, "14/45"), 0);
  EXPECT_EQ(count(shown, "14/1/43"), 0);
  EXPECT_EQ(testkit::slurp(app_ + "/OUT"), "1;98;LB;L\n");
}

// A box's list reads the table it was made over, not whatever its slot
// holds later: once that table is closed, Fillbox, Pick and Setlbox are
// error 7 (the table's abbreviation), also when another table (OTH, three
// records of its own) was opened since in the slot it left.
TEST_P(ListsProcess, ClosedTableIsNotListed) {
  std::ofstream(app_ + "/FIL/OTH.srf", std::ios::binary)
      << "#<TmrFL> @(#) 1.0.0.0 Autres\nOTH\n\n1\n1\nCOD\t3\t0\t1\t\n1\nK1\t1\tCOD\n";
  testkit::RunResult sync = testkit::run({TMR_TABSYNC, "-s", "APP", "OTH"}, env_, 1);
  ASSERT_EQ(sync.status, 0) << sync.out << sync.err;
  std::string body =
      "Listbox L [T]NUM As [LB]\n"
      "Close File [T]\n";
  const char* const stmts[] = {"Fillbox [LB] L", "Pick [LB] L", "Setlbox [LB] L"};
  for (int k = 0; k < 2; ++k) {
    for (int s = 0; s < 3; ++s) {
      const std::string label = "E" + std::to_string(k) + std::to_string(s);
      body += "Onerrgo " + label + "\n" + stmts[s] + "\nWrseq \"passe\"\n" + label + "\nWrseq errn\n";
    }
    if (k == 0)
      body += "File \"OTH\" [U]\n"
              "For i = 1 To 3\n"
              "  [U]COD = 100 + i\n"
              "  Write [U]\n"
              "Next i\n";
  }
  compile(body);
  answer(7);
  std::vector<std::string> shown;
  run(&shown);
  EXPECT_EQ(count(shown, "14/36"), 0) << ::testing::PrintToString(shown);
  EXPECT_EQ(count(shown, "14/1/43"), 0);
  EXPECT_EQ(count(shown, "17/24"), 0);
  EXPECT_EQ(count(shown, "14/46"), 0);
  EXPECT_EQ(testkit::slurp(app_ + "/OUT"), "7\n7\n7\n7\n7\n7\n");
}

// The hex of a 14/1/43 row of box 2's list: its number, the byte after it,
// its text (ASCII, as the runtime sends a short one), the count byte and packed values (hex), its key, and
// the key it is sent under (none: the single 0).
std::string tree_row(int row, int node, const std::string& text, const std::string& vals,
                     const uic::Bytes& key, const uic::Bytes& under = {}) {
  uic::Bytes b = {0x0E, 0x01, 0x2B, 0x02, 0, 0, 0, 0, 0, static_cast<uint8_t>(row >> 8),
                  static_cast<uint8_t>(row), static_cast<uint8_t>(node)};
  const auto n = static_cast<uint8_t>(text.size());
  b.insert(b.end(), {0, static_cast<uint8_t>(n + 2), 0, n});
  b.insert(b.end(), text.begin(), text.end());
  std::string hex = uic::to_hex(b.data(), static_cast<int>(b.size())) + " " + vals;
  uic::Bytes k = {static_cast<uint8_t>(key.size() >> 8), static_cast<uint8_t>(key.size())};
  k.insert(k.end(), key.begin(), key.end());
  if (under.empty()) {
    k.insert(k.end(), {0, 1, 0});
  } else {
    k.insert(k.end(), {0x01, 0xF4});
    k.insert(k.end(), under.begin(), under.end());
    k.resize(k.size() + 500 - under.size());
  }
  return "14/1/43: " + hex + " " + uic::to_hex(k.data(), static_cast<int>(k.size()));
}

class ListsTree : public ListsProcess {};

// A tree list reads its table through the key of its hierarchy: Fillbox
// sends the children of the current record (ID 0: the roots), each a row
// with the byte 1, its first column as its text and its whole key; the
// client's 38 with a row's key sends that record's children, carrying the
// key they are under; a key no row had (Japon's, never sent) sends
// nothing; the key of a row answered brings its record back. tmrmxl limits
// the rows of a tree.
TEST_P(ListsTree, ChildrenSentUnderTheirParent) {
  nodes();
  compile(std::string(kNodesWrite) +
          "Treebox L [N]NOM, [N]ID Sized (40, 20) With [N]K2 = [N]ID As [TB]\n"
          "[N]ID = 0\n"
          "Fillbox [TB] L\n"
          "Pick [TB] L\n"
          "Wrseq status, fstat, [N]ID, [N]NOM\n"
          "tmrmxl = 1\n"
          "[N]ID = 1\n"
          "Fillbox [TB] L\n");
  answer(38, node_key(0, 1));
  answer(38, node_key(2, 5));
  answer(38, node_key(1, 3));
  answer(28, node_key(3, 6));
  std::vector<std::string> shown;
  run(&shown);
  EXPECT_EQ(rows(shown),
            tree_row(1, 1, "Europe", "00 01 00", node_key(0, 1)) + "\n" +
                tree_row(2, 1, "Asie", "00 01 00", node_key(0, 2)) + "\n" +
                tree_row(3, 1, "France", "00 01 00", node_key(1, 3), node_key(0, 1)) + "\n" +
                tree_row(4, 1, "Italie", "00 01 00", node_key(1, 4), node_key(0, 1)) + "\n" +
                tree_row(5, 1, "Paris", "00 01 00", node_key(3, 6), node_key(1, 3)) + "\n" +
                tree_row(1, 1, "France", "00 01 00", node_key(1, 3)) + "\n")
      << ::testing::PrintToString(shown);
  EXPECT_EQ(count(shown, "17/24"), 4);
  EXPECT_EQ(count(shown, "17/16"), 0);
  EXPECT_EQ(testkit::slurp(app_ + "/OUT"), "28;0;6;Paris\n");
}

// A pick list shows one key level at a time. Fillbox reads through the
// key its argument names (K2: PAR, ID; a key the table does not have is
// error 21): one row a value of PAR, the byte 1, PAR as its text, PAR
// alone as its key; the client's 38 with one of these keys sends the
// leaves under it (ID as their text, NOM packed, the whole key, the key
// they are under); a key no row had (PAR 5) sends nothing; a leaf
// answered brings its record back.
TEST_P(ListsTree, PickListOneKeyLevelAtATime) {
  nodes();
  compile(std::string(kNodesWrite) +
          "Pickbox P [N]PAR, [N]ID, [N]NOM Sized (40, 20) As [PB]\n"
          "Fillbox [PB] P Hint Key \"K2\"\n"
          "Pick [PB] P\n"
          "Wrseq status, fstat, [N]ID, [N]NOM\n"
          "Onerrgo E1\n"
          "Fillbox [PB] P Hint Key \"K9\"\n"
          "End\n"
          "E1\n"
          "Wrseq errn, errm\n");
  answer(38, node_key(1));
  answer(38, node_key(5));
  answer(28, node_key(1, 4));
  std::vector<std::string> shown;
  run(&shown);
  // A leaf's values: NOM packed (a count byte 1, then the text).
  auto nom = [](const std::string& text) {
    const auto n = static_cast<uint8_t>(text.size());
    uic::Bytes b = {0, static_cast<uint8_t>(2 * n + 5), 1, 0x7A, n, 0};
    for (char c : text) b.insert(b.end(), {static_cast<uint8_t>(c), 0});
    b.push_back(0);
    return uic::to_hex(b.data(), static_cast<int>(b.size()));
  };
  EXPECT_EQ(rows(shown),
            tree_row(1, 1, "0", "00 01 00", node_key(0)) + "\n" +
                tree_row(2, 1, "1", "00 01 00", node_key(1)) + "\n" +
                tree_row(3, 1, "2", "00 01 00", node_key(2)) + "\n" +
                tree_row(4, 1, "3", "00 01 00", node_key(3)) + "\n" +
                tree_row(5, 0, "3", nom("France"), node_key(1, 3), node_key(1)) + "\n" +
                tree_row(6, 0, "4", nom("Italie"), node_key(1, 4), node_key(1)) + "\n")
      << ::testing::PrintToString(shown);
  EXPECT_EQ(count(shown, "17/24"), 3);
  EXPECT_EQ(testkit::slurp(app_ + "/OUT"), "28;0;4;Italie\n21;K9\n");
}

// A column naming a key of the table shows the key part its index gives
// (K2(2): ID), packed as the part's value; the list reads through the
// table's key (K1) and the row answered brings its record back. A key column without index is error 26 "ld_wsl", with an
// index past the key's parts (or 0) error 55 with the key's name.
TEST_P(ListsTree, KeyPartColumns) {
  nodes();
  std::string body = std::string(kNodesWrite) +
                     "Listbox L [N]K2(2), [N]NOM As [LB]\n"
                     "Fillbox [LB] L\n"
                     "Pick [LB] L\n"
                     "Wrseq status, [N]ID, [N]NOM\n";
  // The first error's name is the one errm keeps.
  const char* const refused[] = {
      "Listbox M [N]K2(3), [N]NOM As [LC]",
      "Listbox M [N]K2, [N]NOM As [LC]",
      "Listbox M [N]K2(0) As [LC]",
      "Choose [N] Using [N]NOM, [N]K1(2)",
  };
  for (int k = 0; k < 4; ++k) {
    const std::string label = "E" + std::to_string(k);
    body += "Onerrgo " + label + "\n" + refused[k] + "\nWrseq \"passe\"\n" + label + "\nWrseq errn, errm\n";
  }
  compile(body);
  answer(28, num_key(4));
  std::vector<std::string> shown;
  run(&shown);
  ASSERT_EQ(count(shown, "14/1/43"), 6) << ::testing::PrintToString(shown);
  // The first row: ID 1 and "Europe" packed, then the record's key (K1).
  EXPECT_EQ(*std::find_if(shown.begin(), shown.end(), [](const std::string& x) { return x.rfind("14/1/43:", 0) == 0; }),
            "14/1/43: 0e 01 2b 02 00 00 00 00 00 00 01 00 00 02 00 00 00 17 02 2e 00 00 00 00 01"
            " 7a 06 00 45 00 75 00 72 00 6f 00 70 00 65 00 00 00 07 01 2e 00 00 00 00 01 00 01 00");
  EXPECT_EQ(testkit::slurp(app_ + "/OUT"), "28;4;Italie\n55;K2\n26;K2\n55;K2\n55;K2\n");
}

// zonsui naming no field of the box but one of its lists designates that
// list: set before an input pass, the pass asks nothing, makes the list
// the current one and ends with 20; set by a field's event, the field is
// asked and input then goes to the list the same way.
TEST_P(ListsProcess, ZonsuiNamesAListOfTheBox) {
  screen();
  compile(
      "Onevent BEFORE_AREA Gosub E1\n"
      "Dlgbox Mask \"FICHE\" [M:FI] Listbox L [T]NUM Sized (40, 20) Listbox M [T]NOM Sized (40, 20) As [D]\n"
      "currbox = \"L\"\n"
      "zonsui = \"M\"\n"
      "Saizo [M:FI]\n"
      "Wrseq status, currbox, \"[\" + zonsui + \"]\"\n"
      "i = 1\n"
      "Saizo [M:FI]\n"
      "Wrseq status, currbox, [M:FI]REF\n"
      "End\n"
      "E1\n If i = 1 Then zonsui = \"L\" Endif\n Return\n");
  answer(1, {});
  c_.dialogs.back().typed = uic::typed_text("r");
  std::vector<std::string> shown;
  run(&shown);
  EXPECT_EQ(count(shown, "14/30"), 1) << ::testing::PrintToString(shown);
  EXPECT_EQ(testkit::slurp(app_ + "/OUT"), "20;M;[]\n20;L;r\n");
}

// A field answered with a designation of a list of its box (20, "neuf"
// typed, naming the list L) leaves without validating: the text typed is
// dropped (REF keeps "vieux", sent again), the control event does not run,
// and the list becomes the current one.
const char* const kFieldToAList =
    "Onevent CONTROL Gosub E4\n"
    "Dlgbox Mask \"FICHE\" [M:FI] Listbox L [T]NUM Sized (40, 20) As [D]\n"
    "[M:FI]REF = \"vieux\"\n"
    "Saizo [M:FI]\n"
    "Wrseq status, currbox, [M:FI]REF\n"
    "End\n"
    "E4\n Wrseq 4, zoncou\n Return\n";

TEST_P(ListsProcess, FieldAnsweredTowardsAListDropsWhatWasTyped) {
  screen();
  compile(kFieldToAList);
  uic::DialogAnswer a;
  a.code = 20;
  a.typed = uic::typed_text("neuf");
  a.desig = {2, 34, 1, 0, 0, 0};
  c_.dialogs.push_back(a);
  std::vector<std::string> shown;
  run(&shown);
  std::string values;
  for (const std::string& x : shown)
    if (x.rfind("17/70:", 0) == 0) values += x + "\n";
  const std::string vieux = "17/70: 11 46 02 01 00 01 00 00 7a 05 00 76 00 69 00 65 00 75 00 78 00 00\n";
  EXPECT_EQ(values, vieux + vieux) << ::testing::PrintToString(shown);
  EXPECT_EQ(testkit::slurp(app_ + "/OUT"), "20;L;vieux\n");
}

INSTANTIATE_TEST_SUITE_P(Levels, ListsProcess, ::testing::Values(66, 5));
INSTANTIATE_TEST_SUITE_P(Levels, ListsTree, ::testing::Values(66, 5));

#if defined(TMR_STMORA)
// The rows under a key of a tree list or a pick list read through the key
// on a table of the data server (kind 2, stmora on a PostgreSQL cluster
// the suite starts), against the same lists over a local table read in
// order only (its records walked from the first) holding the rows left:
// the same rows, byte for byte, in the same order. The table's rows (PAR,
// ID): the roots 1, 2 and 3; 11 and 12 under 1; 21 to 24 under 2; 31
// under 3; 211 under 21. Rows 12 and 22 are deleted from the server's
// table (the local one never had them). The rows under 2 are neither the
// first nor the last of the table; nothing is under 11 (a key range in
// the middle of the table with no row).
class ListsServerTable : public ListsProcess {
 protected:
  static void SetUpTestSuite() { peers_ = new testkit::SqlPeers(false); }
  static void TearDownTestSuite() {
    delete peers_;
    peers_ = nullptr;
  }

  void SetUp() override {
    if (std::string why = peers_->why(); !why.empty()) GTEST_SKIP() << why;
    testkit::RunResult r = peers_->pg.psql(
        "drop schema if exists app cascade; create schema app;"
        "create table app.nod (rowid bigint generated always as identity primary key,"
        " id_0 numeric(10) not null, par_0 numeric(10) not null, nom_0 varchar(10) not null);"
        "create unique index nod_k1 on app.nod (id_0); create unique index nod_k2 on app.nod (par_0, id_0);",
        "appdb", "app");
    ASSERT_EQ(r.status, 0) << r.err;
    rapp_ = testkit::sql_kind_app(TK_ORACLE, {TMR_BINARY_DIR, TMR_INSTALL_TREE, TMR_PRCOMP, TMR_TAMROL},
                                  {TMR_STMORA, "", TMR_TMRORA, ""}, *peers_, &r);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_EQ(rapp_->why(), "");
    env_ = rapp_->env();
    inst_ = rapp_->root();
    app_ = inst_ + "/APP";
    FdeFixture f;
    f.abbr = "NOD";
    f.kind = TK_ORACLE;
    f.path = "";
    f.fields = {{"ID", 302, 0, 1}, {"PAR", 302, 0, 1}, {"NOM", 306, 10, 1}};
    f.reclen = 4 + 4 + 10;
    f.keys = {{"K1", 1, {{1}}}, {"K2", 1, {{2}, {1}}}};
    rapp_->put("APP/FIL/NOD.fde", f.bytes());
    // The local table NOL: the same fields and keys; and ART, that every
    // program here fills first.
    std::string local = kNodes;
    local.replace(local.find("\nNOD\n"), 5, "\nNOL\n");
    rapp_->put("APP/FIL/NOL.srf", local);
    rapp_->put("APP/FIL/ART.srf", kTable);
    for (const char* t : {"NOL", "ART"}) {
      r = testkit::run({TMR_TABSYNC, "-s", "APP", t}, env_, 1);
      ASSERT_EQ(r.status, 0) << r.out << r.err;
    }
  }

  // Runs the lists over table `name` (the rows `ids` written in that
  // order, then those of `gone` deleted); the rows sent, and OUT.
  std::string lists(const std::string& name, const std::vector<int>& ids, const std::string& gone,
                    std::string* out) {
    std::string body = "File \"" + name + "\" [N]\n";
    for (int id : ids)
      body += "[N]ID = " + std::to_string(id) + "\n[N]PAR = " + std::to_string(id / 10) +
              "\n[N]NOM = \"n" + std::to_string(id) + "\"\nWrite [N]\n";
    if (!gone.empty()) body += "Delete [N] Where " + gone + "\n";
    body +=
        "Treebox L [N]NOM, [N]ID Sized (40, 20) With [N]K2 = [N]ID As [TB]\n"
        "[N]ID = 0\n"
        "Fillbox [TB] L\n"
        "Pick [TB] L\n"
        "Wrseq status, fstat, [N]ID, [N]NOM\n"
        "Pickbox P [N]PAR, [N]ID Sized (40, 20) As [PB]\n"
        "Fillbox [PB] P Hint Key \"K2\"\n"
        "Pick [PB] P\n"
        "Wrseq status, fstat, [N]ID, [N]NOM\n";
    compile(body);
    c_ = uic::Client();
    answer(38, node_key(0, 2));    // 21, 23, 24
    answer(38, node_key(0, 1));    // 11
    answer(38, node_key(1, 11));   // nothing
    answer(38, node_key(2, 21));   // 211
    answer(38, node_key(0, 3));    // 31
    answer(38, node_key(3, 31));   // nothing
    answer(28, node_key(21, 211));
    answer(38, node_key(2));       // the leaves 21, 23, 24
    answer(38, node_key(21));      // 211
    answer(28, node_key(2, 24));
    std::vector<std::string> shown;
    run(&shown);
    *out = testkit::slurp(app_ + "/OUT");
    return rows(shown);
  }

  static inline testkit::SqlPeers* peers_ = nullptr;
  std::unique_ptr<testkit::RuntimeApp> rapp_;
};

TEST_P(ListsServerTable, RowsUnderAKeyReadThroughTheKey) {
  std::string server_out, local_out;
  const std::string server =
      lists("NOD", {1, 2, 3, 11, 12, 21, 22, 23, 24, 31, 211}, "[N]ID = 12 Or [N]ID = 22", &server_out);
  const std::string local = lists("NOL", {1, 2, 3, 11, 21, 23, 24, 31, 211}, "", &local_out);
  EXPECT_EQ(server, local);
  EXPECT_EQ(server_out, "28;0;211;n211\n28;0;24;n24\n");
  EXPECT_EQ(local_out, server_out);
  // Each row's text: the tree's roots, the rows under 2, 1, 21 and 3;
  // the pick list's first key level, the leaves under 2 and 21.
  std::string texts;
  std::istringstream in(server);
  for (std::string line; std::getline(in, line);) {
    uic::Bytes b;
    ASSERT_TRUE(uic::from_hex(line.substr(9), &b)) << line;
    ASSERT_GE(b.size(), 16u);
    texts += std::string(b.begin() + 16, b.begin() + 16 + ((b[14] << 8) | b[15])) + " ";
  }
  EXPECT_EQ(texts, "n1 n2 n3 n21 n23 n24 n11 n211 n31 0 1 2 3 21 21 23 24 211 ");
}

INSTANTIATE_TEST_SUITE_P(Level66, ListsServerTable, ::testing::Values(66));
#endif

// An old client (level 1): the box's window (14/1/6 with the size), the
// list declared in it (14/1/33 under box x 65536 + 8449, flag 35; a
// 14/1/34 a column: its title, type and length), its number asked (14/2,
// answered 7: the designation's second character), the title (14/50);
// each row as its values (14/1/35). The client answers the values of a
// row: values no row had (NUM 18) are refused and asked again; those of
// row 2 are stored into the table's fields.
class ListsOldClient : public ListsProcess {};

TEST_P(ListsOldClient, RowValuesBroughtBack) {
  compile(
      "Choose [T] Where [T]NUM <= 3 Using [T]NUM Titled \"No\", [T]NOM Sized (40, 20) Titled \"Choix\"\n"
      "Wrseq status, [T]NUM, [T]NOM\n");
  c_.cursor_answers.push_back(7);
  const auto row = num_nom_values;
  answer(28, row(18));
  answer(28, row(2));
  std::vector<std::string> shown;
  run(&shown);
  std::string all;
  for (const std::string& x : shown) all += x + "\n";
  // Each wait sends the key labels first (none).
  const std::string ask =
      "14/1/94: 0e 01 5e 40 00 00 00 02 00 00 00 00 00 02 00 00\n"
      "14/30: 0e 1e 01 00 04 00 02 02 07\n";
  EXPECT_EQ(all,
            "14/1/6: 0e 01 06 00 00 00 00 00 28 00 14 00 00 00\n"
            "14/1/33: 0e 01 21 00 02 21 01 00 28 00 14 23\n"
            "14/1/34: 0e 01 22 00 02 21 01 01 00 20 2e 00 00 04 00 02 4e 6f\n"
            "14/1/34: 0e 01 22 00 02 21 01 02 00 14 7d 00 00 02 00 00\n"
            "14/2: 0e 02 00 02 21 01 00 02 21 01 00 00 00 00\n"
            "14/50: 0e 32 00 03 00 01 02 00 07 00 05 43 68 6f 69 78\n"
            "14/60: 0e 3c 00 03 00 01 02 00 01\n"
            "14/36: 0e 24 00 04 00 02 02 07\n"
            "14/1/35: 0e 01 23 00 04 00 02 02 07 00 01 00 f5 00 0f 02 2e 00 00 00 00 01 7a 02 00 6e 00 41 00 00\n"
            "14/1/35: 0e 01 23 00 04 00 02 02 07 00 02 00 f5 00 0f 02 2e 00 00 00 00 02 7a 02 00 6e 00 42 00 00\n"
            "14/1/35: 0e 01 23 00 04 00 02 02 07 00 03 00 f5 00 0f 02 2e 00 00 00 00 03 7a 02 00 6e 00 43 00 00\n"
            "14/37: 0e 25 00 04 00 02 02 07\n" +
                ask + ask +
                "14/20: 0e 14 00 03 00 01 02\n"
                "14/22: 0e 16 00 00 00 02 01\n"
                "14/21: 0e 15 00\n");
  EXPECT_EQ(testkit::slurp(app_ + "/OUT"), "28;2;nB\n");
}

// An old client's box list: the window (14/1/7 with the position and the
// size, flag 14), the list declared in it (14/1/33 under box x 65536 +
// 8449, flag 97), its number asked; Fillbox sends the rows as their values
// (asked after 5: the client stops), Pick waits with 17/23 and stores the
// values of the row answered; the list's 38 sends five rows more once
// (asked again), its 45 with a row's values takes them and makes the list
// the current one, and Pick waits again. Setlbox and Dislbox send the current
// record's values (14/40, 14/41).
TEST_P(ListsOldClient, BoxListPicked) {
  compile(
      "Listbox L [T]NUM, [T]NOM Sized (40, 20) At (2, 3) As [LB]\n"
      "Fillbox [LB] L\n"
      "Pick [LB] L\n"
      "Wrseq status, [T]NUM, [T]NOM, currbox\n"
      "[T]NUM = 9\n"
      "Setlbox [LB] L\n"
      "Dislbox [LB] L\n");
  c_.cursor_answers.push_back(5);
  uic::Bytes row = {2, 0x2E, 0, 0, 0, 0, 3, 0x7A, 2, 0, 'n', 0, 'C', 0, 0};
  uic::Bytes row2 = row;
  row2[6] = 2;
  row2[12] = 'B';
  for (const auto& [code, data] : {std::pair{38, uic::Bytes{}}, {45, row2}}) {
    uic::DialogAnswer a;
    a.code = code;
    a.data = data;
    a.desig = uic::old_desig("\x02\x05", 0, 0);
    c_.dialogs.push_back(a);
  }
  answer(28, row);
  std::vector<std::string> shown;
  run(&shown);
  std::string head;
  for (size_t k = 0; k < shown.size() && k < 5; ++k) head += shown[k] + "\n";
  EXPECT_EQ(head,
            "14/1/7: 0e 01 07 00 02 00 03 00 28 00 14 0e 00 00\n"
            "14/1/33: 0e 01 21 00 02 21 01 00 28 00 14 61\n"
            "14/1/34: 0e 01 22 00 02 21 01 01 00 20 2e 00 00 02 00 00\n"
            "14/1/34: 0e 01 22 00 02 21 01 02 00 14 7d 00 00 02 00 00\n"
            "14/2: 0e 02 00 02 21 01 00 02 21 01 00 00 00 00\n");
  EXPECT_EQ(count(shown, "14/1/35"), 10);
  EXPECT_EQ(count(shown, "17/16"), 2);
  EXPECT_EQ(count(shown, "17/23"), 3);
  std::string set;
  for (const std::string& x : shown)
    if (x.rfind("14/40:", 0) == 0 || x.rfind("14/41:", 0) == 0 || x.rfind("14/46:", 0) == 0 ||
        x.rfind("14/49:", 0) == 0)
      set += x + "\n";
  EXPECT_EQ(set,
            "14/40: 0e 28 00 04 00 02 02 05 00 0f 02 2e 00 00 00 00 09 7a 02 00 6e 00 43 00 00\n"
            "14/41: 0e 29 00 04 00 02 02 05 00 0f 02 2e 00 00 00 00 09 7a 02 00 6e 00 43 00 00\n");
  EXPECT_EQ(testkit::slurp(app_ + "/OUT"), "28;3;nC;L\n");
}

// In a background session nobody chooses: Choose and Pick take no row and
// leave status 0; the list is still filled (the unattended client stops
// it at the first ask).
class ListsBackground : public ListsProcess {};

TEST_F(ListsBackground, NobodyChooses) {
  compile(
      "[T]NUM = 99\n"
      "Choose [T] Using [T]NUM\n"
      "Wrseq status, [T]NUM\n"
      "Listbox L [T]NUM As [LB]\n"
      "Fillbox [LB] L\n"
      "Pick [LB] L\n"
      "Wrseq status, [T]NUM\n");
  testkit::RunResult r = testkit::run({TMR_TAMROL, "-a", "-b", "APP"}, env_, 1, "", 20000);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(testkit::slurp(app_ + "/OUT"), "0;99\n0;10\n");
}

// A background pass over a box with a list waits for no list: it takes
// the field as it stands and ends.
TEST_F(ListsBackground, BoxPassWaitsForNoList) {
  std::ofstream(app_ + "/ECR/FICHE.srm", std::ios::binary)
      << "#<TmrVL> @(#) 1.0.0.0 Fiche\n0,0\t24,80\n{\nREF\t378\t10\n2,2\t\"A10\"\t1\n0\t1\n\n}\n";
  ASSERT_EQ(testkit::run({TMR_SCRCOMP, "APP", "FICHE"}, env_, 1).status, 0);
  compile(
      "Dlgbox Mask \"FICHE\" [M:FICHE] Listbox L [T]NUM Sized (40, 20) As [D]\n"
      "[M:FICHE]REF = \"r\"\n"
      "Saizo [M:FICHE]\n"
      "Wrseq status, [M:FICHE]REF\n");
  testkit::RunResult r = testkit::run({TMR_TAMROL, "-a", "-b", "APP"}, env_, 1, "", 20000);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(testkit::slurp(app_ + "/OUT"), "1;r\n");
}

// An old client's tree lists: in a box of its own, the window with flag 6
// and the pick-list declaration (14/1/41 under box x 65536 + 10497) with
// flag 85; in a dialog box (under box x 65536 + 10496 + its position)
// with flag 65 + 16. Their rows are sent as at the other levels, but
// framed in the old way (nothing before them, 14/48 after them).
TEST_P(ListsOldClient, TreeListsDeclared) {
  nodes();
  screen();
  compile(std::string(kNodesWrite) +
          "Treebox L [N]NOM Sized (40, 20) With [N]K2 = [N]ID As [TB]\n"
          "Dlgbox Mask \"FICHE\" [M:FICHE] Treebox M [N]NOM Sized (40, 20) With [N]K2 = [N]ID As [D]\n"
          "[N]ID = 0\n"
          "Fillbox [TB] L\n");
  c_.cursor_answers = {5, 6};
  std::vector<std::string> shown;
  run(&shown);
  std::string decl;
  for (const std::string& x : shown)
    if (x.rfind("14/1/7:", 0) == 0 || x.rfind("14/1/41:", 0) == 0) decl += x + "\n";
  EXPECT_EQ(decl,
            "14/1/7: 0e 01 07 00 00 00 00 00 28 00 14 06 00 00\n"
            "14/1/41: 0e 01 29 00 02 29 01 00 28 00 14 55\n"
            "14/1/41: 0e 01 29 00 03 29 01 00 28 00 14 51\n")
      << ::testing::PrintToString(shown);
  // Its fill: emptied (14/45), the roots sent as rows with their keys, no
  // 14/36 before them and 14/48 after them.
  std::string fill;
  for (size_t k = 0; k < shown.size(); ++k)
    if (!fill.empty() || shown[k].rfind("14/45:", 0) == 0) fill += shown[k] + "\n";
  EXPECT_EQ(fill,
            "14/45: 0e 2d 00 04 00 02 02 05\n"
            "14/1/43: 0e 01 2b 00 04 00 02 02 05 00 01 01 00 08 00 06 45 75 72 6f 70 65 00 01 00"
            " 00 0d 02 2e 00 00 00 00 00 2e 00 00 00 00 01 00 01 00\n"
            "14/1/43: 0e 01 2b 00 04 00 02 02 05 00 02 01 00 06 00 04 41 73 69 65 00 01 00"
            " 00 0d 02 2e 00 00 00 00 00 2e 00 00 00 00 02 00 01 00\n"
            "14/48: 0e 30 00 04 00 02 02 05\n"
            "14/21: 0e 15 00\n");
}

// An old client's dialog-box lists (declared under box x 65536 + 8448 +
// their position, flag 33; numbered by the client's answer: L 7, the
// button 1, M 9) byte for byte: Fillbox empties the list with 14/39 and
// sends its rows as their values (14/1/35), asked every 5 rows. While the
// field REF is asked, the list L is answered: 38 sends the rows after
// those sent; values no row had (NUM 19, never sent) are refused and
// nothing goes back; the values of row 8 are sent back to the list
// (14/40) and stored into NUM and NOM; REF is asked again. In a box pass
// past REF and the button, the current list M is asked for itself: 38
// sends more rows and asks again, values no row had (NUM 50) are refused
// and asked again, the values of row 3 are sent back (14/40), stored, and
// end the pass with their code. The key labels sent before each wait are
// left out (the page pass's, compared by the screens tests).
TEST_P(ListsOldClient, ListAnsweredDuringInputAndInBoxPass) {
  screen();
  compile(
      "Dlgbox Mask \"FICHE\" [M:FICHE] Listbox L [T]NUM, [T]NOM Sized (40, 20) As [D]\n"
      "Fillbox [D] L\n"
      "Saizo [M:FICHE]\n"
      "Wrseq status, [T]NUM, [T]NOM\n"
      "Close Mask\n"
      "Dlgbox Mask \"FICHE\" [M:FICHE] Button \"OK\" Coded 4 Listbox M [T]NUM, [T]NOM Sized (40, 20) As [E]\n"
      "Fillbox [E] M\n"
      "currbox = \"M\"\n"
      "Saizo [M:FICHE]\n"
      "Wrseq status, [T]NUM, [T]NOM, currbox\n");
  c_.ask_answers = {0, 0, 0, 0};
  c_.cursor_answers = {7, 1, 9};
  const auto values = num_nom_values;
  auto to = [&](int list, int code, const uic::Bytes& data) {
    uic::DialogAnswer a;
    a.code = code;
    a.data = data;
    a.desig = uic::old_desig(std::string("\x02") + static_cast<char>(list), 0, 0);
    c_.dialogs.push_back(a);
  };
  to(7, 38, {});
  to(7, 37, values(19));
  to(7, 37, values(8));
  answer(4);
  answer(1);  // REF
  answer(1);  // the button
  to(9, 38, {});
  to(9, 37, values(50));
  to(9, 37, values(3));
  std::vector<std::string> shown;
  run(&shown);
  // From each Fillbox's 14/39 on.
  std::string got;
  bool on = false;
  for (const std::string& x : shown) {
    on = on || x.rfind("14/39:", 0) == 0;
    if (on && x.rfind("14/1/94:", 0) != 0) got += x + "\n";
  }
  auto hex = [](const uic::Bytes& b) { return uic::to_hex(b.data(), static_cast<int>(b.size())); };
  auto list = [&](int number, int from, int to) {
    const std::string d = "00 04 00 02 02 " + hex({static_cast<uint8_t>(number)});
    std::string s = "14/36: 0e 24 " + d + "\n";
    for (int n = from; n <= to; ++n)
      s += "14/1/35: 0e 01 23 " + d + " 00 " + hex({static_cast<uint8_t>(n)}) + " 00 f5 00 0f " + hex(values(n)) + "\n";
    return s + "17/16: 11 10 " + d + "\n14/37: 0e 25 " + d + "\n";
  };
  const std::string ref = "14/30: 0e 1e 01 00 06 00 04 02 52 45 46\n";
  EXPECT_EQ(got,
            "14/39: 0e 27 00 04 00 02 02 07\n" + list(7, 1, 5) + ref + list(7, 6, 10) + ref + ref +
                "14/40: 0e 28 00 04 00 02 02 07 00 0f " + hex(values(8)) + "\n" + ref +
                "14/20: 0e 14 00 03 00 01 02\n"
                "14/22: 0e 16 00 00 00 02 01\n"
                "14/1/4: 0e 01 04 00 00 00 00 00 18 00 50 02 00 00\n"
                "14/1/20: 0e 01 14 00 02 14 81 00 04 00 02 4f 4b 00 10 00 08 00\n"
                "14/2: 0e 02 00 02 14 81 00 00 00 00 00 00 00 27\n"
                "14/3: 0e 03 00 04 00 02 02 01 01 04 04\n"  // the button answers 4
                "14/1/26: 0e 01 1a 00 02 1a 00 00 00 00 00 02\n"
                "14/1/30: 0e 01 1e 00 02 1e 01 00 08 00 2c 04 01 00 02 00 00\n"
                "14/1/33: 0e 01 21 00 02 21 01 00 28 00 14 21\n"
                "14/1/34: 0e 01 22 00 02 21 01 01 00 20 2e 00 00 02 00 00\n"
                "14/1/34: 0e 01 22 00 02 21 01 02 00 14 7d 00 00 02 00 00\n"
                "14/2: 0e 02 00 02 21 01 00 02 21 01 00 00 00 00\n"
                "14/60: 0e 3c 00 03 00 01 02 03 01\n"
                "14/39: 0e 27 00 04 00 02 02 09\n" +
                list(9, 1, 5) + ref +
                "14/30: 0e 1e 01 00 04 00 02 02 01\n"  // the button
                "14/30: 0e 1e 01 00 04 00 02 02 09\n" +
                list(9, 6, 10) +
                "14/30: 0e 1e 01 00 04 00 02 02 09\n"
                "14/30: 0e 1e 01 00 04 00 02 02 09\n"
                "14/40: 0e 28 00 04 00 02 02 09 00 0f " + hex(values(3)) + "\n"
                "14/21: 0e 15 00\n")
      << ::testing::PrintToString(shown);
  EXPECT_EQ(testkit::slurp(app_ + "/OUT"), "4;8;nH\n37;3;nC;M\n");
}

// The same at level 1: the list is designated by the box code and the
// number the client gave it (7).
TEST_P(ListsOldClient, FieldAnsweredTowardsAListDropsWhatWasTyped) {
  screen();
  compile(kFieldToAList);
  c_.cursor_answers = {7};
  uic::DialogAnswer a;
  a.code = 20;
  a.typed = uic::typed_text("neuf");
  a.desig = uic::old_desig("\x02\x07", 0, 0);
  c_.dialogs.push_back(a);
  std::vector<std::string> shown;
  run(&shown);
  int values = 0;
  for (const std::string& x : shown) values += x.rfind("17/70:", 0) == 0;
  EXPECT_EQ(values, 2) << ::testing::PrintToString(shown);
  EXPECT_EQ(testkit::slurp(app_ + "/OUT"), "20;L;vieux\n");
}

INSTANTIATE_TEST_SUITE_P(Level1, ListsOldClient, ::testing::Values(1));

}  // namespace
}  // namespace tmr
