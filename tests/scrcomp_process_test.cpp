// scrcomp_process_test.cpp - the screen compiler as a process: the bytes
// of a compiled screen, the folder keywords, failures that leave the
// previous compiled screen in place, and the command line.
//
// Each test makes a private installation: a copy of the installation tree
// (TMRDIR) with an application folder APP (its sessions file ".users" and
// its directory ECR).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/app_testkit.h"
#include "tests/support/program_run.h"
#include "tests/support/test_support.h"

namespace tmr {
namespace {

namespace fs = std::filesystem;

constexpr const char* kHead = "#<TmrVL> @(#) 1.0.0.0 Ecran test\n";

// One box holding a field, a text and a field at the top level.
std::string screen(const char* folder_kw) {
  return std::string(kHead) + "0,0\t24,80\t" + folder_kw + " 1,1\t20,70\n" +
         "<\n2,1\t5,40\t\"Cadre\"\n{\nNOM\t378\t20\n3,2\t\"A20\"\t1\n0\t1\nNOM = \"x\"\n}\n"
         "4,2\t1,10\t\"Nom\"\n>\n{\nNUM\t302\t4\n8,2\t\"9\"\t1\t2\n0\t0\n\n}\n";
}


std::string hex(const std::string& bytes) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (unsigned char c : bytes) {
    s += d[c >> 4];
    s += d[c & 15];
  }
  return s;
}

class Scrcomp : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.ok());
    app_ = root_ + "/APP";
    testkit::TestApp a = testkit::test_app(TMR_INSTALL_TREE, root_, root_ + "/reg", {"ECR"});
    ASSERT_EQ(a.why, "");
    env_ = {"TMRDIR=" + root_, "HOMEPATH"};
  }

  void source(const std::string& name, const std::string& text) {
    std::ofstream(app_ + "/ECR/" + name + ".srm", std::ios::binary) << text;
  }
  std::string compiled(const std::string& name) { return testkit::slurp(app_ + "/ECR/" + name + ".msk"); }

  testkit::RunResult run(const std::vector<std::string>& args) {
    std::vector<std::string> words = {TMR_SCRCOMP};
    words.insert(words.end(), args.begin(), args.end());
    testkit::RunResult r = testkit::run(words, env_, 1);
    EXPECT_NE(r.status, -1000) << "scrcomp did not run to its end";
    return r;
  }

  testkit::TempDir tmp_{"tmrscrcomp"};
  std::string root_ = tmp_.path(), app_;
  std::vector<std::string> env_;
};

constexpr const char* kSmallest =
    "233c546d72764c3e4028232925492520456372616e20746573740a0000000000"
    "0b00090039000a0000000000012e00018002012e000100012e00028004012e00"
    "030000000000000000000000015300002a050103000000070000000000820508"
    "0010000400000000000000000000001800000050001100010000000000000000"
    "000000000000000000000200010000001100110056005300430000004d004600"
    "47004c000024000900000000000100000005000000070000000d000000090000"
    "000b000000030000000f00000004000100000000000500010000000000000400"
    "010000000000040001000000000028000a000000000002000100020003000200"
    "05000200080000000000000000000200010000000000000000";

// The whole file of the smallest screen (a position and a size, nothing
// else): the header line with the source's title and its trailer (format
// 11, entry word 9), then the sections. Nodes: 1-4 the position and size
// pairs, 5 the empty node in place of the folder, 6 the empty item after
// the last line, 7 the screen's own box (its item chain emptied), 8
// ScreenLists (the box list), 9 ScreenRoot (type word 5, next 8).
TEST_F(Scrcomp, SmallestScreenBytes) {
  source("S", std::string(kHead) + "0,0\t24,80\n");
  testkit::RunResult r = run({"APP", "S"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(hex(compiled("S")), std::string(kSmallest));
}

// Folder and Invfol give the same compiled screen; the title and short
// text of the source's header are the compiled screen's.
TEST_F(Scrcomp, FolderKeywordsGiveTheSameFile) {
  source("F", screen("Folder"));
  source("I", screen("Invfol"));
  ASSERT_EQ(run({"APP", "F"}).status, 0);
  ASSERT_EQ(run({"APP", "I"}).status, 0);
  std::string f = compiled("F");
  EXPECT_FALSE(f.empty());
  EXPECT_EQ(f, compiled("I"));
  EXPECT_EQ(f.rfind("#<TmrvL>@(#)%I% Ecran test\n", 0), 0u) << f.substr(0, 40);
  // A second header line gives the short text (4 characters kept).
  source("T", "#<TmrVL> @(#) 1.0.0.0 Titre\n#CLIENTS\n0,0\t24,80\n");
  ASSERT_EQ(run({"APP", "T"}).status, 0);
  EXPECT_EQ(compiled("T").substr(0, 28), std::string("#<TmrvL>@(#)%I% Titre\nCLIE\0\x0b", 28));
}

// A failed compilation reports the error and its place (lines counted
// from 1 after the header) and leaves the compiled screen of the previous
// run as it was.
TEST_F(Scrcomp, FailureLeavesThePreviousFile) {
  source("S", screen("Folder"));
  ASSERT_EQ(run({"APP", "S"}).status, 0);
  const std::string before = compiled("S");
  ASSERT_FALSE(before.empty());
  struct Case {
    const char* what;
    std::string text;
    int status;
    const char* out;
  } const cases[] = {
      {"syntax error", std::string(kHead) + "0,0\t24,80\n{\nNOM\t378\n", 5,
       "Erreur n\xc2\xb0 5\nLigne 3, colonne 8\nErreur de syntaxe : Op\xc3\xa9rande invalide "
       "(trouv\xc3\xa9 : fin de ligne ; attendu : tabulation)\n"},
      {"a table statement in an action",
       std::string(kHead) + "0,0\t24,80\n{\nN\t302\t4\n2,2\t\"9\"\t1\n0\t0\nRead F\n}\n", 5,
       "Ligne 6, colonne 1\n"},
      {"a process source", "#<TmrTL> @(#) 1.0.0.0 Process\nx = 1\n", 19,
       "S$srm : Fichier de format incorrect"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    source("S", c.text);
    testkit::RunResult r = run({"APP", "S"});
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    EXPECT_EQ(compiled("S"), before);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(app_ + "/ECR")) left.push_back(e.path().filename());
    EXPECT_EQ(left.size(), 2u);  // the source and the compiled screen, no temporary
  }
  // A missing source: nothing is written.
  testkit::RunResult r = run({"APP", "NONE"});
  EXPECT_EQ(r.status, 20) << r.out;
  EXPECT_FALSE(fs::exists(app_ + "/ECR/NONE.msk"));
}

// The command line: the usage text on -? and -h, an unknown option named,
// too few words, only the first mask compiled.
TEST_F(Scrcomp, CommandLine) {
  const std::string usage =
      std::string(TMR_SCRCOMP) + " : Application [ Liste de Masques ]\n\t-? -h : Affiche l'Usage\n";
  for (const char* opt : {"-?", "-h"}) {
    SCOPED_TRACE(opt);
    testkit::RunResult r = run({opt});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, usage);
  }
  testkit::RunResult r = run({"-x", "APP", "S"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("option inconnue -x"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(usage), std::string::npos) << r.err;
  r = run({"APP"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find(usage), std::string::npos) << r.out;
  source("A", screen("Folder"));
  source("B", screen("Folder"));
  r = run({"APP", "A", "B"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(fs::exists(app_ + "/ECR/A.msk"));
  EXPECT_FALSE(fs::exists(app_ + "/ECR/B.msk"));
}

}  // namespace
}  // namespace tmr
