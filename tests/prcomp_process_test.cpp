// prcomp_process_test.cpp - the process compiler as a process: a pattern
// run over an application's sources (archive, plain compiled files, run
// log, exit status), units read back from the files and the archive equal
// to what the compiler makes in this process, the error report with line
// and column, and the usage and argument errors.
//
// Each test makes a private installation (tests/support/app_install.h): a
// copy of the installation tree (TMRDIR) with an application folder APP
// (its sessions file ".users", the directories TRT and MCHTRA).
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/files/files.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "core/units/units.h"
#include "core/values/values.h"
#include "devtools/compiler/compile_context.h"
#include "devtools/compiler/front_end.h"
#include "devtools/compiler/post_pass.h"
#include "tests/support/app_testkit.h"
#include "tests/support/program_run.h"
#include "tests/support/test_support.h"
#include "tests/support/zone_unit.h"

namespace tmr {
namespace {

namespace fs = std::filesystem;

constexpr int kWaitMs = 20000;

// Two good sources and one whose third line holds a syntax error at its
// eighth column ("If x = " with nothing after the "=").
const char* kGood1 =
    "#<TmrTL> @(#) 1.0.0.0 Premier\n"
    "x = 1\n"
    "If x = 1\n"
    " y = \"deux\"\n"
    "Else\n"
    " y = 2.5\n"
    "Endif\n"
    "For i = 1 To 3\n"
    " x = x + i\n"
    "Next\n";
const char* kGood2 =
    "#<TmrTL> @(#) 1.0.0.0 Second\n"
    "z = 3 * 4\n"
    "While z > 0\n"
    " z = z - 1\n"
    "Wend\n";
const char* kBad =
    "#<TmrTL> @(#) 1.0.0.0 Faux\n"
    "x = 1\n"
    "If x = \n"
    " y = 2\n"
    "Endif\n";

using Result = testkit::RunResult;

// Pools equal element by element from element 1 (slot 0 of ist holds the
// header lines after a load); `pools` is the number of pools compared, in
// the order of unit_pool.h. The first difference is described in *why.
bool same_pools(CodeUnit* a, CodeUnit* b, int pools, std::string* why) {
  for (int id = 0; id < pools; ++id) {
    Container* x = unit_pool(a, id);
    Container* y = unit_pool(b, id);
    if (gc_len(x) != gc_len(y)) {
      *why = "pool " + std::to_string(id) + " count " + std::to_string(gc_len(x)) + " vs " +
             std::to_string(gc_len(y));
      return false;
    }
    for (int i = 1; i <= gc_len(x); ++i) {
      bool same = id == kPoolDcb
                      ? dcbcmp(static_cast<Decimal*>(gc_item(x, i)),
                               static_cast<Decimal*>(gc_item(y, i))) == 0
                      : std::memcmp(gc_item(x, i), gc_item(y, i), static_cast<size_t>(x->esize)) == 0;
      if (!same) {
        *why = "pool " + std::to_string(id) + " element " + std::to_string(i);
        return false;
      }
    }
  }
  if (a->entry != b->entry) {
    *why = "entry word";
    return false;
  }
  return true;
}

class Prcomp : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.ok());
    app_ = root_ + "/APP";
    testkit::TestApp a = testkit::test_app(TMR_INSTALL_TREE, root_, root_ + "/reg", {"MCHTRA"});
    ASSERT_EQ(a.why, "");
    env_ = {"TMRDIR=" + root_, "TMRNOAR", "TMRGEN", "HOMEPATH"};
  }
  void TearDown() override {
    if (in_process_) {
      raz_ctx(cmp_ctx());
      atx_test_reset();
      tmf_init(0);
      tmg_test_end();
      dir_env_.restore();
      noar_env_.restore();
    }
  }

  void source(const std::string& name, const char* text) {
    std::ofstream(app_ + "/TRT/" + name + ".src", std::ios::binary) << text;
  }

  // Runs prcomp with the arguments; standard output, standard error and
  // the exit status.
  Result run(const std::vector<std::string>& args) {
    std::vector<std::string> words = {TMR_PRCOMP};
    words.insert(words.end(), args.begin(), args.end());
    Result r = testkit::run(words, env_, 1, "", kWaitMs);
    EXPECT_NE(r.status, -1000) << "prcomp did not run to its end";
    return r;
  }

  // Sets up this process to compile and load units of the installation.
  void enter() {
    dir_env_.set(root_.c_str());
    noar_env_.set(nullptr);
    inivol(nullptr);
    for (int i = 0; i < kFolderCount; ++i) fld_set(i, "", "");
    tmg_test_begin();
    ASSERT_EQ(Ini_malloc(65536, kZoneBackSystem), 0);
    tmf_resv((root_ + "/lan/FRA").c_str());
    ASSERT_EQ(tmf_init(5), 0);
    atx_test_reset();
    raz_err();
    in_process_ = true;
  }

  // Compiles APP's source `name` here, as prcomp does, into the compile
  // context.
  void compile_here(const std::string& name) {
    FileRef src;
    ASSERT_GE(fn_build(src, "TRT", name.c_str(), "src", "APP", "", nullptr), 0);
    ASSERT_EQ(cmp_file(src, kSrcProcess), 0) << err_name();
    ASSERT_EQ(ins_pass(cmp_ctx(), 1), 0);
    cmp_unit_lines(cmp_ctx(), cmp_src_lines());
  }

  // A new unit in a zone of its own.
  static CodeUnit* new_unit() {
    CodeUnit* u = testkit::zone_unit();
    EXPECT_NE(u, nullptr);
    return u;
  }

  // Loads TRT/name.tmr (null on failure).
  static CodeUnit* load_file(const std::string& name) {
    FileRef ref;
    EXPECT_GE(fn_build(ref, "TRT", name.c_str(), "tmr", "APP", "", nullptr), 0);
    CodeUnit* u = new_unit();
    int r = ld_ctx(u, ref, 11, 't');
    EXPECT_EQ(r, 0) << err_name();
    return r < 0 ? nullptr : u;
  }

  // Loads `name` from APP's archive (null on failure).
  static CodeUnit* load_archive(const std::string& name) {
    FileRef ref;
    EXPECT_GE(fn_build(ref, "", kAtxDataName, kAtxDataSuffix, "APP", "", nullptr), 0);
    int conn = 0;
    int slot = atx_get(ref, &conn);
    EXPECT_GT(slot, 0) << err_name();
    if (slot <= 0) return nullptr;
    CodeUnit* u = new_unit();
    int r = atx_ld(slot, name.c_str(), u);
    EXPECT_EQ(r, 0) << err_name();
    return r < 0 ? nullptr : u;
  }

  testkit::TempDir tmp_{"tmrprcomp"};
  std::string root_ = tmp_.path(), app_;
  testkit::EnvGuard dir_env_{"TMRDIR"};
  testkit::EnvGuard noar_env_{"TMRNOAR"};
  std::vector<std::string> env_;
  bool in_process_ = false;
};

