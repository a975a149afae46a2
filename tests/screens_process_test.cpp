// screens_process_test.cpp - screens through the real programs: a screen
// compiled by scrcomp, a process compiled by prcomp that shows it in a
// dialog box and reads it, tamrol talking to the scripted test client at
// protocol levels 66 and 5; what the process stored is written into a
// local table and read back from it.
//
// The screen SAISIE: the fields NOM (text of 10), QTE and PRIX (integers) on
// lines 2 to 4, and the block LIG of 10 rows with the columns CA (text of
// 10), CB and CC (integers) on line 6.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/app_testkit.h"
#include "tests/support/program_run.h"
#include "tests/support/test_support.h"
#include "tests/uiclient/uic_client.h"
#include "tests/uiclient/uic_codec.h"

namespace tmr {
namespace {

namespace fs = std::filesystem;

const char* const kScreen =
    "#<TmrVL> @(#) 1.0.0.0 Facture\n"
    "0,0\t24,80\n"
    "{\nNOM\t378\t10\n2,2\t\"A10\"\t1\n0\t1\n\n}\n"
    "{\nQTE\t302\t4\n3,2\t\"9\"\t1\n0\t1\n\n}\n"
    "{\nPRIX\t302\t4\n4,2\t\"9\"\t1\n0\t1\n\n}\n"
    "%\n6,1\t12,60\n10,0\t\"X\"\tLIG\t1\t1\n\n"
    "{\n1\t\"A10\"\nCA\t378\t10\n0\t0\n\n}\n"
    "{\n2\t\"9\"\nCB\t302\t4\n0\t0\n\n}\n"
    "{\n3\t\"9\"\nCC\t302\t4\n0\t0\n\n}\n%\n";

const char* const kTable =
    "#<TmrFL> @(#) 1.0.0.0 Factures\nFACT\n\n2\n2\nQTE\t3\t0\t1\t\nNOM\t7\t10\t1\t\n1\nK1\t2\tQTE\n";

// The process: the values set, the page shown (between the texts "A" and
// "B"), read twice (the second input abandoned), what was entered written
// into the table FACT and read back into OUT.
const char* const kMenu =
    "#<TmrTL> @(#) 1.0.0.0 Saisie\n"
    "tmrifs = \";\"\n"
    "Openo \"OUT\", 0\n"
    "Dlgbox Mask \"SAISIE\" [M:SAISIE] As [D]\n"
    "[M:SAISIE]NOM = \"Client\"\n"
    "[M:SAISIE]QTE = 3\n"
    "[M:SAISIE]LIG = 2\n"
    "[M:SAISIE]CA(0) = \"a\"\n"
    "[M:SAISIE]CB(0) = 1\n"
    "[M:SAISIE]CC(0) = 2\n"
    "[M:SAISIE]CA(1) = \"b\"\n"
    "[M:SAISIE]CB(1) = 3\n"
    "Nap \"A\"\n"
    "Affzo [M:SAISIE]\n"
    "Nap \"B\"\n"
    "Saizo [M:SAISIE]\n"
    "Wrseq status, [M:SAISIE]NOM, [M:SAISIE]QTE, [M:SAISIE]PRIX, zonsor\n"
    "Saizo [M:SAISIE]\n"
    "Wrseq status, [M:SAISIE]NOM, [M:SAISIE]QTE\n"
    "File \"FACT\" [T]\n"
    "[T]QTE = [M:SAISIE]QTE\n"
    "[T]NOM = [M:SAISIE]NOM\n"
    "Write [T]\n"
    "Close File\n"
    "Close Mask\n"
    "File \"FACT\" [T]\n"
    "Read [T] First\n"
    "Wrseq fstat, [T]QTE, [T]NOM\n"
    "Close File\n";

// A tab page: the integer X on line 2.
const char* const kPage2 =
    "#<TmrVL> @(#) 1.0.0.0 Onglet\n0,0\t24,80\n{\nX\t302\t4\n2,2\t\"9\"\t1\n0\t1\n\n}\n";


struct Shown {
  std::string name;
  int code;
  std::string hex;
};

class ScreensProcess : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.ok());
    testkit::TestApp a = testkit::test_app(TMR_INSTALL_TREE, inst_, root_ + "/reg", {"ECR", "FIL", "MCHTRA"},
                                           testkit::kNoLogonEnv);
    ASSERT_EQ(a.why, "");
    env_ = a.env;
    app_ = a.app;
    std::ofstream(app_ + "/ECR/SAISIE.srm", std::ios::binary) << kScreen;
    std::ofstream(app_ + "/FIL/FACT.srf", std::ios::binary) << kTable;
    testkit::RunResult r = testkit::run({TMR_SCRCOMP, "APP", "SAISIE"}, env_, 1);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    r = testkit::run({TMR_TABSYNC, "-s", "APP", "FACT"}, env_, 1);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }

  // ECR/NAME.srm written and compiled by scrcomp.
  void screen(const std::string& name, const std::string& source) {
    std::ofstream(app_ + "/ECR/" + name + ".srm", std::ios::binary) << source;
    testkit::RunResult r = testkit::run({TMR_SCRCOMP, "APP", name}, env_, 1);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }

  void compile(const std::string& name, const std::string& source) {
    testkit::RunResult r = testkit::app_compile(TMR_PRCOMP, env_, inst_, name, source);
    ASSERT_EQ(r.status, 0) << r.out;
  }

  // Runs MENU at `level` to its end; the frames between the texts "A" and
  // "B" (14/26) go to *display, the frames after "B" (but other texts) to
  // *input, or, with `after`, those after a third text there.
  void run(int level, std::vector<Shown>* display, std::vector<Shown>* input,
           std::vector<Shown>* before = nullptr, std::vector<Shown>* after = nullptr) {
    c_.level = level;
    ASSERT_TRUE(c_.start(TMR_TAMROL, {"APP"}, env_)) << c_.error;
    std::vector<std::string> lines(17);
    lines[0] = "APP";
    char l2[8];
    std::snprintf(l2, sizeof l2, "150%03d", level);
    lines[1] = l2;
    ASSERT_TRUE(c_.send_lines(lines)) << c_.error;
    int part = 0;
    while (!c_.model.ended) {
      uic::Frame f;
      ASSERT_TRUE(c_.next(&f)) << c_.error << "\n" << c_.transcript << c_.stderr_text();
      if (f.name() == "14/26") {
        ++part;
        continue;
      }
      Shown s{f.name(), f.code, uic::to_hex(f.body.data(), static_cast<int>(f.body.size()))};
      if (part == 0 && before != nullptr) before->push_back(s);
      if (part == 1) display->push_back(s);
      if (part >= 2 && (part == 2 || after == nullptr)) input->push_back(s);
      if (part >= 3 && after != nullptr) after->push_back(s);
    }
    c_.drain();
    EXPECT_EQ(c_.wait_exit(10000), 0) << c_.stderr_text();
  }

  void field(int code, const std::string& text) {
    uic::DialogAnswer a;
    a.code = code;
    a.typed = uic::typed_text(text);
    c_.dialogs.push_back(a);
  }

  testkit::TempDir tmp_{"tmrscreens"};
  std::string root_ = tmp_.path(), inst_ = root_ + "/inst", app_;
  std::vector<std::string> env_;
  uic::Client c_;
};

// The tests that an old client (level 1) runs as well.
class ScreensAllLevels : public ScreensProcess {};

std::string dump(const std::vector<Shown>& v) {
  std::string s;
  for (const Shown& x : v) s += x.name + " code " + std::to_string(x.code) + ": " + x.hex + "\n";
  return s;
}

// Levels 66 and 5 send the same bytes. Designations: box 2, tab 1, the
// field's ordinal (BE16: NOM 1, QTE 2, PRIX 3, the block 4; a column's
// ordinal in a block cell), the row (BE16). The display sends what was
// assigned (PRIX never was), the block's two filled rows (14/11) and
// every cell of them (CC of row 2, never assigned, empty), and the key
// labels (none). Input: each field's request
// (14/30); NOM answered too long is stored cut to its 10 characters and
// sent again; QTE answered with "previous" (5) drops the text typed and
// sends the value back; NOM and QTE validated unchanged send nothing;
// PRIX answered with "validate and leave" (4) ends the pass. The second
// input is abandoned (7): the text typed is dropped and NOM sent back.
TEST_P(ScreensProcess, ShownAndEntered) {
  compile("MENU", kMenu);
  const int level = GetParam();
  // First input: NOM typed too long, tab; QTE 7, previous; NOM again
  // validated as it stands; QTE validated; PRIX 12 and leave.
  field(2, "Dupont-Durand");
  field(5, "7");
  field(1, "Dupont-Dur");
  field(1, "7");
  field(4, "12");
  // Second input: NOM typed, then abandoned.
  field(7, "Autre");
  std::vector<Shown> display, input;
  run(level, &display, &input);
  const std::string nom = "17/70 code 2: 11 46 02 01 00 01 00 00 7a 0a 00 44 00 75 00 70 00 6f 00 6e 00 74 00 2d 00 44 00 75 00 72 00 00\n";
  const std::string labels = "14/1/94 code 0: 0e 01 5e 40 00 00 00 02 00 00 00 00 00 02 00 00\n";
  EXPECT_EQ(dump(display),
            "17/70 code 2: 11 46 02 01 00 01 00 00 7a 06 00 43 00 6c 00 69 00 65 00 6e 00 74 00 00\n"
            "17/70 code 2: 11 46 02 01 00 02 00 00 2e 00 00 00 00 03\n"
            "14/11 code 0: 0e 0b 02 01 00 04 00 00 00 01 00 02\n"
            "17/70 code 2: 11 46 02 01 00 01 00 01 7a 01 00 61 00 00\n"
            "17/70 code 2: 11 46 02 01 00 02 00 01 2e 00 00 00 00 01\n"
            "17/70 code 2: 11 46 02 01 00 03 00 01 2e 00 00 00 00 02\n"
            "17/70 code 2: 11 46 02 01 00 01 00 02 7a 01 00 62 00 00\n"
            "17/70 code 2: 11 46 02 01 00 02 00 02 2e 00 00 00 00 03\n"
            "17/70 code 2: 11 46 02 01 00 03 00 02 00 00\n" +
                labels);
  EXPECT_EQ(dump(input),
            "14/30 code 2: 0e 1e 02 01 00 01 00 00\n" + nom +
                "14/30 code 2: 0e 1e 02 01 00 02 00 00\n"
                "17/70 code 2: 11 46 02 01 00 02 00 00 2e 00 00 00 00 03\n"
                "14/30 code 2: 0e 1e 02 01 00 01 00 00\n"
                "14/30 code 2: 0e 1e 02 01 00 02 00 00\n"
                "14/30 code 2: 0e 1e 02 01 00 03 00 00\n" +
                labels + "14/30 code 2: 0e 1e 02 01 00 01 00 00\n" + nom + labels +
                "14/20 code 0: 0e 14 02 00 00 00 00 00\n"
                "14/21 code 1: 0e 15 00\n");
  // status, the values and zonsor after each input; what the table holds.
  EXPECT_EQ(testkit::slurp(app_ + "/OUT"), "4;Dupont-Dur;7;12;PRIX\n7;Dupont-Dur;7\n0;7;Dupont-Dur\n");
}

// Field events bound by the process run in order around each field: 1
// before it, 4 (control) after a validating answer, 6 after a change; a
// control event that answers mkstat 1 has the field entered again.
TEST_P(ScreensAllLevels, FieldEventsInOrder) {
  compile("MENU",
          "#<TmrTL> @(#) 1.0.0.0 Evenements\n"
          "tmrifs = \";\"\n"
          "Openo \"OUT\", 0\n"
          "Integer n\n"
          "Onevent BEFORE_AREA Gosub LAV\n"
          "Onevent CONTROL Gosub LCT\n"
          "Onevent AFTER_CHANGE Gosub LCHG\n"
          "Dlgbox Mask \"SAISIE\" [M:SAISIE] As [D]\n"
          "Saizo [M:SAISIE]\n"
          "Wrseq \"fin\", status, [M:SAISIE]NOM, [M:SAISIE]QTE, [M:SAISIE]PRIX\n"
          "End\n"
          "LAV\n"
          "Wrseq 1, zoncou\n"
          "Return\n"
          "LCT\n"
          "n = n + 1\n"
          "Wrseq 4, zoncou, n\n"
          "If n = 2 Then mkstat = 1 Endif\n"
          "Return\n"
          "LCHG\n"
          "Wrseq 6, zoncou\n"
          "Return\n");
  field(1, "x");
  field(1, "0");
  field(1, "2");
  field(4, "5");
  std::vector<Shown> display, input;
  run(GetParam(), &display, &input);
  EXPECT_EQ(testkit::slurp(app_ + "/OUT"),
            "1;NOM\n4;NOM;1\n6;NOM\n1;QTE\n4;QTE;2\n4;QTE;3\n6;QTE\n1;PRIX\n4;PRIX;4\n6;PRIX\n"
            "fin;4;x;2;5\n");
}

// A field named in zonsui during an event is where input goes next: NOM
// validated, input passes through QTE (its event 1, no wait) to PRIX.
TEST_P(ScreensAllLevels, JumpByZonsui) {
  compile("MENU",
          "#<TmrTL> @(#) 1.0.0.0 Saut\n"
          "tmrifs = \";\"\n"
          "Openo \"OUT\", 0\n"
          "Onevent BEFORE_AREA Gosub LAV\n"
          "Dlgbox Mask \"SAISIE\" [M:SAISIE] As [D]\n"
          "Saizo [M:SAISIE]\n"
          "Wrseq \"fin\", status, [M:SAISIE]NOM, [M:SAISIE]QTE, [M:SAISIE]PRIX, zonsor\n"
          "End\n"
          "LAV\n"
          "Wrseq 1, zoncou\n"
          "If zoncou = \"NOM\" Then zonsui = \"PRIX\" Endif\n"
          "Return\n");
  field(1, "a");
  field(4, "5");
  std::vector<Shown> display, input;
  run(GetParam(), &display, &input);
  EXPECT_EQ(testkit::slurp(app_ + "/OUT"), "1;NOM\n1;QTE\n1;PRIX\nfin;4;a;0;5;PRIX\n");
}

