// tabsync_process_test.cpp - the table description tool as a process: its
// usage errors, the description file written from a source, the delete of
// a local table whose source is gone, and the operations that wait for the
// table client.
//
// Each test makes a private installation: a copy of the installation tree
// (TMRDIR) with an application folder APP (its sessions file ".users" and
// the directory FIL).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/mem/zone.h"
#include "core/sys/spawn.h"
#include "data/table_open/fde_format.h"
#include "devtools/tabsync/tabsync.h"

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

struct Result {
  int status = -1000;
  std::string out;
};

class Tabsync : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/tmrtabsyncXXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    root_ = templ;
    app_ = root_ + "/APP";
    fs::copy(TMR_INSTALL_TREE, root_, fs::copy_options::recursive);
    fs::create_directories(app_ + "/FIL");
    std::ofstream(app_ + "/.users").flush();
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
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

  Result run(const std::vector<std::string>& args) {
    std::vector<std::string> words = {TMR_TABSYNC};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::string dir = "TMRDIR=" + root_;
    const char* env[] = {dir.c_str(), nullptr};
    SysChild child;
    Result r;
    EXPECT_EQ(sys_spawn_io(TMR_TABSYNC, argv.data(), env, 0, &child), 0);
    if (child.pid < 0) return r;
    char buf[4096];
    for (;;) {
      int got = sys_read_wait(child.out_fd, buf, sizeof buf, kWaitMs);
      if (got <= 0) break;
      r.out.append(buf, static_cast<size_t>(got));
    }
    EXPECT_EQ(sys_wait(child.pid, kWaitMs, &r.status), 1);
    sys_child_close(&child);
    return r;
  }

  std::string root_, app_;
};

// Too few words for the operation, "-?" or an unknown option: the usage
// text and status 1, nothing done.
TEST_F(Tabsync, UsageErrors) {
  std::string usage = std::string("Usage :\r\n") + TMR_TABSYNC + "\t[-b|-s] [-k i]\n";
  const std::vector<std::vector<std::string>> cases = {
      {"-c", "APP", "ART"}, {"-m", "APP", "ART"}, {"APP"}, {"-?", "APP", "ART"},
      {"-q", "APP", "ART"}, {"-n", "-k"},         {}};
  file("FIL/ART.srf", kSource);
  for (const auto& args : cases) {
    Result r = run(args);
    EXPECT_EQ(r.status, 1) << args.size();
    EXPECT_EQ(r.out.substr(0, usage.size()), usage) << r.out;
    EXPECT_NE(r.out.find("\t-m :\tMove de Fichier\n"), std::string::npos) << r.out;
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
// table client.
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
      {{"-n", "APP", "BAD"}, 19, "BAD"},
      {{"-n", "APP", "NONE"}, 20, "NONE"},
      {{"APP", "ART"}, 4, "tab_rebuild"},
      {{"-c", "APP", "ART", "ART2"}, 20, "ART"},
  };
  for (const Case& c : cases) {
    Result r = run(c.args);
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_NE(r.out.find(c.text), std::string::npos) << r.out;
  }
  EXPECT_FALSE(fs::exists(app_ + "/FIL/BAD.fde"));
}

// Delete: the table, its description file and its source go; a source
// already gone does not stop the description file's removal.
TEST_F(Tabsync, DeleteWithoutSource) {
  file("FIL/ART.srf", kSource);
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

}  // namespace
}  // namespace tmr