// The pattern run with the plain files asked for: every good source is in
// the archive and in its .tmr file, each equal to what the compiler makes;
// the failing source is reported with its line and column on the console
// and in the log, and the run ends with a non-zero status.
TEST_F(Prcomp, PatternRunWritesArchiveAndFilesAndReportsTheFailure) {
  source("GOOD1", kGood1);
  source("GOOD2", kGood2);
  source("BAD", kBad);
  env_[2] = "TMRGEN=TRUE";
  Result r = run({"APP", "*"});
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("Version FULL *.src\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Il y a 3 fichiers a parcourir\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Erreur n\xc2\xb0 5\nLigne 2, colonne 8\nErreur de syntaxe : Op\xc3\xa9rande invalide (trouv\xc3\xa9 : fin de ligne)\n"),
            std::string::npos)
      << r.out;
  // Standard error names the failing source by its path, its own line (the
  // header counted) and column.
  EXPECT_NE(r.err.find(app_ + "/TRT/BAD.src:3:8: "), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("GOOD"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::exists(app_ + "/archive.atx"));
  EXPECT_TRUE(fs::exists(app_ + "/timestamp"));
  EXPECT_TRUE(fs::exists(app_ + "/TRT/GOOD1.tmr"));
  EXPECT_TRUE(fs::exists(app_ + "/TRT/GOOD2.tmr"));
  EXPECT_FALSE(fs::exists(app_ + "/TRT/BAD.tmr"));

  // The run log, in 8-bit text.
  std::string log = testkit::slurp(app_ + "/MCHTRA/prcomp_err.log");
  EXPECT_NE(log.find("Lancement de la commande prcomp APP * \t : "), std::string::npos) << log;
  EXPECT_NE(log.find("Traitement BAD\nErreur n\xb0 5\nLigne 2, colonne 8\nErreur de syntaxe : Op\xe9rande invalide (trouv\xe9 : fin de ligne)\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Parcours de 3 fichiers au total\nIl y a eu une erreur\n"), std::string::npos)
      << log;

  enter();
  for (const char* name : {"GOOD1", "GOOD2"}) {
    SCOPED_TRACE(name);
    compile_here(name);
    std::string why;
    CodeUnit* f = load_file(name);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(same_pools(cmp_ctx(), f, kPoolIst + 1, &why)) << "file: " << why;
    CodeUnit* a = load_archive(name);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(same_pools(cmp_ctx(), a, kPoolCount, &why)) << "archive: " << why;
    tmg_free(f->zone);
    tmg_free(a->zone);
    raz_ctx(cmp_ctx());
  }
  // The failing source is not in the archive.
  CodeUnit* bad = new_unit();
  FileRef ref;
  ASSERT_GE(fn_build(ref, "", kAtxDataName, kAtxDataSuffix, "APP", "", nullptr), 0);
  int conn = 0;
  EXPECT_EQ(atx_ld(atx_get(ref, &conn), "BAD", bad), -E_NOTINARCHIVE);
}