// The block field's own events: 1, 2 and 3 on the way in; 5 then 4 on the
// way out, each with zoncou the block's name; a control that answers
// mkstat 1 keeps input in the block (its row entered again), the second
// lets it go. The rows' events 7 and 8 run around each row.
TEST_P(ScreensAllLevels, BlockEvents) {
  compile("MENU",
          "#<TmrTL> @(#) 1.0.0.0 Bloc\n"
          "tmrifs = \";\"\n"
          "Openo \"OUT\", 0\n"
          "Integer n\n"
          "Onevent BEFORE_AREA Gosub E1\n"
          "Onevent INIT_AREA Gosub E2\n"
          "Onevent BEFORE_INPUT Gosub E3\n"
          "Onevent CONTROL Gosub E4\n"
          "Onevent AFTER_AREA Gosub E5\n"
          "Onevent BEFORE_LINE Gosub E7\n"
          "Onevent AFTER_LINE Gosub E8\n"
          "Dlgbox Mask \"SAISIE\" [M:SAISIE] As [D]\n"
          "[M:SAISIE]LIG = 1\n"
          "[M:SAISIE]CA(0) = \"a\"\n"
          "status = 0\n"
          "Saizo [M:SAISIE]\n"
          "Wrseq \"fin\", status, [M:SAISIE]LIG, [M:SAISIE]CA(0)\n"
          "End\n"
          "E1\n If zoncou = \"LIG\" Then Wrseq 1, zoncou Endif\n Return\n"
          "E2\n If zoncou = \"LIG\" Then Wrseq 2, zoncou Endif\n Return\n"
          "E3\n If zoncou = \"LIG\" Then Wrseq 3, zoncou Endif\n Return\n"
          "E4\n If zoncou = \"LIG\" Then\n n = n + 1\n Wrseq 4, zoncou, n\n"
          " If n = 1 Then mkstat = 1 Endif\n Endif\n Return\n"
          "E5\n If zoncou = \"LIG\" Then Wrseq 5, zoncou Endif\n Return\n"
          "E7\n Wrseq 7, nolign\n Return\n"
          "E8\n Wrseq 8, nolign\n Return\n");
  for (const char* v : {"", "0", "0"}) field(1, v);
  for (const char* v : {"b", "1", "2"}) field(1, v);  // row 1, then input leaves the block
  field(4, "c");                                        // kept in: row 1 again, leave
  std::vector<Shown> display, input;
  run(GetParam(), &display, &input);
  EXPECT_EQ(testkit::slurp(app_ + "/OUT"),
            "1;LIG\n2;LIG\n3;LIG\n7;1\n8;1\n5;LIG\n4;LIG;1\n"
            "7;1\n8;1\n5;LIG\n4;LIG;2\n"
            "fin;4;1;c\n");
}

// Rows of a block: an empty row inserted (73) and filled, a row deleted
// (65: into the clipboard) and pasted back (67), a changed row abandoned
// (7: its values come back); on a full block neither an insertion nor a
// paste takes place. (After an abandoned input the next one starts from
// the last field: the process sets status to 0 to start from the first.)
// The row stack: a pop with nothing pushed is refused; a row pushed and
// popped comes back.
TEST_P(ScreensAllLevels, BlockRows) {
  compile("MENU",
          "#<TmrTL> @(#) 1.0.0.0 Lignes\n"
          "tmrifs = \";\"\n"
          "Openo \"OUT\", 0\n"
          "Integer i\n"
          "Dlgbox Mask \"SAISIE\" [M:SAISIE] As [D]\n"
          "[M:SAISIE]LIG = 2\n"
          "[M:SAISIE]CA(0) = \"a\"\n"
          "[M:SAISIE]CB(0) = 1\n"
          "[M:SAISIE]CC(0) = 2\n"
          "[M:SAISIE]CA(1) = \"b\"\n"
          "[M:SAISIE]CB(1) = 3\n"
          "[M:SAISIE]CC(1) = 4\n"
          "Nap \"A\"\n"
          "Saizo [M:SAISIE]\n"
          "Wrseq status, [M:SAISIE]LIG\n"
          "For i = 0 To [M:SAISIE]LIG - 1\n"
          "  Wrseq [M:SAISIE]CA(i), [M:SAISIE]CB(i), [M:SAISIE]CC(i)\n"
          "Next i\n"
          "[M:SAISIE]LIG = 10\n"
          "status = 0\n"
          "Saizo [M:SAISIE]\n"
          "Wrseq status, [M:SAISIE]LIG, [M:SAISIE]CA(0), [M:SAISIE]CA(1)\n"
          "Onerrgo VIDE\n"
          "Pikltb [M:SAISIE] LIG\n"
          "VIDE\n"
          "Wrseq errn\n"
          "Pokltb [M:SAISIE] LIG\n"
          "[M:SAISIE]CA(0) = \"z\"\n"
          "Pikltb [M:SAISIE] LIG\n"
          "Wrseq [M:SAISIE]CA(0)\n");
  for (int k = 0; k < 2; ++k) {
    field(1, "");
    field(1, "0");
    field(1, "0");
    if (k == 0) {
      field(73, "a");  // an empty row 1
      field(1, "n");
      field(1, "9");
      field(1, "8");
      field(65, "a");  // row 2 deleted
      field(67, "b");  // and pasted back before b
      field(7, "zzz");  // row 2 changed, then abandoned
    } else {
      field(65, "n");  // row 1 deleted (9 rows left)
      field(67, "a");  // pasted back (10)
      field(73, "n");  // full: nothing inserted
      field(67, "n");  // full: nothing pasted
      field(7, "x");
    }
  }
  std::vector<Shown> display, input;
  run(GetParam(), &display, &input);
  EXPECT_EQ(testkit::slurp(app_ + "/OUT"), "7;3\nn;9;8\na;1;2\nb;3;4\n7;10;n;a\n50\nn\n");
}

// Setmode: the statements are recorded, one item each (a field-list entry
// each), with what they change on the page itself (Effzo clears NOM,
// Grizo greys lines 3 and 4) and nothing sent to the client; the answer
// variable of a recorded box keeps its value. An item beyond the arrays is
// an error and is not counted. Setmode alone sends again.
TEST_P(ScreensAllLevels, SetmodeRecords) {
  compile("MENU",
          "#<TmrTL> @(#) 1.0.0.0 Enregistrement\n"
          "tmrifs = \";\"\n"
          "Openo \"OUT\", 0\n"
          "Integer PIL(4), ACT(4), ITDIND(4), ITDRNG(4), ITDCOD(4), ITDRAC(4), r, i\n"
          "Char ABV(5)(4), ITDZON(12)(4), ITDCOM(40)(4)\n"
          "Dlgbox Mask \"SAISIE\" [M:SAISIE] As [D]\n"
          "[M:SAISIE]NOM = \"x\"\n"
          "Setmode PIL, ACT, ABV\n"
          "Nap \"A\"\n"
          "Effzo [M:SAISIE] NOM\n"
          "Grizo [M:SAISIE] 3-4\n"
          "r = 4\n"
          "Qstbox \"Sur \", 1, \" ?\" Titled \"T\" Using r\n"
          "Enable 130\n"
          "Onerrgo PLEIN\n"
          "Affzo [M:SAISIE]\n"
          "Wrseq \"non\"\n"
          "PLEIN\n"
          "Wrseq errn, PIL(0)\n"
          "Nap \"B\"\n"
          "Setmode\n"
          "For i = 0 To 3\n"
          "  Wrseq ACT(i), ABV(i), ITDZON(i), ITDIND(i), ITDCOM(i), ITDRNG(i), ITDCOD(i), ITDRAC(i)\n"
          "Next i\n"
          "Wrseq r, \"[\" + [M:SAISIE]NOM + \"]\", varmode([M:SAISIE]QTE), varmode([M:SAISIE]NOM)\n"
          "Affzo [M:SAISIE]\n");
  std::vector<Shown> recorded, after;
  run(GetParam(), &recorded, &after);
  EXPECT_EQ(dump(recorded), "");
  EXPECT_NE(dump(after).find("17/70"), std::string::npos) << dump(after);
  EXPECT_EQ(testkit::slurp(app_ + "/OUT"),
            "8;4\n"
            "25;SAIS;NOM;-1;NOM;0;0;0\n"
            "34;SAIS;;-1;;3;4;0\n"
            "139;;T;4;Sur 1 ?;0;0;0\n"
            "64;;;130;;0;0;0\n"
            "4;[];1;0\n");
}

// The smaller statements: field modes (14/31 and what varmode reads),
// the box's title, keys enabled and disabled (14/64), a help text and an
// information text, the box cleared and activated (14/60), a field's new
// format (14/67, sent once) and its text (14/51); a row inserted
// by the process and entered alone, then deleted; the pages counted by
// dbglong (12 kept, 13 loaded, 15 their bytes).
TEST_P(ScreensProcess, SmallerStatements) {
  compile("MENU",
          "#<TmrTL> @(#) 1.0.0.0 Divers\n"
          "tmrifs = \";\"\n"
          "Openo \"OUT\", 0\n"
          "Dlgbox Mask \"SAISIE\" [M:SAISIE] As [D]\n"
          "Nap \"A\"\n"
          "Grizo [M:SAISIE] QTE\n"
          "Diszo [M:SAISIE] 4\n"
          "Titled [D] \"Titre\"\n"
          "Enable 130\n"
          "Disable 131\n"
          "Hlpbox \"aide\"\n"
          "Inftxt \"info\" At 2\n"
          "Boxclr [D]\n"
          "Boxact [D]\n"
          "Chgfmt [M:SAISIE]QTE With \"99\"\n"
          "Chgfmt [M:SAISIE]QTE With \"99\"\n"
          "Chgtzn [M:SAISIE]NOM With \"Nom\"\n"
          "Nap \"B\"\n"
          "Wrseq varmode([M:SAISIE]NOM), varmode([M:SAISIE]QTE), varmode([M:SAISIE]PRIX)\n"
          "[M:SAISIE]LIG = 1\n"
          "[M:SAISIE]CA(0) = \"a\"\n"
          "Insli [M:SAISIE] LIG(1)\n"
          "Wrseq status, [M:SAISIE]LIG, [M:SAISIE]CA(0), [M:SAISIE]CA(1)\n"
          "Supli [M:SAISIE] LIG(2)\n"
          "Wrseq [M:SAISIE]LIG, [M:SAISIE]CA(0)\n"
          "Nap \"C\"\n"
          "Close Dlgbox\n"
          "Nap \"D\"\n"
          "Wrseq dbglong(12), dbglong(13), dbglong(15) > 1000\n"
          "Close Mask\n"
          "Wrseq dbglong(12), dbglong(13), dbglong(15)\n");
  field(1, "n");
  field(1, "1");
  field(4, "2");
  std::vector<Shown> shown, rest;
  run(GetParam(), &shown, &rest);
  EXPECT_EQ(dump(shown),
            "14/31 code 0: 0e 1f 02 01 00 02 00 00 00\n"
            "14/31 code 0: 0e 1f 02 01 00 03 00 00 02\n"
            "14/51 code 0: 0e 33 02 00 00 00 00 00 00 07 00 05 54 69 74 72 65\n"
            "14/64 code 0: 0e 40 00 00 04 82 01\n"
            "14/64 code 0: 0e 40 00 00 04 83 00\n"
            "14/1/3 code 0: 0e 01 03 00 06 00 04 61 69 64 65\n"
            "14/1/71 code 1: 0e 01 47 01 00 00 00 00 00 02 00 00 00 06 00 04 69 6e 66 6f 00 02 00 00 00 00\n"
            "14/60 code 0: 0e 3c 02 00 00 00 00 00 03\n"
            "14/60 code 0: 0e 3c 02 00 00 00 00 00 04\n"
            "14/67 code 0: 0e 43 02 01 00 02 00 00 00 04 00 02 39 39\n"
            "14/51 code 0: 0e 33 02 01 00 01 00 00 00 05 00 03 4e 6f 6d\n");
  // The inserted row alone is entered: its three cells, nothing else.
  const std::string in = dump(rest);
  EXPECT_EQ(in.find("14/30 code 2: 0e 1e 02 01 00 01 00 00"), std::string::npos) << in;
  EXPECT_NE(in.find("14/30 code 2: 0e 1e 02 01 00 03 00 01"), std::string::npos) << in;
  // Close Dlgbox closes the dialog box (window 2), not the session's first.
  EXPECT_NE(in.find("14/20 code 0: 0e 14 02 00 00 00 00 00\n"), std::string::npos) << in;
  EXPECT_EQ(in.find("0e 14 01"), std::string::npos) << in;
  EXPECT_EQ(testkit::slurp(app_ + "/OUT"), "0;1;2\n0;2;n;a\n1;n\n1;1;1\n0;0;0\n");
}

// A row cut from a block of three columns and pasted into a block of two:
// the two columns they share are pasted, the third is left out. The row
// stack does not mix them: a row pushed from the block of three columns
// is refused by a pop into the block of two (error 50, its row as it was)
// and stays on the stack for a pop into its own block.
TEST_P(ScreensAllLevels, PasteIntoFewerColumns) {
  std::ofstream(app_ + "/ECR/COPIE.srm", std::ios::binary)
      << "#<TmrVL> @(#) 1.0.0.0 Copie\n0,0\t24,80\n"
         "%\n8,1\t5,60\n3,0\t\"X\"\tBB\t1\t1\n\n"
         "{\n1\t\"A10\"\nDA\t378\t10\n0\t0\n\n}\n"
         "{\n2\t\"9\"\nDB\t302\t4\n0\t0\n\n}\n%\n"
         "%\n2,1\t5,60\n3,0\t\"X\"\tBA\t1\t1\n\n"
         "{\n1\t\"A10\"\nCA\t378\t10\n0\t0\n\n}\n"
         "{\n2\t\"9\"\nCB\t302\t4\n0\t0\n\n}\n"
         "{\n3\t\"9\"\nCC\t302\t4\n0\t0\n\n}\n%\n";
  testkit::RunResult rc = testkit::run({TMR_SCRCOMP, "APP", "COPIE"}, env_, 1);
  ASSERT_EQ(rc.status, 0) << rc.out;
  compile("MENU",
          "#<TmrTL> @(#) 1.0.0.0 Copie\n"
          "tmrifs = \";\"\n"
          "Openo \"OUT\", 0\n"
          "Dlgbox Mask \"COPIE\" [M:COPIE] As [D]\n"
          "[M:COPIE]BA = 1\n"
          "[M:COPIE]CA(0) = \"a\"\n"
          "[M:COPIE]CB(0) = 1\n"
          "[M:COPIE]CC(0) = 2\n"
          "[M:COPIE]BB = 1\n"
          "[M:COPIE]DA(0) = \"d\"\n"
          "[M:COPIE]DB(0) = 4\n"
          "Saizo [M:COPIE]\n"
          "Wrseq [M:COPIE]BA, [M:COPIE]BB, [M:COPIE]DA(0), [M:COPIE]DB(0), [M:COPIE]DA(1), [M:COPIE]DB(1),"
          " \"[\" + [M:COPIE]CA(0) + \"]\"\n"
          "[M:COPIE]CA(0) = \"q\"\n"
          "Pokltb [M:COPIE] BA\n"
          "[M:COPIE]CA(0) = \"r\"\n"
          "Onerrgo AUTRE\n"
          "Pikltb [M:COPIE] BB\n"
          "AUTRE\n"
          "Wrseq errn, [M:COPIE]DA(0)\n"
          "Pikltb [M:COPIE] BA\n"
          "Wrseq [M:COPIE]CA(0)\n");
  field(65, "a");  // BA's row cut
  field(67, "d");  // pasted into BB before d
  field(7, "x");
  std::vector<Shown> display, input;
  run(GetParam(), &display, &input);
  EXPECT_EQ(testkit::slurp(app_ + "/OUT"), "0;2;a;1;d;4;[]\n50;a\nq\n");
}

