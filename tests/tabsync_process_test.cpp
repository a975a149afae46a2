// tabsync_process_test.cpp - the table description tool as a process: its
// usage errors, the description file written from a source, validation,
// copy, move, truncate and delete of local binary tables, and the progress
// lines of the row copy.
//
// Each test makes a private installation: a copy of the installation tree
// (TMRDIR) with an application folder APP (its sessions file ".users" and
// the directory FIL).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "data/table_open/table_open.h"
#include "devtools/tabsync/tabsync.h"
#include "tests/support/app_testkit.h"
#include "tests/support/program_run.h"
#include "tests/support/test_support.h"

namespace tmr {
namespace {

namespace fs = std::filesystem;

constexpr int kWaitMs = 20000;

const char* kSource =
    "#<TmrFL> @(#) 1.0.0.0 Articles\n"
    "ART\n"
    "\"DATA!art\"\n"
    "2\n"
    "2\n"
    "CODE\t3\t0\t1\t\n"
    "NOM\t7\t10\t1\t\n"
    "1\n"
    "K1\t2\tCODE\n";

// A local binary table (no server folder in its path).
const char* kLocal =
    "#<TmrFL> @(#) 1.0.0.0 Articles\n"
    "ART\n"
    "\n"
    "2\n"
    "2\n"
    "CODE\t3\t0\t1\t\n"
    "NOM\t7\t10\t1\t\n"
    "0\n";

// The bytes of a binary table holding rows (CODE, NOM) of kLocal's layout.
std::string dat(const std::vector<std::pair<int, std::string>>& rows) {
  auto be32 = [](uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 8), static_cast<char>(v)};
  };
  std::string out = be32(static_cast<uint32_t>(rows.size()));
  for (const auto& r : rows) {
    std::string rec = be32(static_cast<uint32_t>(r.first));
    rec += std::string{static_cast<char>(r.second.size() >> 8), static_cast<char>(r.second.size())};
    rec += r.second;
    out += be32(static_cast<uint32_t>(rec.size())) + rec + "\n";
  }
  return out;
}

using Result = testkit::RunResult;

class Tabsync : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.ok());
    root_ = dir_.path();
    app_ = root_ + "/APP";
    testkit::TestApp a = testkit::test_app(TMR_INSTALL_TREE, root_, root_ + "/reg", {"FIL"});
    ASSERT_EQ(a.why, "");
  }

  void file(const std::string& rel, const std::string& bytes) {
    std::ofstream(app_ + "/" + rel, std::ios::binary) << bytes;
  }
  std::string read(const std::string& rel) {
    std::ifstream f(app_ + "/" + rel, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

  // tabsync with `args`, TMRDIR the private installation unless `tmrdir`.
  Result run(const std::vector<std::string>& args, const std::string& tmrdir = "") {
    std::vector<std::string> words = {TMR_TABSYNC};
    words.insert(words.end(), args.begin(), args.end());
    Result r = testkit::run(words, {"TMRDIR=" + (tmrdir.empty() ? root_ : tmrdir)}, 1, "", kWaitMs);
    EXPECT_NE(r.status, -1000) << "tabsync did not run to its end";
    return r;
  }

  testkit::TempDir dir_{"tmrtabsync"};
  std::string root_, app_;
};

// Too few words for the operation or an unknown option: the usage text
// and status 1, the bad option named, nothing done; "-?" and "-h": the
// usage and status 0.
TEST_F(Tabsync, UsageErrors) {
  std::string usage = std::string("Usage :\r\n") + TMR_TABSYNC + "\t[-b|-s] [-k i]\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* err;
  } const cases[] = {
      {{"-c", "APP", "ART"}, 1, ""},   {{"-m", "APP", "ART"}, 1, ""},
      {{"APP"}, 1, ""},                {{"-?", "APP", "ART"}, 0, ""},
      {{"-h"}, 0, ""},                 {{"-q", "APP", "ART"}, 1, "option inconnue -q"},
      {{"-n", "-k"}, 1, "valeur manquante pour -k"}, {{}, 1, ""}};
  file("FIL/ART.srf", kSource);
  for (const auto& c : cases) {
    Result r = run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args.size();
    EXPECT_EQ(r.out.substr(0, usage.size()), usage) << r.out;
    EXPECT_NE(r.out.find("\t-m :\tMove de Fichier\n"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
  EXPECT_FALSE(fs::exists(app_ + "/FIL/ART.fde"));
}

// -n writes the description file the runtime reads; -a tags it 'K'; the
// last operation letter wins.
TEST_F(Tabsync, DescriptionFileOnly) {
  file("FIL/ART.srf", kSource);
  struct Case {
    std::vector<std::string> args;
    char subtype;
  } cases[] = {{{"-n", "APP", "ART"}, 'L'}, {{"-an", "APP", "ART"}, 'K'},
               {{"-d", "-n", "-s", "APP", "ART"}, 'L'}};
  for (const Case& c : cases) {
    Result r = run(c.args);
    ASSERT_EQ(r.status, 0) << r.out;
    std::string bytes = read("FIL/ART.fde");
    ASSERT_EQ(bytes.substr(0, 8), std::string("#<Tmrf") + c.subtype + ">");
    tmg_test_begin();
    ASSERT_EQ(Ini_malloc(65536, kZoneBackSystem), 0);
    ZoneHandle z = tmg_new(nullptr, nullptr);
    FdeDesc d{};
    EXPECT_EQ(fde_parse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), z, "ART",
                        &d),
              0);
    EXPECT_EQ(d.reclen, 14);
    EXPECT_EQ(d.nkeys, 1);
    EXPECT_STREQ(d.path, "DATA!art");
    tmg_test_end();
  }
}

// Failures end with the error number: a source that is refused (a 300
// character text), a missing source, and the operations that need the
// description file to read.
TEST_F(Tabsync, Failures) {
  std::string bad = kSource;
  bad.replace(bad.find("NOM\t7\t10"), 8, "NOM\t7\t300");
  file("FIL/BAD.srf", bad);
  file("FIL/ART.srf", kSource);
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* text;
  } cases[] = {
      {{"-n", "APP", "BAD"}, 19, "/APP/FIL/BAD.srf ligne 7 (champ NOM : longueur) : "},
      {{"-n", "APP", "NONE"}, 20, "NONE"},
      {{"-r", "APP", "NONE"}, 20, "NONE"},
      {{"-c", "APP", "ART", "ART2"}, 20, "ART"},
  };
  for (const Case& c : cases) {
    Result r = run(c.args);
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_NE(r.out.find(c.text), std::string::npos) << r.out;
  }
  EXPECT_FALSE(fs::exists(app_ + "/FIL/BAD.fde"));
}

