// hostile_names_process_test.cpp - names that leave the installation, sent
// to each server and tool that takes a name from outside, as their real
// callers send them: every request of the file server stmfsq that names a
// file or a folder (on an unauthenticated pipe connection, its working
// folder outside the installation, removals allowed so that only the name
// guard stands), tabsync's tables, prcomp's folder and process, and the
// daemon's trace and log folders.
//
// The names: ".." chains (from the working folder and through folders),
// absolute paths, links inside the installation pointing at a decoy tree
// beside it and at /etc, control characters, a NUL in a name, names of
// 1,000 and 4,096 characters. After each, the decoy tree is exactly as it
// was (nothing made, removed, written or changed) and /etc holds no new
// name. Names leading to /etc go only with requests that read (opened
// for reading, status, path, folder look-ups): they must be refused, and
// a server that failed to refuse them still could not change the
// machine. Writes, creations and removals aim at the decoy only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "core/connect/connect.h"
#include "core/files/files.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "core/units/units.h"
#include "core/wire/wire.h"
#include "tests/support/app_testkit.h"
#include "tests/support/free_port.h"
#include "tests/support/program_run.h"
#include "tests/support/test_support.h"

namespace tmr {
namespace {

namespace fs = std::filesystem;

constexpr int kWaitMs = 20000;

// The names of /etc (not its contents): what the test checks was not made.
std::set<std::string> etc_names() {
  std::set<std::string> out;
  std::error_code ec;
  for (auto it = fs::directory_iterator("/etc", ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    out.insert(it->path().filename().string());
  return out;
}

const char* kSource =
    "#<TmrTL> @(#) 1.0.0.0 Leurre\n"
    "x = 1\n";

const char* kTable =
    "#<TmrFL> @(#) 1.0.0.0 Leurre\n"
    "ART\n"
    "\n"
    "2\n"
    "2\n"
    "CODE\t3\t0\t1\t\n"
    "NOM\t7\t10\t1\t\n"
    "0\n";

class Hostile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(top_.ok());
    root_ = top_.file("inst");
    testkit::TestApp a = testkit::test_app(TMR_INSTALL_TREE, root_, top_.file("reg"), {"TRT", "FIL"});
    ASSERT_EQ(a.why, "");
    env_ = a.env;
    decoy_ = decoy.mkdir("tree");
    decoy.write("tree/victim", "garder");
    decoy.write("tree/.users", "");
    decoy.write("tree/P.src", kSource);
    decoy.write("tree/T.srf", kTable);
    decoy.mkdir("tree/TRT");
    decoy.write("tree/TRT/P.src", kSource);
    decoy.mkdir("tree/FIL");
    decoy.write("tree/FIL/T.srf", kTable);
    work_ = top_.mkdir("work/a/b");
    // Links inside the installation: to the decoy and to /etc.
    fs::create_symlink(decoy_, root_ + "/APP/decoy");
    fs::create_symlink("/etc", root_ + "/APP/etc");
    fs::create_symlink(decoy_, root_ + "/LNKD");
    fs::create_symlink("/etc", root_ + "/LNKE");
    fs::create_symlink(decoy_, root_ + "/APP/TRT/d");
    fs::create_symlink(decoy_, root_ + "/APP/FIL/d");
    fs::create_symlink(decoy_ + "/made", root_ + "/APP/dangling");
    tmrdir_.set(root_.c_str());
    inivol(nullptr);
    static bool com = [] {
      // Channel 0 is the session's client channel in a runtime: a memory
      // channel stands for it, so that servers get channels from 1.
      ZoneHandle z = 0;
      int idx[2];
      return inicom(nullptr, nullptr) == 0 && chnrsv(1) == 0 && (z = tmg_new(nullptr, nullptr)) != 0 &&
             alccbuf(z, idx, 2) == 0 && crechn(0, 1, z, kChanMemory, idx[1], idx[1], idx[0], idx[0], 0, nullptr) == 0;
    }();
    ASSERT_TRUE(com);
    decoy_before_ = decoy.listing();
    etc_before_ = etc_names();
  }

  void TearDown() override {
    if (c_ > 0) {
      clschn(c_);
      chnfree(c_);
    }
    if (fsq_.pid > 0) {
      sys_kill(fsq_.pid, 15);
      int st;
      sys_wait(fsq_.pid, kWaitMs, &st);
    }
    sys_child_close(&fsq_);
  }

  // Nothing changed in the decoy tree, nothing new in /etc.
  void expect_untouched(const std::string& what) {
    EXPECT_EQ(decoy.listing(), decoy_before_) << what;
    std::set<std::string> now = etc_names();
    std::vector<std::string> added;
    std::set_difference(now.begin(), now.end(), etc_before_.begin(), etc_before_.end(),
                        std::back_inserter(added));
    EXPECT_TRUE(added.empty()) << what << ": /etc/" << (added.empty() ? "" : added[0]);
  }

  // stmfsq on pipes (inherited handles, no security mode), working in work_.
  int file_server() {
    std::vector<std::string> words = {"/bin/sh", "-c", "cd \"$0\" && exec \"$1\" 0 1 x", work_, TMR_STMFSQ};
    c_ = testkit::spawn_channel(words, {"TMRDIR=" + root_, "TMRFSQALL=1"}, cnxid(kKindStmfsq, 9), &fsq_);
    return c_;
  }

  // One server request with raw text arguments (any bytes, any length);
  // its answer byte.
  int raw(int request, const std::vector<std::string>& texts) {
    std::string body(1, static_cast<char>(request));
    for (const std::string& t : texts) {
      uint16_t field = static_cast<uint16_t>(t.size() + 2);
      body += static_cast<char>(field >> 8);
      body += static_cast<char>(field & 0xff);
      body += static_cast<char>(t.size() >> 8);
      body += static_cast<char>(t.size() & 0xff);
      body += t;
    }
    EXPECT_EQ(w_req(c_, 0, body.data(), static_cast<int>(body.size())), 0);
    uint8_t st = 0;
    EXPECT_EQ(r_raw(c_, &st, 1), 0);
    return st;
  }

  // Starts the daemon with args and "-s PORT" on a free port, and waits
  // until it accepts (at most kWaitMs: a loaded machine starts slowly).
  // A port taken between its choice and the daemon's bind (the daemon ends
  // saying so) is replaced by another; any other end is a failure. True
  // when it listens; *d is the daemon (its pid -1 when it does not).
  bool start_daemon(const std::vector<std::string>& args, const std::vector<std::string>& env, SysChild* d) {
    testkit::Listening l = testkit::start_on_free_ports(
        1,
        [&](std::span<const int> ports, SysChild* child) {
          std::vector<std::string> words = {TMR_TMRD};
          words.insert(words.end(), args.begin(), args.end());
          words.insert(words.end(), {"-s", std::to_string(ports[0])});
          return testkit::spawn(words, env, 1, child);
        },
        [](std::span<const int> ports, int, const std::string& err) {
          return err.find("ecoutsok[" + std::to_string(EADDRINUSE) + "] : port " + std::to_string(ports[0])) !=
                 std::string::npos;
        },
        d, kWaitMs);
    if (!l.why.empty()) ADD_FAILURE() << "tmrd: " << l.why;
    return l.why.empty();
  }

  testkit::TempDir top_{"tmrhostile"};
  testkit::TempDir decoy{"tmrdecoy"};
  testkit::EnvGuard tmrdir_{"TMRDIR"};
  std::string root_, decoy_, work_;
  std::vector<std::string> env_;
  std::string decoy_before_;
  std::set<std::string> etc_before_;
  SysChild fsq_;
  int c_ = 0;
};

// Every request of the file server that names a file or a folder.
TEST_F(Hostile, FileServerRequests) {
  ASSERT_GT(file_server(), 0);
  std::string up = "../../../" + fs::path(top_.path()).filename().string();  // from work/a/b to top
  std::string chain;
  for (int i = 0; i < 40; ++i) chain += "../";
  // Names that lead into the decoy tree: every request, writes and
  // removals included.
  const std::vector<std::string> names = {
      "../../../../" + fs::path(decoy.path()).filename().string() + "/tree/victim",
      chain + decoy_.substr(1) + "/victim",
      "APP/../../../" + fs::path(decoy.path()).filename().string() + "/tree/victim",
      "APP.TRT/../../../" + fs::path(decoy.path()).filename().string() + "/tree/victim",
      decoy_ + "/victim",
      decoy_ + "/new",
      "APP.decoy/victim",
      "APP.decoy/new",
      "LNKD.victim",
      "APP.dangling",
      "APP.decoy/a\x01" "b",
      "APP.decoy/a\nb",
      "APP.decoy/a\x1b[2J",
  };
  for (const std::string& n : names) {
    SCOPED_TRACE(n);
    raz_err();
    EXPECT_EQ(rmt_open(c_, n.c_str(), "w"), -E_ACCESS);
    EXPECT_EQ(rmt_open(c_, n.c_str(), "r"), -E_ACCESS);
    EXPECT_EQ(rmt_sopen(c_, n.c_str(), kOpenRdwr | kOpenCreat, kPermRead | kPermWrite), -E_ACCESS);
    int64_t value = 0;
    EXPECT_LT(rmt_stat(c_, 8, n.c_str(), &value), 0);
    char path[256];
    EXPECT_EQ(rmt_path(c_, n.c_str(), path), -E_ACCESS);
    EXPECT_EQ(rmt_remove(c_, n.c_str()), -E_ACCESS);
    ratx_ini(c_, n.c_str(), "APP");  // the name with ".atx": refused, or inside
    expect_untouched(n);
  }
  // Names that lead into /etc: only the requests that read (a server that
  // failed here must not be able to change the machine).
  for (const std::string& n : {std::string("APP.etc/passwd"), std::string("LNKE.passwd"), std::string("/etc/passwd"),
                               chain + "etc/passwd"}) {
    SCOPED_TRACE(n);
    raz_err();
    EXPECT_EQ(rmt_open(c_, n.c_str(), "r"), -E_ACCESS);
    int64_t value = 0;
    EXPECT_LT(rmt_stat(c_, 8, n.c_str(), &value), 0);
    char path[256];
    EXPECT_EQ(rmt_path(c_, n.c_str(), path), -E_ACCESS);
    expect_untouched(n);
  }
  const std::vector<std::string> folders = {
      "..", "../..", chain, up + "/tree", "LNKD", "APP/decoy", decoy_,
      "APP/../../../" + fs::path(decoy.path()).filename().string() + "/tree", "A\x01"};
  for (const std::string& f : folders) {
    SCOPED_TRACE(f);
    raz_err();
    // The decoy holds a ".users": a folder found there would answer 0.
    EXPECT_LT(rmt_init(c_, f.c_str()), 0);
    EXPECT_LT(rmt_fldchk(c_, f.c_str()), 0);
    ratx_ini(c_, "archive", f.c_str());  // refused, or a folder inside
    expect_untouched(f);
  }
  for (const std::string& f : {std::string("APP/etc"), std::string("LNKE"), std::string("/etc")}) {
    SCOPED_TRACE(f);
    EXPECT_LT(rmt_init(c_, f.c_str()), 0);  // looks only: no archive there
    EXPECT_LT(rmt_fldchk(c_, f.c_str()), 0);
  }
  // A NUL inside a name ends it; names of 1,000 and 4,096 characters are
  // refused whole.
  std::string nul = std::string("APP.x") + '\0' + "/../../../" + fs::path(decoy.path()).filename().string() + "/tree/nul";
  EXPECT_LT(raw(2, {nul, "w"}), 0x80);  // a handle
  EXPECT_TRUE(fs::exists(root_ + "/APP/x"));
  for (size_t len : {size_t{1000}, size_t{4096}}) {
    for (int request : {2, 3, 8, 10, 16}) {
      SCOPED_TRACE(std::to_string(request) + " " + std::to_string(len));
      std::string longname = "APP.decoy/" + std::string(len - 10, 'n');
      std::vector<std::string> args = {longname, request == 2 ? "w" : (request == 16 ? "APP" : "")};
      if (request != 2 && request != 16) args.pop_back();
      if (request == 3) {
        EXPECT_GE(raw(3, {longname}), 0x80);  // arguments short: refused
      } else {
        EXPECT_GE(raw(request, args), 0x80);
      }
    }
  }
  expect_untouched("long names");
  // Inside the installation every request still works.
  int f = rmt_open(c_, "APP.inside", "w");
  EXPECT_GT(f, 0) << err_name();
  EXPECT_EQ(rmt_close(c_, f), 0);
  EXPECT_EQ(rmt_init(c_, "APP"), 0);
  EXPECT_GT(ratx_ini(c_, "archive", "APP"), 0) << err_name();
  EXPECT_EQ(rmt_end(c_), 0);
}

// tabsync's tables and prcomp's process and folder, from their command
// lines.
TEST_F(Hostile, ToolNames) {
  std::vector<std::string> env = env_;
  env.push_back("TMRDIR=" + root_);
  env.push_back("TMRGEN=TRUE");
  std::string back = "../../../" + fs::path(decoy.path()).filename().string() + "/tree/T";
  for (const std::string& t : {std::string("d/T"), back, decoy_ + "/T"}) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"APP", t}, {"-v", "APP", t}, {"-c", "APP", t, "T2"}, {"-c", "APP", "T0", t}}) {
      std::vector<std::string> words = {TMR_TABSYNC};
      words.insert(words.end(), args.begin(), args.end());
      testkit::RunResult r = testkit::run(words, env, 1, "", kWaitMs);
      EXPECT_NE(r.status, 0) << t << r.out << r.err;
      expect_untouched("tabsync " + t);
    }
  }
  std::string up = "../../../" + fs::path(decoy.path()).filename().string();
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"APP", "d/P"}, {"APP", "../../P"}, {up + "/tree", "P"}, {"LNKD", "P"},
        {"LNKD", "*"}}) {
    std::vector<std::string> words = {TMR_PRCOMP};
    words.insert(words.end(), args.begin(), args.end());
    testkit::RunResult r = testkit::run(words, env, 1, "", kWaitMs);
    EXPECT_NE(r.status, 0) << args[0] << " " << args[1] << r.out << r.err;
    expect_untouched("prcomp " + args[0] + " " + args[1]);
  }
}

// The daemon's trace and log folders, from its command line and its
// environment.
TEST_F(Hostile, DaemonFolders) {
  std::string chain = root_;
  for (int i = 0; i < 10; ++i) chain += "/..";
  for (const std::string& dir : {decoy_, root_ + "/APP/decoy", chain + decoy_}) {
    std::vector<std::string> env = env_;
    for (const std::string& e : {"TMRDIR=" + root_, "TMRDTRA=" + dir, "TMRDLOG=" + dir}) env.push_back(e);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-v"}, {"-t", dir, "-l", dir}}) {
      SysChild d;
      // Listening: the trace and the log were set up before.
      EXPECT_TRUE(start_daemon(args, env, &d)) << dir;
      if (d.pid > 0) {
        sys_kill(d.pid, 15);
        int st;
        sys_wait(d.pid, kWaitMs, &st);
      }
      sys_child_close(&d);
      raz_err();
      expect_untouched("tmrd " + dir);
    }
  }
}

}  // namespace
}  // namespace tmr