// An edit that a key handler ends with mkstat set (1024 + 1: code 1) is
// asked again; the second, answered plainly, ends the statement.
TEST_P(ScreensAllLevels, EditEndedByAKeyHandlerIsAskedAgain) {
  compile("MENU",
          "#<TmrTL> @(#) 1.0.0.0 Edition\n"
          "Onkey 130 Titled \"cle\" Goto CLE\n"
          "Nap \"A\"\n"
          "Edi \"ligne\"\n"
          "Nap \"B\"\n"
          "End\n"
          "CLE\n"
          "mkstat = 1025\n"
          "End\n");
  uic::DialogAnswer key;
  key.code = 130;
  uic::DialogAnswer plain;
  plain.data = {'o', 'k'};
  c_.dialogs = {key, plain};
  std::vector<Shown> shown, rest;
  run(GetParam(), &shown, &rest);
  int edits = 0;
  for (const Shown& x : shown) edits += x.name == "17/18" || x.name == "14/30";
  EXPECT_EQ(edits, 2) << dump(shown);
}

// Message boxes: the box (14/1/8: kind + 8, the default answer, the text,
// the title, from level 2 the extra byte), each kind (Errbox 2, Wrnbox 3,
// Qstbox 4, Infbox 6, Endbox 7), and the answer mapped into the variable
// (3 gives 2, 5 and 4 give 1); a box without answer variable stores
// nothing. A key answered to a box runs its Onkey label in the box's wait.
TEST_P(ScreensAllLevels, MessageBoxes) {
  compile("MENU",
          "#<TmrTL> @(#) 1.0.0.0 Boites\n"
          "tmrifs = \";\"\n"
          "Openo \"OUT\", 0\n"
          "Integer r\n"
          "r = 3\n"
          "Nap \"A\"\n"
          "Qstbox \"Continuer \", 12, \" ?\" Titled \"Question\" With 1 Using r\n"
          "Wrseq r\n"
          "r = 0\n"
          "Errbox \"Erreur\" Using r\n"
          "Wrseq r\n"
          "Infbox \"Fin\"\n"
          "r = 0\n"
          "Wrnbox \"Attention\" Using r\n"
          "Wrseq r\n"
          "Endbox \"Bye\"\n"
          "Onkey 130 Titled \"cle\" Goto CLE\n"
          "r = 0\n"
          "Qstbox \"Encore\" Using r\n"
          "Nap \"B\"\n"
          "Wrseq r\n"
          "End\n"
          "CLE\n"
          "Wrseq \"cle\"\n"
          "End\n");
  // The answer and its key code: key 130 runs its Onkey label during the
  // box's wait, the answer is kept.
  const struct {
    int value, code;
  } kAnswers[] = {{3, 1}, {5, 1}, {1, 1}, {4, 1}, {1, 1}, {3, 130}};
  for (const auto& row : kAnswers) {
    uic::DialogAnswer a;
    a.value = row.value;
    a.code = row.code;
    c_.dialogs.push_back(a);
  }
  std::vector<Shown> boxes, rest;
  run(GetParam(), &boxes, &rest);
  const bool extra = GetParam() >= 2;
  // Below level 2 the key labels go before each box (none, then "cle").
  const std::string none = extra ? "" : "14/1/94 code 0: 0e 01 5e 40 00 00 00 02 00 00 00 00 00 02 00 00\n";
  const std::string cle = extra ? "" : "14/1/94 code 1: 0e 01 5e 58 04 82 00 05 00 03 63 6c 65 00 00 00 02 00 00\n";
  const std::string end = extra ? " 00\n" : "\n";
  EXPECT_EQ(dump(boxes),
            none +
                "14/1/8 code 0: 0e 01 08 0c 03 00 10 00 0e 43 6f 6e 74 69 6e 75 65 72 20 31 32 20 3f"
                " 00 0a 00 08 51 75 65 73 74 69 6f 6e" +
                (extra ? " 01\n" : "\n") + none +
                "14/1/8 code 0: 0e 01 08 0a 00 00 08 00 06 45 72 72 65 75 72 00 02 00 00" + end + none +
                "14/1/8 code 0: 0e 01 08 0e 01 00 05 00 03 46 69 6e 00 02 00 00" + end + none +
                "14/1/8 code 0: 0e 01 08 0b 00 00 0b 00 09 41 74 74 65 6e 74 69 6f 6e 00 02 00 00" + end + none +
                "14/1/8 code 0: 0e 01 08 0f 01 00 05 00 03 42 79 65 00 02 00 00" + end + cle +
                "14/1/8 code 0: 0e 01 08 0c 00 00 08 00 06 45 6e 63 6f 72 65 00 02 00 00" + end);
  EXPECT_EQ(testkit::slurp(app_ + "/OUT"), "2\n1\n1\ncle\n2\n");
}

// Selbox: the items as the list of a temporary box (its code 2): the box
// announced (14/1/87 "&SELBOX", the title, ";8n;4w"), the list between
// 14/36 and 14/37, one 14/1/43 an item; the list's wait (17/24 on its
// designation); the row answered with code 28 into the variable and the
// code into status; code 7 gives 0; the box closed after each.
TEST_P(ScreensProcess, SelectionBox) {
  compile("MENU",
          "#<TmrTL> @(#) 1.0.0.0 Choix\n"
          "tmrifs = \";\"\n"
          "Openo \"OUT\", 0\n"
          "Integer r\n"
          "r = 1\n"
          "Nap \"A\"\n"
          "Selbox \"un\", \"deux\" Titled \"Choix\" Using r\n"
          "Nap \"B\"\n"
          "Wrseq r, status\n"
          "Selbox \"un\", \"deux\" Titled \"Choix\" Using r\n"
          "Wrseq r, status\n");
  for (int code : {28, 7}) {
    uic::DialogAnswer a;
    a.value = 2;
    a.code = code;
    c_.dialogs.push_back(a);
  }
  std::vector<Shown> shown, rest;
  run(GetParam(), &shown, &rest);
  EXPECT_EQ(dump(shown),
            "14/1/87 code 0: 0e 01 57 02 00 00 00 00 00 00 09 00 07 26 53 45 4c 42 4f 58 00 07 00 05 43 68"
            " 6f 69 78 00 08 00 06 3b 31 36 3b 31 36\n"
            "14/36 code 0: 0e 24 02 00 00 00 00 00\n"
            "14/1/43 code 0: 0e 01 2b 02 00 00 00 00 00 00 01 01 00 02 00 00 00 09 01 7a 02 00 75 00 6e 00"
            " 00 00 05 01 2d 02 00 01 00 01 00\n"
            "14/1/43 code 0: 0e 01 2b 02 00 00 00 00 00 00 02 01 00 02 00 00 00 0d 01 7a 04 00 64 00 65 00"
            " 75 00 78 00 00 00 05 01 2d 02 00 02 00 01 00\n"
            "14/37 code 0: 0e 25 02 00 00 00 00 00\n"
            "17/24 code 2: 11 18 02 00 00 00 00 00\n"
            "14/20 code 0: 0e 14 02 00 00 00 00 00\n");
  EXPECT_EQ(testkit::slurp(app_ + "/OUT"), "2;28\n0;7\n");
}

// Selbox for an old client: the box's window (14/1/6, sizes 8 x items and
// 4 x the longest item), the list declared in it (14/1/33 under box x
// 65536 + 8449, flag 35; its text column 14/1/34), its number asked
// (14/2, answered 7: the designation's second character), the title;
// then the items (14/1/35) under that designation; the key labels (none)
// before the list's wait (17/23, a list whose rows are their values); the
// text answered is looked up among the items.
TEST_F(ScreensProcess, SelectionBoxOldClient) {
  compile("MENU",
          "#<TmrTL> @(#) 1.0.0.0 Choix\n"
          "tmrifs = \";\"\n"
          "Openo \"OUT\", 0\n"
          "Integer r\n"
          "Nap \"A\"\n"
          "Selbox \"un\", \"deux\" Titled \"Choix\" Using r\n"
          "Nap \"B\"\n"
          "Wrseq r, status\n");
  c_.cursor_answers.push_back(7);
  field(28, "deux");
  std::vector<Shown> shown, rest;
  run(1, &shown, &rest);
  EXPECT_EQ(dump(shown),
            "14/1/6 code 2: 0e 01 06 00 00 00 00 00 10 00 10 00 00 00\n"
            "14/1/33 code 0: 0e 01 21 00 02 21 01 00 10 00 10 23\n"
            "14/1/34 code 0: 0e 01 22 00 02 21 01 01 00 10 7d 00 00 02 00 00\n"
            "14/2 code 0: 0e 02 00 02 21 01 00 02 21 01 00 00 00 00\n"
            "14/50 code 0: 0e 32 00 03 00 01 02 00 07 00 05 43 68 6f 69 78\n"
            "14/36 code 0: 0e 24 00 04 00 02 02 07\n"
            "14/1/35 code 0: 0e 01 23 00 04 00 02 02 07 00 01 00 00 00 09 01 7a 02 00 75 00 6e 00 00\n"
            "14/1/35 code 0: 0e 01 23 00 04 00 02 02 07 00 02 00 00 00 0d 01 7a 04 00 64 00 65 00 75 00 78 00 00\n"
            "14/37 code 0: 0e 25 00 04 00 02 02 07\n"
            "14/1/94 code 0: 0e 01 5e 40 00 00 00 02 00 00 00 00 00 02 00 00\n"
            "17/23 code 2: 11 17 00 04 00 02 02 07\n"
            "14/20 code 0: 0e 14 00 03 00 01 02\n"
            "14/22 code 0: 0e 16 00 00 00 02 01\n");
  EXPECT_EQ(testkit::slurp(app_ + "/OUT"), "2;28\n");
}

// In a background session nobody answers: an input pass takes every field
// as it stands and goes round once (status 1); the values are kept.
TEST_F(ScreensProcess, BackgroundInputKeepsTheValues) {
  compile("MENU",
          "#<TmrTL> @(#) 1.0.0.0 Fond\n"
          "tmrifs = \";\"\n"
          "Openo \"OUT\", 0\n"
          "Dlgbox Mask \"SAISIE\" [M:SAISIE] As [D]\n"
          "[M:SAISIE]NOM = \"x\"\n"
          "[M:SAISIE]QTE = 5\n"
          "[M:SAISIE]LIG = 1\n"
          "[M:SAISIE]CA(0) = \"a\"\n"
          "Saizo [M:SAISIE]\n"
          "Wrseq status, [M:SAISIE]NOM, [M:SAISIE]QTE, [M:SAISIE]LIG, [M:SAISIE]CA(0)\n");
  testkit::RunResult r = testkit::run({TMR_TAMROL, "-a", "-b", "APP"}, env_, 1, "", 20000);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(testkit::slurp(app_ + "/OUT"), "1;x;5;1;a\n");
}