// Start-up failures say what failed, on what and why: an installation
// that is not there, a folder that is there - under the root or on a
// volume - without its sessions file (a folder that is nowhere gets no
// such word), a missing message file; each with the system's reason.
TEST_F(Tabsync, StartupFailuresNameTheirCause) {
  std::string vol = root_ + "/vol";
  fs::create_directories(vol + "/ONVOL");
  fs::create_directories(root_ + "/BARE");
  std::ofstream(root_ + "/tmrvolumes") << "V:" << vol << "\n";
  std::string reason = std::string(" (") + std::strerror(ENOENT) + ")";
  struct Case {
    std::string tmrdir, folder;
    int status;
    std::string text;
  } const cases[] = {
      {root_ + "/none", "APP", 20, root_ + "/none : Erreur d'Initialisation" + reason + "\n"},
      {root_, "BARE", 73, "\nBARE (" + root_ + "/BARE/.users absent) : "},
      {root_, "ONVOL", 73, "\nONVOL (" + vol + "/ONVOL/.users absent) : "},
      {root_, "NOAPP", 73, "\nNOAPP : "},
  };
  for (const Case& c : cases) {
    Result r = run({"-n", c.folder, "ART"}, c.tmrdir);
    EXPECT_EQ(r.status, c.status) << c.folder << r.out;
    EXPECT_NE(r.out.find(c.text), std::string::npos) << c.folder << r.out;
  }
  fs::remove(root_ + "/lan/FRA");
  Result r = run({"-n", "APP", "ART"});
  EXPECT_EQ(r.status, 20) << r.out;
  EXPECT_NE(r.out.find(root_ + "/lan/FRA : Erreur d'ouverture du fichier message" + reason),
            std::string::npos)
      << r.out;
}