// A pattern run in which every source compiles ends with status 0; the
// pattern is matched against the names (".src" added); a source whose base
// name has more than 12 characters is left out.
TEST_F(Prcomp, CleanPatternRunEndsWithZero) {
  source("GOOD1", kGood1);
  source("GOOD2", kGood2);
  source("OTHER", kGood2);
  source("GOODANDTOOLONG", kBad);
  Result r = run({"APP", "GOOD*"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Il y a 2 fichiers a parcourir\n"), std::string::npos) << r.out;
  std::string log = testkit::slurp(app_ + "/MCHTRA/prcomp_err.log");
  EXPECT_NE(log.find("Parcours de 2 fichiers au total\nIl n'y a eu aucune erreur\n"),
            std::string::npos)
      << log;
  EXPECT_FALSE(fs::exists(app_ + "/TRT/GOOD1.tmr"));  // TMRGEN not set
  enter();
  CodeUnit* a = load_archive("GOOD2");
  ASSERT_NE(a, nullptr);
  tmg_free(a->zone);
}

// Runs of one name and their failures: the exit status, and what standard
// output holds.
struct OneCase {
  const char* what;
  std::vector<std::string> args;
  const char* env;  // an extra environment entry, or null
  int status;
  const char* out;  // a part of standard output
  const char* tmr;  // "yes" when TRT/GOOD1.tmr must exist, "no" when not
};

TEST_F(Prcomp, OneSource) {
  const OneCase cases[] = {
      {"archive only", {"APP", "GOOD1"}, nullptr, 0, "", "no"},
      {"archive and file", {"APP", "GOOD1"}, "TMRGEN=TRUE", 0, "", "yes"},
      {"lower-case true asks for no file", {"APP", "GOOD1"}, "TMRGEN=true", 0, "", "no"},
      {"archive off", {"APP", "GOOD1"}, "TMRNOAR=1", 0, "", "yes"},
      {"syntax error", {"APP", "BAD"}, nullptr, 5,
       "Erreur n\xc2\xb0 5\nLigne 2, colonne 8\nErreur de syntaxe : Op\xc3\xa9rande invalide (trouv\xc3\xa9 : fin de ligne)\n", "no"},
      {"missing source", {"APP", "NONE"}, nullptr, 20, "Fichier ou objet inexistant", "no"},
      {"name of 13 characters", {"APP", "ABCDEFGHIJKLM"}, nullptr, 108,
       "ABCDEFGHIJKLM : Nom de traitement trop long", "no"},
      {"pattern without archive", {"APP", "*"}, "TMRNOAR=1", 66,
       "* : Traitement g\xc3\xa9n\xc3\xa9rique impossible sans archive", "no"},
      {"unknown folder", {"NOAPP", "GOOD1"}, nullptr, 73, "NOAPP", "no"},
      {"folder name of 13 characters", {"ABCDEFGHIJKLM", "GOOD1"}, nullptr, 50,
       "ABCDEFGHIJKLM : Valeur hors bornes", "no"},
  };
  for (const OneCase& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(app_ + "/TRT");
    fs::create_directories(app_ + "/TRT");
    fs::remove(app_ + "/archive.atx");
    fs::remove(app_ + "/atx.ind");
    source("GOOD1", kGood1);
    source("BAD", kBad);
    std::vector<std::string> saved = env_;
    if (c.env != nullptr) env_.push_back(c.env);
    Result r = run(c.args);
    env_ = saved;
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    EXPECT_EQ(fs::exists(app_ + "/TRT/GOOD1.tmr"), std::string(c.tmr) == "yes");
  }
}

// The run log and the archive trace are optional: without the MCHTRA
// folder a pattern run goes on, and a failure is reported by its own
// error, not by the missing files.
TEST_F(Prcomp, WithoutTheTraceFolderRunsGoOn) {
  fs::remove_all(app_ + "/MCHTRA");
  source("GOOD1", kGood1);
  source("BAD", kBad);
  struct Case {
    std::vector<std::string> args;
    int status;
  } const cases[] = {{{"APP", "*"}, 1}, {{"APP", "BAD"}, 5}, {{"APP", "GOOD1"}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    Result r = run(c.args);
    EXPECT_EQ(r.status, c.status) << r.out;
    if (c.status != 0) {
      EXPECT_NE(r.out.find("Ligne 2, colonne 8\nErreur de syntaxe : Op\xc3\xa9rande invalide (trouv\xc3\xa9 : fin de ligne)\n"), std::string::npos) << r.out;
    }
    EXPECT_EQ(r.out.find("MCHTRA"), std::string::npos) << r.out;
  }
  EXPECT_FALSE(fs::exists(app_ + "/MCHTRA"));
}

// An installation path longer than 255 characters is refused, naming the
// variable, instead of being taken as another path.
TEST_F(Prcomp, TooLongInstallationPathIsRefused) {
  env_[0] = "TMRDIR=/" + std::string(260, 'x');
  Result r = run({"APP", "GOOD1"});
  EXPECT_EQ(r.status, 50) << r.out;
  EXPECT_NE(r.out.find("TMRDIR : Erreur d'Initialisation"), std::string::npos) << r.out;
}

// Sources are read as Windows text mode read them; bytes that would cut a
// quoted text, and files that are not regular files, are refused.
TEST_F(Prcomp, BadSourcesAreRefusedAtTheirPlace) {
  const std::string head = "#<TmrTL> @(#) 1.0.0.0 Titre\n";
  struct Case {
    const char* what;
    std::string text;  // the source; empty: a FIFO in its place
    int status;
    const char* out;
  } const cases[] = {
      {"CRLF line ends", "#<TmrTL> @(#) 1.0.0.0 Titre\r\nInteger K\r\nK = 1\r\nIf K = 1 Then\r\n"
                         " s = \"a\"\r\nEndif\r\n", 0, ""},
      {"zero byte in a text", head + "Integer K\ns = \"ab" + std::string(1, '\0') + "cd\"\n", 5,
       "Ligne 2, colonne 8\nErreur de syntaxe : Valeur hors bornes\n"},
      {"C0 80 in a text", head + "Integer K\nK = 1\n  s = \"abc\xc0\x80\"\n", 5,
       "Ligne 3, colonne 11\nErreur de syntaxe : Valeur hors bornes\n"},
      {"cut sequence in a text", head + "s = \"\xc3\"\n", 5, "Ligne 1, colonne 6\n"},
      {"a FIFO", "", 19, "FIFO$src : Fichier de format incorrect"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(app_ + "/TRT/FIFO.src");
    if (c.text.empty()) {
      ASSERT_EQ(sys_cmd(("mkfifo " + app_ + "/TRT/FIFO.src").c_str()), 0);
    } else {
      std::ofstream(app_ + "/TRT/FIFO.src", std::ios::binary) << c.text;
    }
    Result r = run({"APP", "FIFO"});
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
  }
  // The title of a CRLF header has no carriage return.
  fs::remove(app_ + "/TRT/FIFO.src");
  std::ofstream(app_ + "/TRT/FIFO.src", std::ios::binary) << cases[0].text;
  enter();
  FileRef src;
  ASSERT_GE(fn_build(src, "TRT", "FIFO", "src", "APP", "", nullptr), 0);
  ASSERT_GT(tmf_stat(src, 0), 0);
  ZoneHandle z = tmg_new(nullptr, nullptr);
  int slot = tmf_open(z, src, "r");
  ASSERT_GT(slot, 0);
  UnitHeader h{};
  EXPECT_EQ(rd_hdr(slot, &h), 1);
  EXPECT_STREQ(h.title, "Titre");
  tmf_close(slot);
  tmg_free(z);
}

// Without the archive the index still learns the name, with position 1,
// and no data file is made.
TEST_F(Prcomp, ArchiveOffKeepsOnlyTheIndex) {
  source("GOOD1", kGood1);
  env_[1] = "TMRNOAR=1";
  Result r = run({"APP", "GOOD1"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(fs::exists(app_ + "/archive.atx"));
  std::string ind = testkit::slurp(app_ + "/atx.ind");
  ASSERT_EQ(ind.size(), 18u);
  EXPECT_EQ(ind.substr(2, 12), std::string("GOOD1\0\0\0\0\0\0\0", 12));
  EXPECT_EQ(ind.substr(14, 4), std::string("\0\0\0\1", 4));
  enter();
  CodeUnit* f = load_file("GOOD1");
  ASSERT_NE(f, nullptr);
  compile_here("GOOD1");
  std::string why;
  EXPECT_TRUE(same_pools(cmp_ctx(), f, kPoolIst + 1, &why)) << why;
  tmg_free(f->zone);
}

// A recompiled source replaces its unit in the archive.
TEST_F(Prcomp, RecompiledSourceReplacesItsUnit) {
  source("GOOD1", kGood1);
  ASSERT_EQ(run({"APP", "GOOD1"}).status, 0);
  source("GOOD1", kGood2);
  ASSERT_EQ(run({"APP", "GOOD1"}).status, 0);
  enter();
  compile_here("GOOD1");
  CodeUnit* a = load_archive("GOOD1");
  ASSERT_NE(a, nullptr);
  std::string why;
  EXPECT_TRUE(same_pools(cmp_ctx(), a, kPoolCount, &why)) << why;
  tmg_free(a->zone);
}

// Fewer than two arguments: the usage text with the program's name, and a
// non-zero status.
TEST_F(Prcomp, UsageError) {
  Result r = run({"APP"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, std::string("\n\n") + TMR_PRCOMP + "  Application Traitement\n\t-? -h : Affiche l'Usage\n\n");
}

// prcomp takes no option: "-f" (once in its usage text) is refused, never
// taken for a folder; -? and -h give the usage.
TEST_F(Prcomp, OptionsAreRefusedAndHelpIsTheUsage) {
  Result r = run({"-f", "APP", "MENU"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("option inconnue -f"), std::string::npos) << r.err;
  for (const char* ask : {"-?", "-h"}) {
    r = run({ask});
    EXPECT_EQ(r.status, 0) << ask;
    EXPECT_EQ(r.out, std::string(TMR_PRCOMP) + "  Application Traitement\n\t-? -h : Affiche l'Usage\n") << ask;
  }
}

// Without the message file the start-up fails with its own text, naming
// the file and the system's reason.
TEST_F(Prcomp, MissingMessageFile) {
  source("GOOD1", kGood1);
  fs::remove(root_ + "/lan/FRA");
  Result r = run({"APP", "GOOD1"});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.out.find("\n" + root_ + "/lan/FRA : Erreur d'ouverture du fichier message (" +
                       std::strerror(ENOENT) + ")"),
            std::string::npos)
      << r.out;
}

// Without TMRDIR the start-up names the setting that is missing.
TEST_F(Prcomp, WithoutTmrdirTheSettingIsNamed) {
  env_[0] = "TMRDIR";  // unset
  Result r = run({"APP", "GOOD1"});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.out.find("TMRDIR : Erreur d'Initialisation (TMRDIR non defini)"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace tmr