// An old client (level 1): the page declared when the box opens (the
// window, each field from its format: 14/1/30, its width 4 x the shown
// width, flag 0 for a number else 4; the block's frame with its rows shown, its
// columns declared and placed in the frame), then the same display and
// input as above in the old forms: the kind byte (30 a declared field, 22
// a block cell), the designation as a text (the box code, the field's or
// the block's name) with the row and column when it is a cell; the key
// labels before each wait; what was entered stored as at the other levels.
TEST_F(ScreensProcess, OldClientDeclaredShownAndEntered) {
  compile("MENU", kMenu);
  field(2, "Dupont-Durand");
  field(5, "7");
  field(1, "Dupont-Dur");
  field(1, "7");
  field(4, "12");
  field(7, "Autre");
  std::vector<Shown> start, display, input;
  run(1, &display, &input, &start);
  // The declaration: from the box's window (14/1/4, kind 516, the screen's
  // own position and size: 0, 0, 24, 80) on.
  std::string decl = dump(start);
  decl = decl.substr(std::min(decl.find("14/1/4 "), decl.size()));
  EXPECT_EQ(decl,
            "14/1/4 code 2: 0e 01 04 00 00 00 00 00 18 00 50 02 00 00\n"
            "14/1/26 code 0: 0e 01 1a 00 01 1a 00 00 00 00 00 02\n"
            "14/1/30 code 0: 0e 01 1e 00 01 1e 01 00 08 00 2c 04 01 00 02 00 00\n"
            "14/1/30 code 0: 0e 01 1e 00 01 1e 02 00 08 00 24 00 01 00 02 00 00\n"
            "14/1/30 code 0: 0e 01 1e 00 01 1e 03 00 08 00 24 00 01 00 02 00 00\n"
            "14/1/21 code 0: 0e 01 15 00 01 15 01 00 06 00 01 07 03 00 00 00 01 0a 01 00 05 00 03 4c 49 47\n"
            "14/1/30 code 0: 0e 01 1e 00 01 81 01 00 08 00 2c 04 01 00 02 00 00\n"
            "14/1/22 code 0: 0e 01 16 00 01 81 01 00 01 15 01 01 00 2c 15 00 04 00 02 43 41\n"
            "14/1/30 code 0: 0e 01 1e 00 01 81 02 00 08 00 24 00 01 00 02 00 00\n"
            "14/1/22 code 0: 0e 01 16 00 01 81 02 00 01 15 01 02 00 24 15 00 04 00 02 43 42\n"
            "14/1/30 code 0: 0e 01 1e 00 01 81 03 00 08 00 24 00 01 00 02 00 00\n"
            "14/1/22 code 0: 0e 01 16 00 01 81 03 00 01 15 01 03 00 24 15 00 04 00 02 43 43\n"
            "14/60 code 0: 0e 3c 00 03 00 01 02 03 01\n");
  // What the client holds: the page's window, the three fields, the
  // block's frame and its three columns (declared, then placed in the
  // frame).
  const std::map<int32_t, std::vector<int>> declared = {
      {0x11a00, {26}}, {0x11e01, {30}}, {0x11e02, {30}}, {0x11e03, {30}}, {0x11501, {21}},
      {0x18101, {30, 22}}, {0x18102, {30, 22}}, {0x18103, {30, 22}}};
  EXPECT_EQ(c_.model.declared, declared);
  const std::string labels = "14/1/94 code 0: 0e 01 5e 40 00 00 00 02 00 00 00 00 00 02 00 00\n";
  const std::string nom = "17/70 code 2: 11 46 1e 00 06 00 04 02 4e 4f 4d 7a 0a 00 44 00 75 00 70 00 6f 00 6e 00 74 00 2d 00 44 00 75 00 72 00 00\n";
  const std::string ask_nom = "14/30 code 2: 0e 1e 01 00 06 00 04 02 4e 4f 4d\n";
  const std::string ask_qte = "14/30 code 2: 0e 1e 01 00 06 00 04 02 51 54 45\n";
  EXPECT_EQ(dump(display),
            "17/70 code 2: 11 46 1e 00 06 00 04 02 4e 4f 4d 7a 06 00 43 00 6c 00 69 00 65 00 6e 00 74 00 00\n"
            "17/70 code 2: 11 46 1e 00 06 00 04 02 51 54 45 2e 00 00 00 00 03\n"
            "14/11 code 0: 0e 0b 00 06 00 04 02 4c 49 47 00 01 00 02\n"
            "17/70 code 2: 11 46 16 00 06 00 04 02 4c 49 47 00 01 00 01 7a 01 00 61 00 00\n"
            "17/70 code 2: 11 46 16 00 06 00 04 02 4c 49 47 00 01 00 02 2e 00 00 00 00 01\n"
            "17/70 code 2: 11 46 16 00 06 00 04 02 4c 49 47 00 01 00 03 2e 00 00 00 00 02\n"
            "17/70 code 2: 11 46 16 00 06 00 04 02 4c 49 47 00 02 00 01 7a 01 00 62 00 00\n"
            "17/70 code 2: 11 46 16 00 06 00 04 02 4c 49 47 00 02 00 02 2e 00 00 00 00 03\n"
              "17/70 code 2: 11 46 16 00 06 00 04 02 4c 49 47 00 02 00 03 00 00\n" +
                labels);
  EXPECT_EQ(dump(input),
            labels + ask_nom + nom + labels + ask_qte +
                "17/70 code 2: 11 46 1e 00 06 00 04 02 51 54 45 2e 00 00 00 00 03\n" + labels + ask_nom +
                labels + ask_qte + labels + "14/30 code 2: 0e 1e 01 00 07 00 05 02 50 52 49 58\n" + labels +
                labels + ask_nom + nom + labels +
                "14/20 code 0: 0e 14 00 03 00 01 02\n"
                "14/22 code 0: 0e 16 00 00 00 02 01\n"
                "14/21 code 1: 0e 15 00\n");
  EXPECT_EQ(testkit::slurp(app_ + "/OUT"), "4;Dupont-Dur;7;12;PRIX\n7;Dupont-Dur;7\n0;7;Dupont-Dur\n");
}

// An answer that designates another field (code 20 with its designation)
// validates the value typed and goes to that field, over the fields
// between: from NOM to PRIX, then from PRIX to the block's second row,
// where the value typed is stored in that row's cell. From level 2 a
// designation is the prefix and the field's ordinal (the block's, with the
// row); below level 2 the box code and the field's or the block's name
// (with the row and column).
TEST_P(ScreensAllLevels, JumpByDesignation) {
  compile("MENU",
          "#<TmrTL> @(#) 1.0.0.0 Saut\n"
          "tmrifs = \";\"\n"
          "Openo \"OUT\", 0\n"
          "Dlgbox Mask \"SAISIE\" [M:SAISIE] As [D]\n"
          "[M:SAISIE]LIG = 3\n"
          "[M:SAISIE]CA(0) = \"a\"\n"
          "[M:SAISIE]CA(1) = \"b\"\n"
          "[M:SAISIE]CA(2) = \"c\"\n"
          "Nap \"A\"\n"
          "Nap \"B\"\n"
          "Saizo [M:SAISIE]\n"
          "Wrseq \"fin\", status, [M:SAISIE]NOM, [M:SAISIE]QTE, [M:SAISIE]PRIX, [M:SAISIE]CA(0),"
          " [M:SAISIE]CA(1), zonsor\n");
  const int level = GetParam();
  const bool old = level < 2;
  const uic::Bytes to_prix = old ? uic::old_desig("\x02PRIX", 0, 0) : uic::Bytes{2, 1, 0, 3, 0, 0};
  const uic::Bytes to_row2 = old ? uic::old_desig("\x02LIG", 2, 1) : uic::Bytes{2, 1, 0, 4, 0, 2};
  field(20, "n");
  c_.dialogs.back().desig = to_prix;
  field(20, "5");
  c_.dialogs.back().desig = to_row2;
  field(4, "z");
  std::vector<Shown> display, input;
  run(level, &display, &input);
  std::string asked;
  for (const Shown& x : input)
    if (x.name == "14/30") asked += x.hex + "\n";
  EXPECT_EQ(asked, old ? "0e 1e 01 00 06 00 04 02 4e 4f 4d\n"
                         "0e 1e 01 00 07 00 05 02 50 52 49 58\n"
                         "0e 1e 02 00 06 00 04 02 4c 49 47 00 02 00 01\n"
                       : "0e 1e 02 01 00 01 00 00\n"
                         "0e 1e 02 01 00 03 00 00\n"
                         "0e 1e 02 01 00 01 00 02\n");
  EXPECT_EQ(testkit::slurp(app_ + "/OUT"), "fin;4;n;0;5;a;z;CA\n");
}

// Input tells the client when it enters a block and when it leaves it.
// On a page named by Saizo: 14/38 on the block's designation (prefix, the
// block's ordinal 4, number 0), the mode (0 entering, 1 leaving) and,
// when a page (tmrlig rows) holds the filled rows, their count (BE16);
// with more rows than a page holds the entry says 2 and both give the
// rows per page. On the pages of a box named by Boxinp: 17/21 with the
// block's designation on entry, nothing on exit. After the entry come the
// rows the client lacks: the current row (14/11 1, 1), then the rows
// shown from row 2 (14/11); rows that fill the block's 10 are preceded by
// 14/10 for the row past the known ones. An old client gets neither
// message, and is asked the same cells.
TEST_P(ScreensAllLevels, BlockEntryAndExitMessages) {
  const std::string blk = "02 01 00 04 00 00";  // the block's designation
  struct Case {
    const char* stmt;
    int lig, rows;
    std::string entry, exit;
  } const cases[] = {
      {"Saizo [M:SAISIE]", 0, 2,
       "14/38: 0e 26 " + blk + " 00 00 02\n14/11: 0e 0b " + blk + " 00 01 00 01\n14/11: 0e 0b " + blk +
           " 00 02 00 01\n",
       "14/38: 0e 26 " + blk + " 01 00 02\n"},
      {"Saizo [M:SAISIE]", 2, 3,
       "14/38: 0e 26 " + blk + " 02 00 02\n14/11: 0e 0b " + blk + " 00 01 00 01\n14/11: 0e 0b " + blk +
           " 00 02 00 02\n",
       "14/38: 0e 26 " + blk + " 01 00 02\n"},
      {"Saizo [M:SAISIE]", 0, 10,
       "14/38: 0e 26 " + blk + " 00 00 0a\n14/11: 0e 0b " + blk + " 00 01 00 01\n14/10: 0e 0a " + blk +
           " 00 02 00 01\n14/11: 0e 0b " + blk + " 00 01 00 09\n",
       "14/38: 0e 26 " + blk + " 01 00 0a\n"},
      {"Integer s\nBoxinp [D] Using s", 2, 3,
       "17/21: 11 15 " + blk + "\n14/11: 0e 0b " + blk + " 00 01 00 01\n14/11: 0e 0b " + blk + " 00 02 00 02\n",
       ""},
  };
  const bool old = GetParam() < 2;
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.stmt) + " " + std::to_string(k.rows));
    compile("MENU", "#<TmrTL> @(#) 1.0.0.0 Entree\n"
                    "tmrlig = " + std::to_string(k.lig) + "\n"
                    "Dlgbox Mask \"SAISIE\" [M:SAISIE] As [D]\n"
                    "[M:SAISIE]LIG = " + std::to_string(k.rows) + "\n"
                    "Nap \"A\"\n"
                    "Nap \"B\"\n" + k.stmt + "\n");
    c_ = uic::Client();
    for (const char* v : {"", "0", "0", "x"}) field(1, v);  // NOM, QTE, PRIX, row 1's CA
    field(4, "");                                           // CB: validate and leave
    std::vector<Shown> display, input;
    run(GetParam(), &display, &input);
    std::string seen;
    int asked = 0;
    for (const Shown& x : input) {
      asked += x.name == "14/30";
      const bool rows = x.name == "14/10" || x.name == "14/11" || x.name == "14/30";
      if (x.name == "14/38" || x.name == "17/21" || (!old && rows))
        seen += x.name + ": " + x.hex + "\n";
    }
    EXPECT_EQ(asked, 5) << dump(input);
    if (old) {
      EXPECT_EQ(seen, "") << dump(input);
      continue;
    }
    EXPECT_EQ(seen, "14/30: 0e 1e 02 01 00 01 00 00\n"
                    "14/30: 0e 1e 02 01 00 02 00 00\n"
                    "14/30: 0e 1e 02 01 00 03 00 00\n" +
                        k.entry +
                        "14/30: 0e 1e 02 01 00 01 00 01\n"
                        "14/30: 0e 1e 02 01 00 02 00 01\n" +
                        k.exit)
        << dump(input);
  }
}

// A block with option "M" waits at its own level (the request of its
// current cell) instead of entering its rows: a row named with 65 is
// deleted there; a validating answer chooses the row it names (1, 2 and
// 29 become 75) and runs the block's control, events 4, 5 and 6 with
// nolign the row: the first choice is refused by the control (mkstat 1),
// the block waits again; 20 naming a row enters that row's cells, then
// the block waits again; the second choice is taken and input goes on
// after the block.
TEST_P(ScreensAllLevels, BlockWithOptionMChoosesARow) {
  std::string source = kScreen;
  source.replace(source.find("\"X\""), 3, "\"M\"");
  screen("CHOIX", source);
  compile("MENU",
          "#<TmrTL> @(#) 1.0.0.0 Choix\n"
          "tmrifs = \";\"\n"
          "Openo \"OUT\", 0\n"
          "Integer n\n"
          "Onevent CONTROL Gosub E4\n"
          "Onevent AFTER_AREA Gosub E5\n"
          "Onevent AFTER_CHANGE Gosub E6\n"
          "Dlgbox Mask \"CHOIX\" [M:CHOIX] As [D]\n"
          "[M:CHOIX]LIG = 3\n"
          "[M:CHOIX]CA(0) = \"a\"\n"
          "[M:CHOIX]CA(1) = \"b\"\n"
          "[M:CHOIX]CA(2) = \"c\"\n"
          "Nap \"A\"\n"
          "Nap \"B\"\n"
          "Saizo [M:CHOIX]\n"
          "Wrseq \"fin\", status, [M:CHOIX]LIG, [M:CHOIX]CA(0), [M:CHOIX]CB(0), [M:CHOIX]CA(1), zonsor\n"
          "End\n"
          "E4\n If zoncou = \"LIG\" Then\n n = n + 1\n Wrseq 4, nolign, status, n\n"
          " If n = 1 Then mkstat = 1 Endif\n Endif\n Return\n"
          "E5\n If zoncou = \"LIG\" Then Wrseq 5, nolign Endif\n Return\n"
          "E6\n If zoncou = \"LIG\" Then Wrseq 6, nolign Endif\n Return\n");
  const int level = GetParam();
  const bool old = level < 2;
  auto row = [old](int r) { return old ? uic::old_desig("\x02LIG", r, 0) : uic::Bytes{2, 1, 0, 4, 0, static_cast<uint8_t>(r)}; };
  for (const char* v : {"x", "1", "2"}) field(1, v);
  field(65, "");  // row 1 (a) deleted: b, c
  c_.dialogs.back().desig = row(1);
  field(1, "");  // row 2 chosen: refused by the control
  c_.dialogs.back().desig = row(2);
  field(20, "");  // row 1 entered: its three cells
  c_.dialogs.back().desig = row(1);
  for (const char* v : {"B", "5", "6"}) field(1, v);
  field(2, "");  // the current row (1) chosen
  field(4, "y");  // NOM again: the pass ends
  std::vector<Shown> display, input;
  run(level, &display, &input);
  std::string asked;
  for (const Shown& x : input)
    if (x.name == "14/30") asked += x.hex + "\n";
  // NOM, QTE, PRIX; the block's waits on rows 1, 1 (after the deletion)
  // and 2; row 1's three cells; the wait on row 1; NOM.
  auto cell = [old](int r, int c) {
    return old ? "0e 1e 02 00 06 00 04 02 4c 49 47 00 0" + std::to_string(r) + " 00 0" + std::to_string(c) + "\n"
               : "0e 1e 02 01 00 0" + std::to_string(c) + " 00 0" + std::to_string(r) + "\n";
  };
  const std::string nom = old ? "0e 1e 01 00 06 00 04 02 4e 4f 4d\n" : "0e 1e 02 01 00 01 00 00\n";
  EXPECT_EQ(asked, nom +
                       (old ? "0e 1e 01 00 06 00 04 02 51 54 45\n"
                              "0e 1e 01 00 07 00 05 02 50 52 49 58\n"
                            : "0e 1e 02 01 00 02 00 00\n"
                              "0e 1e 02 01 00 03 00 00\n") +
                       cell(1, 1) + cell(1, 1) + cell(2, 1) + cell(1, 1) + cell(1, 2) + cell(1, 3) + cell(1, 1) +
                       nom)
      << dump(input);
  EXPECT_EQ(testkit::slurp(app_ + "/OUT"), "4;2;75;1\n4;1;75;2\n5;1\n6;1\nfin;4;2;B;5;c;NOM\n");
}