// Delete: the table, its description file and its source go; a source
// already gone does not stop the description file's removal.
TEST_F(Tabsync, DeleteWithoutSource) {
  file("FIL/ART.srf", kLocal);
  ASSERT_EQ(run({"-n", "APP", "ART"}).status, 0);
  fs::remove(app_ + "/FIL/ART.srf");
  file("FIL/ART.dat", std::string(4, '\0'));
  Result r = run({"-d", "APP", "ART"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(fs::exists(app_ + "/FIL/ART.fde"));
  EXPECT_FALSE(fs::exists(app_ + "/FIL/ART.dat"));
  // Nothing left to delete: the description file is missing.
  EXPECT_EQ(run({"-d", "APP", "ART"}).status, 20);
}

// Validate creates the table; copy makes a second table with the rows of
// the first and its source; move renames the table and its files.
TEST_F(Tabsync, ValidateCopyMove) {
  file("FIL/ART.srf", kLocal);
  Result r = run({"-s", "APP", "ART"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(read("FIL/ART.dat"), dat({}));
  std::string rows = dat({{1, "UN"}, {2, "DEUX"}});
  file("FIL/ART.dat", rows);
  r = run({"-s", "-c", "APP", "ART", "ART2"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(read("FIL/ART2.dat"), rows);
  EXPECT_EQ(read("FIL/ART2.srf"), kLocal);
  EXPECT_TRUE(fs::exists(app_ + "/FIL/ART2.fde"));
  EXPECT_EQ(read("FIL/ART.dat"), rows);
  r = run({"-r", "APP", "ART2"});  // the rights: nothing to grant on a local table
  EXPECT_EQ(r.status, 0) << r.out;
  r = run({"-m", "APP", "ART2", "ART3"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(read("FIL/ART3.dat"), rows);
  EXPECT_TRUE(fs::exists(app_ + "/FIL/ART3.fde"));
  EXPECT_TRUE(fs::exists(app_ + "/FIL/ART3.srf"));
  EXPECT_FALSE(fs::exists(app_ + "/FIL/ART2.dat"));
  EXPECT_FALSE(fs::exists(app_ + "/FIL/ART2.fde"));
}

// Copy and move onto a table that exists - with or without its
// description file - fail with error 84 and leave both tables as they were.
TEST_F(Tabsync, ExistingDestination) {
  file("FIL/ART.srf", kLocal);
  ASSERT_EQ(run({"-s", "APP", "ART"}).status, 0);
  ASSERT_EQ(run({"-s", "-c", "APP", "ART", "ART2"}).status, 0);
  std::string a = dat({{1, "UN"}}), b = dat({{2, "DEUX"}});
  file("FIL/ART.dat", a);
  file("FIL/ART2.dat", b);
  file("FIL/ART4.dat", b);  // a table without description file
  struct Case {
    std::vector<std::string> args;
    const char* dest;
  } cases[] = {{{"-m", "APP", "ART", "ART2"}, "ART2"},
               {{"-c", "APP", "ART", "ART2"}, "ART2"},
               {{"-m", "APP", "ART", "ART4"}, "ART4"},
               {{"-c", "APP", "ART", "ART4"}, "ART4"}};
  std::string fde = read("FIL/ART.fde"), fde2 = read("FIL/ART2.fde");
  for (const Case& c : cases) {
    Result r = run(c.args);
    EXPECT_EQ(r.status, 84) << c.args[0] << " " << c.dest << r.out;
    EXPECT_NE(r.out.find(c.dest), std::string::npos) << r.out;
    EXPECT_EQ(read("FIL/ART.dat"), a);
    EXPECT_EQ(read(std::string("FIL/") + c.dest + ".dat"), b);
    EXPECT_EQ(read("FIL/ART.fde"), fde);
    EXPECT_EQ(read("FIL/ART2.fde"), fde2);
    EXPECT_FALSE(fs::exists(app_ + "/FIL/ART4.fde"));
  }
}

// Truncate leaves an empty table and the description file as it was.
TEST_F(Tabsync, Truncate) {
  file("FIL/ART.srf", kLocal);
  ASSERT_EQ(run({"-s", "APP", "ART"}).status, 0);
  file("FIL/ART.dat", dat({{1, "UN"}, {2, "DEUX"}}));
  std::string fde = read("FIL/ART.fde");
  Result r = run({"-z", "APP", "ART"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(read("FIL/ART.dat"), dat({}));
  EXPECT_EQ(read("FIL/ART.fde"), fde);
}

// The progress of a forced revalidation of three rows: a line per row and
// the final count; -b only the start and the final count; -s nothing.
TEST_F(Tabsync, ProgressLines) {
  file("FIL/ART.srf", kLocal);
  ASSERT_EQ(run({"-s", "APP", "ART"}).status, 0);
  std::string rows = dat({{1, "UN"}, {2, "DEUX"}, {3, "TROIS"}});
  auto count = [](const std::string& out, const std::string& what) {
    size_t n = 0;
    for (size_t p = out.find(what); p != std::string::npos; p = out.find(what, p + 1)) ++n;
    return n;
  };
  struct Case {
    const char* opt;
    size_t lines;  // " / 3" count lines
  } cases[] = {{"-f", 4}, {"-fb", 1}, {"-fs", 0}};
  for (const Case& c : cases) {
    file("FIL/ART.dat", rows);
    Result r = run({c.opt, "APP", "ART"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(count(r.out, " / 3        \r"), c.lines) << c.opt << r.out;
    EXPECT_EQ(count(r.out, "3 / 3        \r"), c.lines == 0 ? 0u : c.lines == 1 ? 1u : 2u) << r.out;
    if (c.lines == 0) {
      EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(read("FIL/ART.dat"), rows);
  }
}

}  // namespace
}  // namespace tmr