// A block with option "M" and two filled rows, a validating answer naming
// row 3: with "R" as well the row after the last is reachable, so it is
// entered (its three cells, the block grows to 3) and the block waits
// again, where 7 leaves it with no control; without "R" the row is
// limited to the last filled one, which is chosen.
TEST_P(ScreensProcess, BlockWithOptionMPastTheLastRow) {
  struct Case {
    const char* options;
    std::vector<int> codes;  // after the row named: the answers in turn
    const char* out;
  } const cases[] = {
      {"\"MR\"", {1, 1, 1, 7}, "fin;7;3;n;b\n"},
      {"\"M\"", {4}, "4;2\nfin;4;2;;b\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.options);
    std::string source = kScreen;
    source.replace(source.find("\"X\""), 3, k.options);
    screen("CHOIX", source);
    compile("MENU",
            "#<TmrTL> @(#) 1.0.0.0 Choix\n"
            "tmrifs = \";\"\n"
            "Openo \"OUT\", 0\n"
            "Onevent CONTROL Gosub E4\n"
            "Dlgbox Mask \"CHOIX\" [M:CHOIX] As [D]\n"
            "[M:CHOIX]LIG = 2\n"
            "[M:CHOIX]CA(1) = \"b\"\n"
            "Saizo [M:CHOIX]\n"
            "Wrseq \"fin\", status, [M:CHOIX]LIG, [M:CHOIX]CA(2), [M:CHOIX]CA(1)\n"
            "End\n"
            "E4\n If zoncou = \"LIG\" Then Wrseq 4, nolign Endif\n Return\n");
    for (const char* v : {"x", "1", "2"}) field(1, v);
    field(1, "");
    c_.dialogs.back().desig = uic::Bytes{2, 1, 0, 4, 0, 3};
    field(k.codes[0], "n");
    for (size_t i = 1; i < k.codes.size(); ++i) field(k.codes[i], "1");
    std::vector<Shown> display, input;
    run(GetParam(), &display, &input);
    EXPECT_EQ(testkit::slurp(app_ + "/OUT"), k.out);
  }
}

// Column titles: from the column named (the first without a name) to
// the next columns shown, the block named by its variable or by its line;
// from level 2 each column's text (14/51 on the column's designation, row
// 0), below level 2 a value of the column at row 0 (17/70, kind 22). A
// list of states for a field (14/68) from level 2; below it the field
// must be a list field: NOM is not, error 50.
TEST_P(ScreensAllLevels, ColumnTitlesAndFieldStates) {
  compile("MENU",
          "#<TmrTL> @(#) 1.0.0.0 Titres\n"
          "tmrifs = \";\"\n"
          "Openo \"OUT\", 0\n"
          "Dlgbox Mask \"SAISIE\" [M:SAISIE] As [D]\n"
          "Nap \"A\"\n"
          "Titcol [M:SAISIE] LIG \"Code\", \"Qte\"\n"
          "Titcol [M:SAISIE] LIG \"Prix\" For CC\n"
          "Titcol [M:SAISIE] 6 \"C\"\n"
          "Onerrgo FIN\n"
          "Discombo 1, 2 From [M:SAISIE]NOM\n"
          "FIN\n"
          "Nap \"B\"\n"
          "Wrseq errn\n");
  const int level = GetParam();
  std::vector<Shown> shown, rest;
  run(level, &shown, &rest);
  if (level >= 2) {
    EXPECT_EQ(dump(shown),
              "14/51 code 0: 0e 33 02 01 00 01 00 00 00 06 00 04 43 6f 64 65\n"
              "14/51 code 0: 0e 33 02 01 00 02 00 00 00 05 00 03 51 74 65\n"
              "14/51 code 0: 0e 33 02 01 00 03 00 00 00 06 00 04 50 72 69 78\n"
              "14/51 code 0: 0e 33 02 01 00 01 00 00 00 03 00 01 43\n"
              "14/68 code 0: 0e 44 02 01 00 01 00 00 01\n"
              "14/68 code 0: 0e 44 02 01 00 01 00 00 02\n");
    EXPECT_EQ(testkit::slurp(app_ + "/OUT"), "0\n");
  } else {
    EXPECT_EQ(dump(shown),
              "17/70 code 2: 11 46 16 00 06 00 04 02 4c 49 47 00 00 00 01 7a 04 00 43 00 6f 00 64 00 65 00 00\n"
              "17/70 code 2: 11 46 16 00 06 00 04 02 4c 49 47 00 00 00 02 7a 03 00 51 00 74 00 65 00 00\n"
              "17/70 code 2: 11 46 16 00 06 00 04 02 4c 49 47 00 00 00 03 7a 04 00 50 00 72 00 69 00 78 00 00\n"
              "17/70 code 2: 11 46 16 00 06 00 04 02 4c 49 47 00 00 00 01 7a 01 00 43 00 00\n");
    EXPECT_EQ(testkit::slurp(app_ + "/OUT"), "50\n");
  }
}

// A text for the first field of line 3 (QTE): from level 2 14/51 on its
// designation without its byte 3, below level 2 the designation's text
// (14/4); a line without a field sends nothing. A text for the page
// (its designation prefix alone). Styles (14/52): for the page; for NOM,
// the block LIG as a whole, row 3 of the column CB and the column CC (row
// 0); for the fields of lines 3 and 4. Field definitions (14/1/40) for
// a box, with their number and five texts, and with one text only (the
// number 0, the others empty); a second value that is not a text is
// error 10. A formula in a box of its own (the next box code, 3): from
// level 2 14/1/87 "&FORMULA" with the formula as the long text, below
// level 2 14/1/39 with the box's code byte. Boxinp on that box (no
// pages): its request (14/30 on the box's designation) answered with
// key 130 and a text; the key's Onkey label sees status as the first
// variable's value and makes the code 4 (mkstat 1028): the text into the
// second variable, the code into the first, status put back (below level
// 2 the key labels, key 130 "cle", go before the wait, and closing the
// box closes its window too). Once the box is closed, Boxinp is error 36.
// An Inpbox declared without pages: its one item's texts and value
// (14/1/87 from level 2), then Boxinp on it asks the box and takes the
// code and the text answered; a Mesbox so declared has no item.
TEST_P(ScreensAllLevels, TextsStylesAndFormula) {
  compile("MENU",
          "#<TmrTL> @(#) 1.0.0.0 Texte\n"
          "tmrifs = \";\"\n"
          "Openo \"OUT\", 0\n"
          "Dlgbox Mask \"SAISIE\" [M:SAISIE] As [D]\n"
          "Nap \"A\"\n"
          "Chgtbk [M:SAISIE] 3 With \"Qte\"\n"
          "Chgtbk [M:SAISIE] 9 With \"aucun\"\n"
          "Chgtfd [M:SAISIE] With \"P\"\n"
          "Chgstl [M:SAISIE] With \"s0\"\n"
          "Chgstl [M:SAISIE] NOM, LIG, CB(2), CC With \"s1\"\n"
          "Chgstl [M:SAISIE] 3-4 With \"s2\"\n"
          "Formula \"a+b\" As [FO]\n"
          "Field [FO] 7, \"a\", \"b\", \"c\", \"d\", \"e\"\n"
          "Field [D] \"x\"\n"
          "Onerrgo FIN\n"
          "Field [D] 1, 2\n"
          "FIN\n"
          "Integer s\n"
          "Char v(10)\n"
          "s = 9\n"
          "status = 3\n"
          "Onkey 130 Titled \"cle\" Goto CLE\n"
          "Boxinp [FO] Using s, v\n"
          "Close Dlgbox [FO]\n"
          "Onerrgo SANS\n"
          "Boxinp [FO] Using s\n"
          "SANS\n"
          "Nap \"B\"\n"
          "Wrseq \"fin\", errn, s, v, status\n"
          "Inpbox \"Nom\" From \"Titre\" At \"i\" With \"xy\" Mask \"SAISIE\" [M:SAISIE] Coded 5 As [IB]\n"
          "Boxinp [IB] Using s, v\n"
          "Wrseq \"ib\", s, v\n"
          "Mesbox \"Nom\" From \"Titre\" At \"i\" Mask \"SAISIE\" [M:SAISIE] As [MB]\n"
          "End\n"
          "CLE\n"
          "Wrseq \"cle\", status\n"
          "mkstat = 1028\n"
          "End\n");
  const int level = GetParam();
  field(130, "abc");
  field(1, "zz");
  std::vector<Shown> shown, rest;
  run(level, &shown, &rest);
  EXPECT_EQ(dump(shown),
            level >= 2 ? "14/51 code 0: 0e 33 02 01 00 00 00 00 00 05 00 03 51 74 65\n"
                         "14/51 code 0: 0e 33 02 01 00 00 00 00 00 03 00 01 50\n"
                         "14/52 code 0: 0e 34 02 01 00 00 00 00 00 04 00 02 73 30\n"
                         "14/52 code 0: 0e 34 02 01 00 01 00 00 00 04 00 02 73 31\n"
                         "14/52 code 0: 0e 34 02 01 00 04 00 00 00 04 00 02 73 31\n"
                         "14/52 code 0: 0e 34 02 01 00 02 00 03 00 04 00 02 73 31\n"
                         "14/52 code 0: 0e 34 02 01 00 03 00 00 00 04 00 02 73 31\n"
                         "14/52 code 0: 0e 34 02 01 00 02 00 00 00 04 00 02 73 32\n"
                         "14/52 code 0: 0e 34 02 01 00 03 00 00 00 04 00 02 73 32\n"
                         "14/1/87 code 0: 0e 01 57 03 00 00 00 00 00 00 0a 00 08 26 46 4f 52 4d 55 4c 41 00 02 00"
                         " 00 00 02 00 00\n"
                         "14/1/40 code 3: 0e 01 28 03 00 00 00 00 00 00 03 00 01 61 00 03 00 01 62 00 03 00 01 63"
                         " 00 07 00 03 00 01 64 00 03 00 01 65\n"
                         "14/1/40 code 2: 0e 01 28 02 00 00 00 00 00 00 03 00 01 78 00 02 00 00 00 02 00 00 00 00"
                         " 00 02 00 00 00 02 00 00\n"
                         "14/30 code 3: 0e 1e 03 00 00 00 00 00\n"
                         "14/20 code 0: 0e 14 03 00 00 00 00 00\n"
                       : "14/4 code 0: 0e 04 00 06 00 04 02 51 54 45 00 05 00 03 51 74 65\n"
                         "14/4 code 0: 0e 04 00 03 00 01 02 00 03 00 01 50\n"
                         "14/52 code 0: 0e 34 00 03 00 01 02 00 04 00 02 73 30\n"
                         "14/52 code 0: 0e 34 00 06 00 04 02 4e 4f 4d 00 04 00 02 73 31\n"
                         "14/52 code 0: 0e 34 00 06 00 04 02 4c 49 47 00 04 00 02 73 31\n"
                         "14/52 code 0: 0e 34 00 06 00 04 02 4c 49 47 00 03 00 02 00 04 00 02 73 31\n"
                         "14/52 code 0: 0e 34 00 06 00 04 02 4c 49 47 00 00 00 03 00 04 00 02 73 31\n"
                         "14/52 code 0: 0e 34 00 06 00 04 02 51 54 45 00 04 00 02 73 32\n"
                         "14/52 code 0: 0e 34 00 07 00 05 02 50 52 49 58 00 04 00 02 73 32\n"
                         "14/1/39 code 3: 0e 01 27 00 05 00 03 61 2b 62\n"
                         "14/1/40 code 3: 0e 01 28 00 03 00 01 61 00 03 00 01 62 00 03 00 01 63 00 07 00 03 00 01"
                         " 64 00 03 00 01 65\n"
                         "14/1/40 code 2: 0e 01 28 00 03 00 01 78 00 02 00 00 00 02 00 00 00 00 00 02 00 00 00 02"
                         " 00 00\n"
                         "14/1/94 code 1: 0e 01 5e 58 04 82 00 05 00 03 63 6c 65 00 00 00 02 00 00\n"
                         "14/30 code 3: 0e 1e 01 00 03 00 01 03\n"
                         "14/20 code 0: 0e 14 00 03 00 01 03\n"
                         "14/22 code 0: 0e 16 00 00 00 03 01\n");
  // The Inpbox without pages (code 3 again): from level 2 its item
  // (3, 33, 1, 1) with its three texts (the value "xy" as the long text),
  // below level 2 its window only (kind 514); then Boxinp's request. A
  // Mesbox without pages (code 4) has no item: its window only (517).
  EXPECT_EQ(dump(rest),
            level >= 2 ? "14/1/87 code 0: 0e 01 57 03 21 01 01 00 00 00 05 00 03 4e 6f 6d 00 07 00 05 54 69 74 72 65"
                         " 00 03 00 01 69\n"
                         "14/60 code 0: 0e 3c 03 00 00 00 00 00 03\n"
                         "14/30 code 3: 0e 1e 03 00 00 00 00 00\n"
                         "14/60 code 0: 0e 3c 04 00 00 00 00 00 03\n"
                         "14/21 code 1: 0e 15 00\n"
                       : "14/1/2 code 3: 0e 01 02 00 00 00 00 00 00 00 00 02 00 00\n"
                         "14/60 code 0: 0e 3c 00 03 00 01 03 03 01\n"
                         "14/1/94 code 1: 0e 01 5e 58 04 82 00 05 00 03 63 6c 65 00 00 00 02 00 00\n"
                         "14/30 code 3: 0e 1e 01 00 03 00 01 03\n"
                         "14/1/5 code 4: 0e 01 05 00 00 00 00 00 00 00 00 02 00 00\n"
                         "14/60 code 0: 0e 3c 00 03 00 01 04 03 01\n"
                         "14/21 code 1: 0e 15 00\n");
  EXPECT_EQ(testkit::slurp(app_ + "/OUT"), "cle;9\nfin;36;4;abc;3\nib;1;zz\n");
}

// The debugger key (16) switches the debugger on when dbgmode(0) is set;
// it then stops at the next instruction, here the Gosub of NOM's control
// event. The stop label changes mkstat, zoncou, indice and nolign;
// the event finds them as they were before the stop, and input goes on to
// QTE (mkstat 1 left by the stop would have NOM entered again).
TEST_P(ScreensAllLevels, DebuggerStopKeepsTheScreenState) {
  compile("DBG",
          "#<TmrTL> @(#) 1.0.0.0 Debogueur\n"
          "End\n"
          "INIDBG\n"
          "Wrseq \"inidbg\"\n"
          "End\n"
          "ENDDBG\n"
          "Wrseq \"enddbg\"\n"
          "End\n"
          "Subprog INPDBG(P, L, D, NB, BF, OPT)\n"
          "Value Char P, D\n"
          "Value Integer L\n"
          "Variable Integer NB, OPT\n"
          "Variable Schar BF\n"
          "Wrseq \"stop\", D, zoncou, mkstat\n"
          "mkstat = 1\n"
          "indice = 5\n"
          "nolign = 6\n"
          "zoncou = \"PRIX\"\n"
          "OPT = 203\n"
          "End\n");
  compile("MENU",
          "#<TmrTL> @(#) 1.0.0.0 Arret\n"
          "tmrifs = \";\"\n"
          "Openo \"OUT\", 0\n"
          "tmrdpg = \"DBG\"\n"
          "dbgmode(0) = 1\n"
          "Onevent CONTROL Gosub LCT\n"
          "Dlgbox Mask \"SAISIE\" [M:SAISIE] As [D]\n"
          "Saizo [M:SAISIE]\n"
          "Wrseq \"fin\", status, [M:SAISIE]NOM, [M:SAISIE]QTE, [M:SAISIE]PRIX\n"
          "End\n"
          "LCT\n"
          "Wrseq \"ct\", zoncou, mkstat, indice, nolign\n"
          "Return\n");
  field(16, "");
  field(1, "x");
  field(1, "2");
  field(4, "5");
  std::vector<Shown> display, input;
  run(GetParam(), &display, &input);
  EXPECT_EQ(testkit::slurp(app_ + "/OUT"),
            "inidbg\n"
            "stop;Gosub $LCT;NOM;0\n"
            "ct;NOM;0;0;0\n"
            "ct;QTE;0;0;0\n"
            "ct;PRIX;0;0;0\n"
            "fin;4;x;2;5\n"
            "enddbg\n");
}

// A dialog box with a tab page: input enters the main page, then the page
// of the current tab, then asks the client for its choice of tab with the
// request of the box's window (box code, nothing else), also when an
// answer designates that window. Code 29 with the tab's number (0: the
// first tab page) enters that page again; a move back (5) from it asks
// again; a code that leaves (4) ends the pass.
TEST_P(ScreensAllLevels, TabChoice) {
  screen("PAGE2", kPage2);
  compile("MENU",
          "#<TmrTL> @(#) 1.0.0.0 Onglets\n"
          "tmrifs = \";\"\n"
          "Openo \"OUT\", 0\n"
          "Dlgbox Mask \"SAISIE\" [M:SAISIE] Folder Mask \"PAGE2\" [M:PAGE2] As [D]\n"
          "Nap \"A\"\n"
          "Nap \"B\"\n"
          "Integer s\n"
          "Boxinp [D] Using s\n"
          "Wrseq s, [M:SAISIE]NOM, [M:SAISIE]QTE, [M:SAISIE]PRIX, [M:PAGE2]X\n");
  field(1, "a");
  field(1, "1");
  field(1, "2");
  const bool old = GetParam() < 2;
  field(20, "9");  // X, then the box's window designated: the choice
  c_.dialogs.back().desig = old ? uic::old_desig("\x02", 0, 0) : uic::Bytes{2, 0, 0, 0, 0, 0};
  c_.dialogs.push_back(uic::DialogAnswer{0, 29, {}, {}, {}});
  field(5, "7");  // X again: back to the choice, 7 dropped
  c_.dialogs.push_back(uic::DialogAnswer{0, 4, {}, {}, {}});
  if (old) c_.cursor_answers = {6};  // the tab of PAGE2
  std::vector<Shown> display, input, before;
  run(GetParam(), &display, &input, &before);
  // An old client makes the tab (14/1/28, no title, under box 2 x 65536 +
  // 6913 + 1) and names it: 6 ends the designations of PAGE2's fields.
  std::string made;
  for (const Shown& x : before)
    if (x.name == "14/1/28" || x.name == "14/2") made += x.name + ": " + x.hex + "\n";
  EXPECT_EQ(made, old ? "14/1/28: 0e 01 1c 00 02 1b 02 00 02 00 00 00 02 00 00\n"
                        "14/2: 0e 02 00 02 1b 02 00 02 1b 02 00 00 00 00\n"
                      : "")
      << dump(before);
  std::string asked;
  for (const Shown& x : input)
    if (x.name == "14/30") asked += x.hex + "\n";
  const std::string choice = old ? "0e 1e 01 00 03 00 01 02\n" : "0e 1e 02 00 00 00 00 00\n";
  const std::string x = old ? "0e 1e 01 00 05 00 03 02 06 58\n" : "0e 1e 02 02 00 01 00 00\n";
  EXPECT_EQ(asked, (old ? "0e 1e 01 00 06 00 04 02 4e 4f 4d\n"
                          "0e 1e 01 00 06 00 04 02 51 54 45\n"
                          "0e 1e 01 00 07 00 05 02 50 52 49 58\n"
                        : "0e 1e 02 01 00 01 00 00\n"
                          "0e 1e 02 01 00 02 00 00\n"
                          "0e 1e 02 01 00 03 00 00\n") +
                       x + choice + x + choice);
  EXPECT_EQ(testkit::slurp(app_ + "/OUT"), "4;a;1;2;9\n");
}

// Buttons of a dialog box: announced when the box is made (from level 2
// 14/1/87 "&BUTTON" with the prompt, the value and the number, each
// designated by (box code, 33, 1, its position); below level 2 a label
// at row 0 and its column (the three spread over the 80 columns: 14, 36,
// 58), the client answering a byte naming it, then each one's number as
// its state, 14/3). After the
// page, input goes over the buttons: 1 and 1 to the third, 5 back to the
// second, 4 there ends the pass with status 4.
TEST_P(ScreensAllLevels, DialogButtons) {
  compile("MENU",
          "#<TmrTL> @(#) 1.0.0.0 Boutons\n"
          "tmrifs = \";\"\n"
          "Openo \"OUT\", 0\n"
          "Nap \"A\"\n"
          "Dlgbox Mask \"SAISIE\" [M:SAISIE] Button \"OK\", \"Annuler\", \"Aide\" With \"o\", \"a\""
          " Coded 4, 7, 9 As [D]\n"
          "Nap \"B\"\n"
          "Saizo [M:SAISIE]\n"
          "Wrseq status, [M:SAISIE]NOM, [M:SAISIE]QTE, [M:SAISIE]PRIX\n");
  const bool old = GetParam() < 2;
  for (int b : {5, 6, 7}) c_.cursor_answers.push_back(b);
  field(1, "a");
  field(1, "1");
  field(1, "2");
  for (int code : {1, 1, 5, 4}) c_.dialogs.push_back(uic::DialogAnswer{0, code, {}, {}, {}});
  std::vector<Shown> made, input;
  run(GetParam(), &made, &input);
  std::string announced;
  for (const Shown& x : made)
    if (x.name == "14/1/87" || x.name == "14/1/20" || x.name == "14/2" || x.name == "14/3")
      announced += x.name + ": " + x.hex + "\n";
  EXPECT_EQ(announced,
            old ? "14/1/20: 0e 01 14 00 02 14 81 00 04 00 02 4f 4b 00 10 00 08 00\n"
                  "14/2: 0e 02 00 02 14 81 00 00 00 00 00 00 00 0e\n"
                  "14/1/20: 0e 01 14 00 02 14 82 00 09 00 07 41 6e 6e 75 6c 65 72 00 10 00 1c 00\n"
                  "14/2: 0e 02 00 02 14 82 00 00 00 00 00 00 00 24\n"
                  "14/1/20: 0e 01 14 00 02 14 83 00 06 00 04 41 69 64 65 00 10 00 10 00\n"
                  "14/2: 0e 02 00 02 14 83 00 00 00 00 00 00 00 3a\n"
                  // the code each button answers with (+ 1024), by its designation
                  "14/3: 0e 03 00 04 00 02 02 05 01 04 04\n"
                  "14/3: 0e 03 00 04 00 02 02 06 01 04 07\n"
                  "14/3: 0e 03 00 04 00 02 02 07 01 04 09\n"
                : "14/1/87: 0e 01 57 02 21 01 01 00 00 00 09 00 07 26 42 55 54 54 4f 4e"
                  " 00 04 00 02 4f 4b 00 03 00 01 6f\n"
                  "14/1/87: 0e 01 57 02 21 01 02 00 00 00 09 00 07 26 42 55 54 54 4f 4e"
                  " 00 09 00 07 41 6e 6e 75 6c 65 72 00 03 00 01 61\n"
                  "14/1/87: 0e 01 57 02 21 01 03 00 00 00 09 00 07 26 42 55 54 54 4f 4e"
                  " 00 06 00 04 41 69 64 65 00 02 00 00\n");
  std::string asked;
  for (const Shown& x : input)
    if (x.name == "14/30") asked += x.hex + "\n";
  const std::string b1 = old ? "0e 1e 01 00 04 00 02 02 05\n" : "0e 1e 02 21 01 01 00 00\n";
  const std::string b2 = old ? "0e 1e 01 00 04 00 02 02 06\n" : "0e 1e 02 21 01 02 00 00\n";
  const std::string b3 = old ? "0e 1e 01 00 04 00 02 02 07\n" : "0e 1e 02 21 01 03 00 00\n";
  EXPECT_EQ(asked, (old ? "0e 1e 01 00 06 00 04 02 4e 4f 4d\n"
                          "0e 1e 01 00 06 00 04 02 51 54 45\n"
                          "0e 1e 01 00 07 00 05 02 50 52 49 58\n"
                        : "0e 1e 02 01 00 01 00 00\n"
                          "0e 1e 02 01 00 02 00 00\n"
                          "0e 1e 02 01 00 03 00 00\n") +
                       b1 + b2 + b3 + b2);
  EXPECT_EQ(testkit::slurp(app_ + "/OUT"), "4;a;1;2\n");
}

// zonsui "+" before an input pass: it starts with the box's buttons (1
// goes to the second, 4 there ends the pass), no field asked; zonsui is
// emptied.
TEST_P(ScreensProcess, ZonsuiPlusStartsWithTheButtons) {
  compile("MENU",
          "#<TmrTL> @(#) 1.0.0.0 Boutons\n"
          "tmrifs = \";\"\n"
          "Openo \"OUT\", 0\n"
          "Dlgbox Mask \"SAISIE\" [M:SAISIE] Button \"OK\", \"Annuler\" Coded 4, 7 As [D]\n"
          "Nap \"A\"\n"
          "Nap \"B\"\n"
          "zonsui = \"+\"\n"
          "Saizo [M:SAISIE]\n"
          "Wrseq status, \"[\" + zonsui + \"]\"\n");
  for (int code : {1, 4}) c_.dialogs.push_back(uic::DialogAnswer{0, code, {}, {}, {}});
  std::vector<Shown> display, input;
  run(GetParam(), &display, &input);
  std::string asked;
  for (const Shown& x : input)
    if (x.name == "14/30") asked += x.hex + "\n";
  EXPECT_EQ(asked, "0e 1e 02 21 01 01 00 00\n0e 1e 02 21 01 02 00 00\n");
  EXPECT_EQ(testkit::slurp(app_ + "/OUT"), "4;[]\n");
}

// A background task (nobody to answer) over a box with a tab page and a
// button: the pass takes every field as it stands, waits for no tab choice
// and no button, and ends. Boxinp on a box without pages asks nothing:
// code 1, the answer variable kept.
class ScreensBackground : public ScreensProcess {};

TEST_P(ScreensBackground, TabsAndButtonsTakenAsTheyStand) {
  screen("PAGE2", kPage2);
  compile("MENU",
          "#<TmrTL> @(#) 1.0.0.0 Fond\n"
          "tmrifs = \";\"\n"
          "Openo \"OUT\", 0\n"
          "Dlgbox Mask \"SAISIE\" [M:SAISIE] Button \"OK\" Coded 4 Folder Mask \"PAGE2\" [M:PAGE2]"
          " As [D]\n"
          "[M:SAISIE]NOM = \"n\"\n"
          "[M:PAGE2]X = 5\n"
          "Integer s\n"
          "Boxinp [D] Using s\n"
          "Wrseq s, [M:SAISIE]NOM, [M:PAGE2]X\n"
          "Saizo [M:PAGE2]\n"
          "Wrseq status, [M:PAGE2]X\n"
          "Formula \"a\" As [FO]\n"
          "Char v(10)\n"
          "v = \"k\"\n"
          "s = 9\n"
          "Boxinp [FO] Using s, v\n"
          "Wrseq s, v\n");
  testkit::RunResult r = testkit::run({TMR_TAMROL, "-a", "-b", "APP"}, env_, 1);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(testkit::slurp(app_ + "/OUT"), "1;n;5\n1;5\n1;k\n");
}

// A block with option "M" in a background task: nobody chooses a row; the
// block is taken as it stands (no control run) and the pass ends.
TEST_P(ScreensBackground, BlockWithOptionMTakenAsItStands) {
  std::string source = kScreen;
  source.replace(source.find("\"X\""), 3, "\"M\"");
  screen("CHOIX", source);
  compile("MENU",
          "#<TmrTL> @(#) 1.0.0.0 Fond\n"
          "tmrifs = \";\"\n"
          "Openo \"OUT\", 0\n"
          "Onevent CONTROL Gosub E4\n"
          "Dlgbox Mask \"CHOIX\" [M:CHOIX] As [D]\n"
          "[M:CHOIX]LIG = 2\n"
          "[M:CHOIX]CA(1) = \"b\"\n"
          "Saizo [M:CHOIX]\n"
          "Wrseq status, [M:CHOIX]LIG, [M:CHOIX]CA(1)\n"
          "End\n"
          "E4\n If zoncou = \"LIG\" Then Wrseq 4, nolign Endif\n Return\n");
  testkit::RunResult r = testkit::run({TMR_TAMROL, "-a", "-b", "APP"}, env_, 1, "", 20000);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(testkit::slurp(app_ + "/OUT"), "1;2;b\n");
}

// A message box in a background task takes the answer the task's own
// channel gives every box (the integer 0, code 1), mapped as any answer:
// the answer variable becomes 0 whatever it held.
TEST_P(ScreensBackground, MessageBoxTakesTheChannelsAnswer) {
  compile("MENU",
          "#<TmrTL> @(#) 1.0.0.0 Fond\n"
          "tmrifs = \";\"\n"
          "Openo \"OUT\", 0\n"
          "Integer a\n"
          "a = 5\n"
          "Qstbox \"Continuer ?\" Using a\n"
          "Wrseq a\n"
          "a = 3\n"
          "Errbox \"Erreur\" Using a\n"
          "Wrseq a\n");
  testkit::RunResult r = testkit::run({TMR_TAMROL, "-a", "-b", "APP"}, env_, 1, "", 20000);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(testkit::slurp(app_ + "/OUT"), "0\n0\n");
}

// Rows deleted by the process keep the block whole: on SAISIE (as [M:SA],
// never shown to a client) the second of three rows deleted leaves two
// filled rows, the third moved up and the freed one empty; in a block of
// 600 rows the rows moved up keep their values assigned (varinit) and the
// freed last row is empty. An input pass of the task over a block of two
// filled rows whose option "R" lets input go past them leaves it at two.
TEST_P(ScreensBackground, RowsDeletedAndEnteredKeepTheBlock) {
  std::string source = kScreen;
  source.replace(source.find("\"X\""), 3, "\"R\"");
  screen("AJOUT", source);
  screen("GRAND",
         "#<TmrVL> @(#) 1.0.0.0 Grand\n0,0\t24,80\n"
         "%\n2,1\t12,60\n600,0\t\"X\"\tBIG\t1\t1\n\n"
         "{\n1\t\"9\"\nCB\t302\t4\n0\t0\n\n}\n%\n");
  compile("MENU",
          "#<TmrTL> @(#) 1.0.0.0 Fond\n"
          "tmrifs = \";\"\n"
          "Openo \"OUT\", 0\n"
          "Mask \"SAISIE\" [SA], \"GRAND\" [GR]\n"
          "[M:SA]LIG = 3\n"
          "[M:SA]CA(0) = \"a\"\n"
          "[M:SA]CA(1) = \"b\"\n"
          "[M:SA]CA(2) = \"c\"\n"
          "Supli [M:SA] LIG(2)\n"
          "Wrseq [M:SA]LIG, [M:SA]CA(0), [M:SA]CA(1), \"[\" + [M:SA]CA(2) + \"]\"\n"
          "[M:GR]BIG = 3\n"
          "[M:GR]CB(0) = 1\n"
          "[M:GR]CB(1) = 2\n"
          "[M:GR]CB(2) = 3\n"
          "Supli [M:GR] BIG(1)\n"
          "Wrseq [M:GR]BIG, [M:GR]CB(0), [M:GR]CB(1), varinit([M:GR]CB(0)), varinit([M:GR]CB(1)),"
          " varinit([M:GR]CB(2))\n"
          "Close Mask\n"
          "Dlgbox Mask \"AJOUT\" [M:AJ] As [D]\n"
          "[M:AJ]LIG = 2\n"
          "[M:AJ]CA(0) = \"a\"\n"
          "[M:AJ]CA(1) = \"b\"\n"
          "Saizo [M:AJ]\n"
          "Wrseq status, [M:AJ]LIG, [M:AJ]CA(1)\n");
  testkit::RunResult r = testkit::run({TMR_TAMROL, "-a", "-b", "APP"}, env_, 1, "", 20000);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(testkit::slurp(app_ + "/OUT"), "2;a;c;[]\n2;2;3;1;1;0\n1;2;b\n");
}

// Transmask from SAISIE to a page holding some of its names: NOM and
// QTE (a text there: the value converted) are copied, PRIX never assigned
// in SAISIE leaves the target's as it was, the block's filled rows and
// its column CA up to them (the row beyond, not); the target page's
// variables are marked assigned. Without its source operand the
// statement is error 47.
TEST_P(ScreensBackground, TransmaskCopiesWhatIsAssigned) {
  screen("CIBLE",
         "#<TmrVL> @(#) 1.0.0.0 Cible\n0,0\t24,80\n"
         "{\nNOM\t378\t10\n2,2\t\"A10\"\t1\n0\t1\n\n}\n"
         "{\nQTE\t378\t10\n3,2\t\"A10\"\t1\n0\t1\n\n}\n"
         "{\nPRIX\t302\t4\n4,2\t\"9\"\t1\n0\t1\n\n}\n"
         "%\n6,1\t5,60\n5,0\t\"X\"\tLIG\t1\t1\n\n"
         "{\n1\t\"A10\"\nCA\t378\t10\n0\t0\n\n}\n%\n");
  compile("MENU",
          "#<TmrTL> @(#) 1.0.0.0 Copie\n"
          "tmrifs = \";\"\n"
          "Openo \"OUT\", 0\n"
          "Mask \"SAISIE\" [M:SAISIE], \"CIBLE\" [M:CIBLE]\n"
          "[M:SAISIE]NOM = \"Client\"\n"
          "[M:SAISIE]QTE = 3\n"
          "[M:SAISIE]LIG = 2\n"
          "[M:SAISIE]CA(0) = \"a\"\n"
          "[M:SAISIE]CA(1) = \"b\"\n"
          "[M:SAISIE]CA(2) = \"z\"\n"
          "[M:CIBLE]PRIX = 9\n"
          "Wrseq varinit([M:CIBLE]NOM)\n"
          "Transmask [M:SAISIE] To [M:CIBLE]\n"
          "Wrseq [M:CIBLE]NOM, [M:CIBLE]QTE, [M:CIBLE]PRIX, [M:CIBLE]LIG, [M:CIBLE]CA(0), [M:CIBLE]CA(1),"
          " \"[\" + [M:CIBLE]CA(2) + \"]\", varinit([M:CIBLE]NOM)\n"
          "Onerrgo SANS\n"
          "Transmask With [M:CIBLE]\n"
          "SANS\n"
          "Wrseq errn\n");
  testkit::RunResult r = testkit::run({TMR_TAMROL, "-a", "-b", "APP"}, env_, 1, "", 20000);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(testkit::slurp(app_ + "/OUT"), "0\nClient;3;9;2;a;b;[];1\n47\n");
}

// A page is named by its abbreviation, here other than its screen name
// (SAISIE shown as [M:SA]): its variables are those of the class SA, and
// a class reference written longer names the page by its first four
// characters, as Mask keeps an abbreviation. The value assigned through
// [M:SA] is the one sent (17/70, the typed integer 101).
TEST_P(ScreensAllLevels, PageNamedByItsAbbreviation) {
  compile("MENU",
          "#<TmrTL> @(#) 1.0.0.0 Abrege\n"
          "tmrifs = \";\"\n"
          "Openo \"OUT\", 0\n"
          "Dlgbox Mask \"SAISIE\" [M:SA] As [D]\n"
          "[M:SA]QTE = 101\n"
          "Nap \"A\"\n"
          "Affzo [M:SA]\n"
          "Nap \"B\"\n"
          "Wrseq maskabr([M:SA]), masknam([M:SA]), [M:SA]QTE\n"
          "Close Mask\n"
          "Mask \"SAISIE\" [SAISIE]\n"
          "[M:SAISIE]PRIX = 7\n"
          "Wrseq maskabr([M:SAIS]), [M:SAIS]PRIX\n");
  std::vector<Shown> display, input;
  run(GetParam(), &display, &input);
  EXPECT_NE(dump(display).find(" 2e 00 00 00 00 65\n"), std::string::npos) << dump(display);
  EXPECT_EQ(testkit::slurp(app_ + "/OUT"), "SA;SAISIE;101\nSAIS;7\n");
}

// A display after block input sends every cell of the rows it shows, the
// cells just entered (row 1: x, 5, 6) and those shown before (row 2: b,
// and its two cells never assigned, empty), not only what changed.
TEST_P(ScreensAllLevels, DisplayAfterBlockInputSendsTheCells) {
  compile("MENU",
          "#<TmrTL> @(#) 1.0.0.0 Bloc\n"
          "Dlgbox Mask \"SAISIE\" [M:SA] As [D]\n"
          "[M:SA]LIG = 2\n"
          "[M:SA]CA(0) = \"a\"\n"
          "[M:SA]CA(1) = \"b\"\n"
          "Nap \"A\"\n"
          "Nap \"B\"\n"
          "Saizo [M:SA]\n"
          "Nap \"C\"\n"
          "Affzo [M:SA]\n");
  for (const char* v : {"", "0", "0", "x", "5"}) field(1, v);
  field(4, "6");
  std::vector<Shown> display, input, after;
  run(GetParam(), &display, &input, nullptr, &after);
  const bool old = GetParam() < 2;
  auto cell = [old](int row, int col, const std::string& value) {
    const std::string r = "00 0" + std::to_string(row), c = "00 0" + std::to_string(col);
    return "17/70 code 2: 11 46 " + (old ? "16 00 06 00 04 02 4c 49 47 " + r + " " + c : "02 01 " + c + " " + r) +
           " " + value + "\n";
  };
  std::string cells;
  for (const Shown& x : after)
    if (x.name == "17/70") cells += x.name + " code " + std::to_string(x.code) + ": " + x.hex + "\n";
  EXPECT_EQ(cells, cell(1, 1, "7a 01 00 78 00 00") + cell(1, 2, "2e 00 00 00 00 05") +
                       cell(1, 3, "2e 00 00 00 00 06") + cell(2, 1, "7a 01 00 62 00 00") + cell(2, 2, "00 00") +
                       cell(2, 3, "00 00"))
      << dump(after);
}

// A process that writes each field's events 1 and 4 (its zoncou) around a
// jump: its head (`refuse` 1: the control of the field `refuser` answers
// mkstat 1 the first time), then `body`, then the event labels.
std::string jump_process(int refuse, const std::string& body, const char* refuser) {
  return "#<TmrTL> @(#) 1.0.0.0 Saut\n"
         "tmrifs = \";\"\n"
         "Openo \"OUT\", 0\n"
         "Integer stop\n"
         "stop = " + std::to_string(refuse) + "\n"
         "Onevent BEFORE_AREA Gosub E1\n"
         "Onevent CONTROL Gosub E4\n" + body +
         "End\n"
         "E1\n Wrseq 1, zoncou\n Return\n"
         "E7\n Wrseq 7, zoncou, nolign\n Return\n"
         "E4\n Wrseq 4, zoncou\n"
         " If zoncou = \"" + refuser + "\" And stop = 1 Then\n  stop = 0\n  mkstat = 1\n Endif\n Return\n";
}

// An answer designating a field further on (20 from NOM to PRIX) passes
// through the fields between: QTE runs its events 1 and 4 without a wait
// and keeps its value, and does not become zonsor. A control of QTE that
// refuses (mkstat 1) stops the jump there: QTE is asked, then input goes
// on from it.
TEST_P(ScreensAllLevels, JumpPassesThroughTheFieldsBetween) {
  const bool old = GetParam() < 2;
  struct Case {
    int refuse;
    std::vector<std::string> answers;  // after NOM's jump: code:text
    const char* asked;                 // the fields asked, in order
    const char* out;
  } const cases[] = {
      {0, {"4:5"}, "NOM PRIX", "1;NOM\n4;NOM\n1;QTE\n4;QTE\n1;PRIX\n4;PRIX\nfin;4;n;3;5;PRIX\n"},
      {1, {"1:7", "4:5"}, "NOM QTE PRIX",
       "1;NOM\n4;NOM\n1;QTE\n4;QTE\n4;QTE\n1;PRIX\n4;PRIX\nfin;4;n;7;5;PRIX\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.refuse);
    compile("MENU", jump_process(k.refuse,
                                 "Dlgbox Mask \"SAISIE\" [M:SA] As [D]\n"
                                 "[M:SA]QTE = 3\n"
                                 "Nap \"A\"\n"
                                 "Nap \"B\"\n"
                                 "Saizo [M:SA]\n"
                                 "Wrseq \"fin\", status, [M:SA]NOM, [M:SA]QTE, [M:SA]PRIX, zonsor\n",
                                 "QTE"));
    c_ = uic::Client();
    field(20, "n");
    c_.dialogs.back().desig = old ? uic::old_desig("\x02PRIX", 0, 0) : uic::Bytes{2, 1, 0, 3, 0, 0};
    for (const std::string& a : k.answers) field(std::stoi(a), a.substr(a.find(':') + 1));
    std::vector<Shown> display, input;
    run(GetParam(), &display, &input);
    std::string asked;
    for (const Shown& x : input) {
      if (x.name != "14/30") continue;
      const std::string h = x.hex;
      const char* name = old ? (h.find("4e 4f 4d") != std::string::npos   ? "NOM"
                                : h.find("51 54 45") != std::string::npos ? "QTE"
                                                                          : "PRIX")
                             : (h == "0e 1e 02 01 00 01 00 00"   ? "NOM"
                                : h == "0e 1e 02 01 00 02 00 00" ? "QTE"
                                                                 : "PRIX");
      asked += (asked.empty() ? "" : " ") + std::string(name);
    }
    EXPECT_EQ(asked, k.asked) << dump(input);
    EXPECT_EQ(testkit::slurp(app_ + "/OUT"), k.out);
  }
}

// A jump passing a block (20 from NOM to FIN, a field after the block LIG)
// goes through it: the block runs its events (1, 7 before each of its two
// rows, whose cells are complete and skipped, 4 on the way out) without a
// wait. A control of the block that refuses (mkstat 1) stops the jump in
// the block: its last row's cell is asked (answered with 4 and "c"), and
// input leaves the block from there.
TEST_P(ScreensAllLevels, JumpPassesThroughABlock) {
  screen("SAUT", std::string(kScreen) + "{\nFIN\t302\t4\n14,2\t\"9\"\t1\n0\t1\n\n}\n");
  const bool old = GetParam() < 2;
  struct Case {
    int refuse;
    const char* answer;  // the second answer, code:text
    const char* out;
  } const cases[] = {
      {0, "4:5",
       "1;NOM\n4;NOM\n1;QTE\n4;QTE\n1;PRIX\n4;PRIX\n1;LIG\n7;LIG;1\n7;LIG;2\n4;LIG\n1;FIN\n4;FIN\n"
       "fin;4;a;b;5;FIN\n"},
      {1, "4:c",
       "1;NOM\n4;NOM\n1;QTE\n4;QTE\n1;PRIX\n4;PRIX\n1;LIG\n7;LIG;1\n7;LIG;2\n4;LIG\n7;LIG;2\n1;CA\n4;CA\n"
       "4;LIG\nfin;4;a;c;0;CA\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.refuse);
    compile("MENU", jump_process(k.refuse,
                                 "Onevent BEFORE_LINE Gosub E7\n"
                                 "Dlgbox Mask \"SAUT\" [M:SJ] As [D]\n"
                                 "[M:SJ]LIG = 2\n"
                                 "[M:SJ]CA(0) = \"a\"\n"
                                 "[M:SJ]CA(1) = \"b\"\n"
                                 "Nap \"A\"\n"
                                 "Nap \"B\"\n"
                                 "Saizo [M:SJ]\n"
                                 "Wrseq \"fin\", status, [M:SJ]CA(0), [M:SJ]CA(1), [M:SJ]FIN, zonsor\n",
                                 "LIG"));
    c_ = uic::Client();
    field(20, "n");
    c_.dialogs.back().desig = old ? uic::old_desig("\x02" "FIN", 0, 0) : uic::Bytes{2, 1, 0, 5, 0, 0};
    const std::string a = k.answer;
    field(std::stoi(a), a.substr(a.find(':') + 1));
    std::vector<Shown> display, input;
    run(GetParam(), &display, &input);
    int asked = 0;
    for (const Shown& x : input) asked += x.name == "14/30";
    EXPECT_EQ(asked, 2) << dump(input);
    EXPECT_EQ(testkit::slurp(app_ + "/OUT"), k.out);
  }
}

// A field whose format has the option "c" (QTE, "c:9") gets its colour
// before its request: 17/67 with its designation and the low byte of
// pcolor, from level 2; an old client gets none.
TEST_P(ScreensAllLevels, ColourOfAFieldWithOptionC) {
  std::string source = kScreen;
  source.replace(source.find("3,2\t\"9\""), 7, "3,2\t\"c:9\"");
  screen("COUL", source);
  compile("MENU",
          "#<TmrTL> @(#) 1.0.0.0 Couleur\n"
          "tmrifs = \";\"\n"
          "Openo \"OUT\", 0\n"
          "Dlgbox Mask \"COUL\" [M:CO] As [D]\n"
          "pcolor = 261\n"
          "Nap \"A\"\n"
          "Nap \"B\"\n"
          "Saizo [M:CO]\n"
          "Wrseq status, [M:CO]QTE\n");
  field(1, "");
  field(4, "7");
  std::vector<Shown> display, input;
  run(GetParam(), &display, &input);
  const std::string in = dump(input);
  if (GetParam() < 2) {
    EXPECT_EQ(in.find("17/67"), std::string::npos) << in;
  } else {
    EXPECT_NE(in.find("17/67 code 0: 11 43 02 01 00 02 00 00 05\n14/30 code 2: 0e 1e 02 01 00 02 00 00\n"),
              std::string::npos)
        << in;
    EXPECT_EQ(in.find("17/67"), in.rfind("17/67")) << in;
  }
  EXPECT_EQ(testkit::slurp(app_ + "/OUT"), "4;7\n");
}

// The statement lists of a block and of its columns run: the block's when
// a pass enters it (zoncou the block), a column's before each of its cells
// (zoncou the column, nolign the row), in a display pass as in an input
// pass; the field's own too.
TEST_P(ScreensAllLevels, BlockAndColumnStatementLists) {
  std::string source = kScreen;
  auto put = [&source](const std::string& at, const std::string& stmts) {
    source.replace(source.find(at), at.size(), at.substr(0, at.size() - 1) + stmts + "\n");
  };
  put("0\t1\n\n", "Wrseq \"champ\", zoncou");  // NOM
  put("LIG\t1\t1\n\n", "Wrseq \"bloc\", zoncou");
  put("CA\t378\t10\n0\t0\n\n", "Wrseq \"col\", zoncou, nolign");
  screen("ACTIONS", source);
  compile("MENU",
          "#<TmrTL> @(#) 1.0.0.0 Actions\n"
          "tmrifs = \";\"\n"
          "Openo \"OUT\", 0\n"
          "Dlgbox Mask \"ACTIONS\" [M:AC] As [D]\n"
          "[M:AC]LIG = 2\n"
          "[M:AC]CA(0) = \"a\"\n"
          "[M:AC]CA(1) = \"b\"\n"
          "Wrseq \"affiche\"\n"
          "Affzo [M:AC]\n"
          "Wrseq \"saisie\"\n"
          "Saizo [M:AC]\n"
          "Wrseq \"fin\", status, [M:AC]CA(0), [M:AC]CA(1)\n");
  for (const char* v : {"", "0", "0", "x", "1", "2"}) field(1, v);
  field(4, "y");
  std::vector<Shown> display, input;
  run(GetParam(), &display, &input);
  const std::string lists = "champ;NOM\nbloc;LIG\ncol;CA;1\ncol;CA;2\n";
  EXPECT_EQ(testkit::slurp(app_ + "/OUT"), "affiche\n" + lists + "saisie\n" + lists + "fin;4;x;y\n");
}

// An extra page of a dialog box (Invfol) is loaded with the box, its
// variables reached through its abbreviation, and the box closes with it.
// The box takes its main page's own position and size (3, 5, 20, 60): an
// old client's window (14/1/4) carries them.
TEST_P(ScreensAllLevels, DialogBoxWithAnExtraPage) {
  std::string place = kPage2;
  place.replace(place.find("0,0\t24,80"), 9, "3,5\t20,60");
  screen("PLACE", place);
  compile("MENU",
          "#<TmrTL> @(#) 1.0.0.0 Extra\n"
          "tmrifs = \";\"\n"
          "Openo \"OUT\", 0\n"
          "Dlgbox Mask \"PLACE\" [M:PL] Invfol Mask \"SAISIE\" [M:SA] As [D]\n"
          "[M:SA]QTE = 4\n"
          "Wrseq masknam([M:SA]), [M:SA]QTE\n"
          "Close Dlgbox\n"
          "Wrseq \"ferme\"\n");
  std::vector<Shown> display, input, before;
  run(GetParam(), &display, &input, &before);
  EXPECT_EQ(testkit::slurp(app_ + "/OUT"), "SAISIE;4\nferme\n");
  if (GetParam() < 2) {
    EXPECT_NE(dump(before).find("14/1/4 code 2: 0e 01 04 00 03 00 05 00 14 00 3c 02 00 00\n"), std::string::npos)
        << dump(before);
  }
}

// Field modes on a block column named directly: one cell (CB(1), row 2)
// greyed, a whole column (CC) display-only, which new rows then take;
// and on a field given as a text reference ("QTE"). Each sends 14/31 with
// the cell's, the column's (row 0) or the field's designation and the
// mode; varmode reads them back.
TEST_P(ScreensAllLevels, FieldModesOnColumnsAndTextReferences) {
  compile("MENU",
          "#<TmrTL> @(#) 1.0.0.0 Modes\n"
          "tmrifs = \";\"\n"
          "Openo \"OUT\", 0\n"
          "Dlgbox Mask \"SAISIE\" [M:SA] As [D]\n"
          "[M:SA]LIG = 2\n"
          "Nap \"A\"\n"
          "Grizo [M:SA] CB(1)\n"
          "Diszo [M:SA] CC\n"
          "Actzo [M:SA] = \"QTE\"\n"
          "Nap \"B\"\n"
          "Wrseq varmode([M:SA]CB(1)), varmode([M:SA]CB(0)), varmode([M:SA]CC(0)), varmode([M:SA]QTE)\n"
          "Insli [M:SA] LIG(1)\n"
          "Wrseq varmode([M:SA]CC(0)), varmode([M:SA]CC(2)), varmode([M:SA]CB(2))\n");
  field(4, "n");  // the new row's first cell: validate and leave
  std::vector<Shown> display, input;
  run(GetParam(), &display, &input);
  const bool old = GetParam() < 2;
  const std::string lig = "00 06 00 04 02 4c 49 47 ";
  EXPECT_EQ(dump(display), old ? "14/31 code 0: 0e 1f 02 " + lig + "00 02 00 02 00\n"
                                 "14/31 code 0: 0e 1f 01 " + lig + "00 00 00 03 02\n"
                                 "14/31 code 0: 0e 1f 01 00 06 00 04 02 51 54 45 01\n"
                               : "14/31 code 0: 0e 1f 02 01 00 02 00 02 00\n"
                                 "14/31 code 0: 0e 1f 02 01 00 03 00 00 02\n"
                                 "14/31 code 0: 0e 1f 02 01 00 02 00 00 01\n");
  // After the row inserted at row 1: the new row's CC display-only, the
  // row moved down (now row 3) greyed in CB.
  EXPECT_EQ(testkit::slurp(app_ + "/OUT"), "1;0;2;0\n2;2;1\n");
}

// The texts a screen declares with a field or a column (its expression
// pair: the help text, then the designation text) go to an old client
// once its box is open: 14/4 with each designation text, then 14/73 with
// each help text (14/75 for a column, whose designation has numbers: row
// 0 and the column's code). Its buttons are spread over the window's
// width (80): each as wide as the longest prompt (7), the room left (66)
// shared out before, between and after them, their row and column (0, 22
// and 0, 51) asked with their position (14/2). A current client gets none
// of it.
TEST_P(ScreensAllLevels, HelpAndDesignationTextsOfAnOldClient) {
  std::string source = kScreen;
  auto swap = [&source](const std::string& from, const std::string& to) {
    source.replace(source.find(from), from.size(), to);
  };
  swap("0\t1\n", "\"Aide\"\t\"Nom\"\n");  // NOM
  swap("CA\t378\t10\n0\t0\n", "CA\t378\t10\n\"Aide A\"\t\"Col A\"\n");
  screen("AIDES", source);
  compile("MENU",
          "#<TmrTL> @(#) 1.0.0.0 Aides\n"
          "Dlgbox Mask \"AIDES\" [M:AI] Button \"OK\", \"Annuler\" As [D]\n"
          "Nap \"A\"\n");
  c_.cursor_answers = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  std::vector<Shown> display, input, before;
  run(GetParam(), &display, &input, &before);
  std::string got;
  for (const Shown& x : before)
    if (x.name == "14/4" || x.name == "14/73" || x.name == "14/75" || (x.name == "14/2" && x.hex.find(" 14 81 ") != std::string::npos) ||
        (x.name == "14/2" && x.hex.find(" 14 82 ") != std::string::npos))
      got += x.name + ": " + x.hex + "\n";
  const std::string nom = "00 06 00 04 02 4e 4f 4d ", col = "00 06 00 04 02 4c 49 47 00 00 00 01 ";
  EXPECT_EQ(got, GetParam() >= 2 ? ""
                                 : "14/2: 0e 02 00 02 14 81 00 00 00 00 00 00 00 16\n"
                                   "14/2: 0e 02 00 02 14 82 00 00 00 00 00 00 00 33\n"
                                   "14/4: 0e 04 " + nom + "00 05 00 03 4e 6f 6d\n"
                                   "14/4: 0e 04 " + col + "00 07 00 05 43 6f 6c 20 41\n"
                                   "14/73: 0e 49 " + nom + "00 06 00 04 41 69 64 65\n"
                                   "14/75: 0e 4b " + col + "00 08 00 06 41 69 64 65 20 41\n")
      << dump(before);
}

// tmrgtb tells a field's control event how the field is left: 2 after a
// validating code below 20 (1 on NOM, 4 on PRIX), 0 after a designation
// (20 from QTE to PRIX).
TEST_P(ScreensAllLevels, HowTheFieldIsLeft) {
  compile("MENU",
          "#<TmrTL> @(#) 1.0.0.0 Sortie\n"
          "tmrifs = \";\"\n"
          "Openo \"OUT\", 0\n"
          "Onevent CONTROL Gosub E4\n"
          "Dlgbox Mask \"SAISIE\" [M:SA] As [D]\n"
          "Saizo [M:SA]\n"
          "End\n"
          "E4\n Wrseq 4, zoncou, tmrgtb\n Return\n");
  const bool old = GetParam() < 2;
  field(1, "a");
  field(20, "1");
  c_.dialogs.back().desig = old ? uic::old_desig("\x02PRIX", 0, 0) : uic::Bytes{2, 1, 0, 3, 0, 0};
  field(4, "2");
  std::vector<Shown> display, input;
  run(GetParam(), &display, &input);
  EXPECT_EQ(testkit::slurp(app_ + "/OUT"), "4;NOM;2\n4;QTE;0\n4;PRIX;2\n");
}

// Setmode records Titcol (one item a title: the page, the column's
// variable, its number, the title) and Additm and Addmen (the text, then
// To, At, the item number and the integer after it), sending nothing.
TEST_P(ScreensAllLevels, SetmodeRecordsTitlesAndMenuItems) {
  compile("MENU",
          "#<TmrTL> @(#) 1.0.0.0 Enregistrement\n"
          "tmrifs = \";\"\n"
          "Openo \"OUT\", 0\n"
          "Integer ITDPIL(6), ITDACT(6), ITDIND(6), ITDRNG(6), ITDCOD(6), ITDRAC(6), i\n"
          "Char ITDABV(5)(6), ITDZON(12)(6), ITDCOM(40)(6)\n"
          "Dlgbox Mask \"SAISIE\" [M:SA] As [D]\n"
          "Setmode ITDPIL\n"
          "Nap \"A\"\n"
          "Titcol [M:SA] LIG \"Code\", \"Qte\"\n"
          "Titcol [M:SA] 6 \"Prix\" For CC\n"
          "Additm 3, 9 Titled \"Ouvrir\" To 2 At 5\n"
          "Addmen 4 Titled \"Fichier\" To 1 At 0\n"
          "Nap \"B\"\n"
          "Setmode\n"
          "For i = 0 To ITDPIL(0) - 1\n"
          "  Wrseq ITDACT(i), ITDABV(i), ITDZON(i), ITDIND(i), ITDCOM(i), ITDRNG(i), ITDCOD(i), ITDRAC(i)\n"
          "Next i\n");
  std::vector<Shown> recorded, after;
  run(GetParam(), &recorded, &after);
  EXPECT_EQ(dump(recorded), "");
  EXPECT_EQ(testkit::slurp(app_ + "/OUT"),
            "165;SA;CA;1;Code;0;0;0\n"
            "165;SA;CB;2;Qte;0;0;0\n"
            "165;SA;CC;3;Prix;0;0;0\n"
            "53;;;2;Ouvrir;5;3;9\n"
            "156;;;1;Fichier;0;4;0\n");
}

INSTANTIATE_TEST_SUITE_P(Background, ScreensBackground, ::testing::Values(0));

INSTANTIATE_TEST_SUITE_P(Levels, ScreensAllLevels, ::testing::Values(66, 5, 1));

INSTANTIATE_TEST_SUITE_P(Levels, ScreensProcess, ::testing::Values(66, 5));

}  // namespace
}  // namespace tmr
