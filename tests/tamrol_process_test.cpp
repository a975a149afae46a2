// tamrol_process_test.cpp - the runtime engine as a process: the usage
// text, the start-up error and its acknowledgement, background sessions
// that run MENU, and the ends by signal.
//
// Each test makes a private installation: a copy of the installation tree
// (TMRDIR) with an application folder APP (its sessions file ".users" and
// the compiled MENU in APP/TRT), and an empty registry (TMRREG). The
// compiled files are read without archives (TMRNOAR).
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/files/files.h"
#include "core/mem/mem.h"
#include "core/sys/proc/small_file.h"
#include "core/sys/sys.h"
#include "lang/eval/eval.h"
#include "lang/session/session.h"
#include "lang/testing/unit_assembler.h"
#include "tests/support/app_testkit.h"
#include "tests/support/program_run.h"
#include "tests/support/test_support.h"

namespace tmr {
namespace {

namespace fs = std::filesystem;

constexpr int kWaitMs = 20000;  // the longest any run may take

std::string usage_text(const std::string& program) {
  return "Usage :\r\n" + program +
         " [-abcgkmpuvz?h] [-e Chemin de Registre Environnement] [-l Langue]"
         " [-o Utilisateur Applicatif] [-r Serveur] [-s Service]"
         " [-w Mot de passe Applicatif] [-x Utilisateur Serveur]"
         " [-y Mot de passe Serveur] [-# Temps] [APPLI]\r\n"
         "a -> Tache d'arriere plan \r\n"
         "b -> Mode Test \r\n"
         "c -> Appel par l'Interface \r\n"
         "g -> Memoire Fixe \r\n"
         "k -> Authentification Kerberos \r\n"
         "m -> Mono-utilisateur tamrol\r\n"
         "p -> Appel par Pipe \r\n"
         "u -> Mono-utilisateur application\r\n"
         "v -> Version d'TAMROL\r\n"
         "z -> Sans effet \r\n"
         "? -> Affiche l'Usage\r\n"
         "h -> Affiche l'Usage\r\n";
}

// The start-up error frame of a text, then the end of the session.
std::string error_frame(const std::string& text) {
  uint8_t buf[2048];
  int n = st_errframe(buf, sizeof buf, text.c_str());
  return std::string(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
}

const std::string kEndOfSession("\0\0\3\16\25\0", 6);

using Result = testkit::RunResult;

class Tamrol : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.ok());
    inst_ = root_ + "/inst";
    testkit::TestApp a = testkit::test_app(TMR_INSTALL_TREE, inst_, root_ + "/reg", {}, {"TMRPWD", "TMRSRVPWD"});
    ASSERT_EQ(a.why, "");
    env_ = a.env;
  }
  void TearDown() override {
    if (child_.pid > 0) {
      sys_kill(child_.pid, 9);
      int st;
      sys_wait(child_.pid, kWaitMs, &st);
    }
    sys_child_close(&child_);
  }

  // Starts tamrol with the arguments.
  void start(const std::vector<std::string>& args) {
    std::vector<std::string> words = {TMR_TAMROL};
    words.insert(words.end(), args.begin(), args.end());
    ASSERT_EQ(testkit::spawn(words, env_, 1, &child_), 0);
  }

  // Reads n bytes of standard output (fewer at its end).
  std::string read_out(size_t n) {
    std::string s;
    char buf[4096];
    while (s.size() < n) {
      int got = sys_read_wait(child_.out_fd, buf, static_cast<int>(std::min(n - s.size(), sizeof buf)),
                              kWaitMs);
      if (got <= 0) break;
      s.append(buf, static_cast<size_t>(got));
    }
    return s;
  }

  // Waits for the end: exit code, or minus the signal.
  Result finish() {
    Result r = testkit::finish(&child_, kWaitMs);
    EXPECT_NE(r.status, -1000) << "tamrol did not end";
    return r;
  }

  Result run(const std::vector<std::string>& args) {
    start(args);
    return finish();
  }

  // Writes the source APP/TRT/NAME.src and compiles it with prcomp.
  void compile(const char* name, const std::string& source) {
    Result r = testkit::app_compile(TMR_PRCOMP, env_, inst_, name, source);
    ASSERT_EQ(r.status, 0) << r.out;
  }

  // The file NAME written by the application in its folder.
  std::string app_file(const char* name) {
    std::ifstream in(inst_ + "/APP/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Writes APP/TRT/MENU.tmr from an assembled unit.
  void write_menu(UnitAssembler& a) {
    a.finish();
    a.write(inst_ + "/APP", "MENU");
  }

  // Waits until the session holds its record of APP's sessions file (it
  // then has its signal handling and is about to run MENU).
  // The child's processor time in clock ticks (user + system), -1 when
  // /proc cannot tell.
  long long cpu_ticks(int pid) {
    char line[1024];
    std::string path = "/proc/" + std::to_string(pid) + "/stat";
    if (sys_read_small(path.c_str(), line, sizeof line) <= 0) return -1;
    std::string rest;
    unsigned long long user = 0, sys = 0;
    if (!proc_stat_rest(line, &rest) || !proc_stat_field(rest.c_str(), 14, &user) ||
        !proc_stat_field(rest.c_str(), 15, &sys))
      return -1;
    return static_cast<long long>(user + sys);
  }

  // Waits until the child has opened `file` and then spent 5 ticks more of
  // processor time: its statements after the open have run and it spins in
  // its loop (a signal sent at its check-in alone could come before them).
  bool wait_spinning(const char* file) {
    std::string path = inst_ + "/APP/" + file;
    int i = 0;
    for (; i < kWaitMs / 20 && !fs::exists(path); ++i) sys_sleep_ms(20);
    long long t0 = cpu_ticks(child_.pid);
    if (t0 < 0) return false;
    for (; i < kWaitMs / 20; ++i) {
      if (cpu_ticks(child_.pid) >= t0 + 5) return true;
      sys_sleep_ms(20);
    }
    return false;
  }

  bool wait_session() {
    dir_env_.set(inst_.c_str());
    inivol(nullptr);
    tmf_resv((inst_ + "/lan/FRA").c_str());
    EXPECT_EQ(tmf_init(7), 0);
    usrlay();
    FileRef ref;
    if (fn_build(ref, "", ".users", "", "APP", "", "") < 0) return false;
    int r = iniusr(ref, nullptr, 2048, 2);
    if (r < 0) {
      ADD_FAILURE() << "iniusr: " << r << " " << err_name();
      return false;
    }
    bool live = false;
    for (int i = 0; i < kWaitMs / 20 && !live; ++i) {
      live = getnbu(2) > 0;
      if (!live) sys_sleep_ms(20);
    }
    clousr(2);
    raz_err();
    return live;
  }

  // The start-up's message lookup: error n's text (chapter 13).
  std::string message(int n) {
    char out[256];
    err_mess(out, n, "", inst_.c_str());
    return out;
  }

  testkit::TempDir tmp_{"tmrproc"};
  std::string root_ = tmp_.path(), inst_;
  testkit::EnvGuard dir_env_{"TMRDIR"};
  std::vector<std::string> env_;
  SysChild child_;
};

TEST_F(Tamrol, BadCommandLinesPrintTheUsage) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* err;  // what standard error must hold
  } const cases[] = {
      {{"-q"}, 1, "option inconnue -q"},
      {{"APP", "OTHER"}, 1, ""},
      {{"-l"}, 1, "valeur manquante pour -l"},
      {{"-?"}, 0, ""},
      {{"-h"}, 0, ""},
  };
  for (const Case& c : cases) {
    Result r = run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[0];
    EXPECT_EQ(r.out, usage_text(TMR_TAMROL)) << c.args[0];
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args[0] << "\n" << r.err;
  }
}

TEST_F(Tamrol, StartupErrorInClientModeWaitsForTheAcknowledgement) {
  // A registry value of another type than string stops step 4.
  fs::create_directories(root_ + "/reg/HKEY_LOCAL_MACHINE/Software/Bad");
  std::ofstream(root_ + "/reg/HKEY_LOCAL_MACHINE/Software/Bad/values") << "COUNT:dword=5\n";
  // "-w -": the password is the first line of standard input, and only it.
  start({"-c", "-w", "-", "-e", "Bad", "0", "1", "9", "(client=PC12,port=1801,srv=2)"});
  ASSERT_EQ(sys_fd_write(child_.in_fd, "pw\n", 3), 0);
  std::string text = " " + message(errno_to_error(EINVAL)) + "(" +
                     std::to_string(EINVAL) + ")";
  std::string frame = error_frame(text);
  EXPECT_EQ(read_out(frame.size()), frame);
  int status = 0;
  EXPECT_EQ(sys_wait(child_.pid, 50, &status), 0);  // waiting for the byte
  ASSERT_EQ(sys_fd_write(child_.in_fd, "\x01", 1), 0);
  Result r = finish();
  EXPECT_EQ(r.out, kEndOfSession);
  EXPECT_EQ(r.status, 1);
}

TEST_F(Tamrol, MissingFolderEndsTheBackgroundStartup) {
  Result r = run({"-a", "-b", "NOAPP"});
  std::string text = "NOAPP : " + message(E_NOFOLDER);
  EXPECT_EQ(r.out, error_frame(text) + kEndOfSession);
  EXPECT_EQ(r.status, 1);
}

TEST_F(Tamrol, TooLongNamesAreRefusedNamingThem) {
  Result r = run({"-a", "-b", "ABCDEFGHIJKLM"});
  EXPECT_EQ(r.out, error_frame("ABCDEFGHIJKLM : " + message(E_BOUNDS)) + kEndOfSession);
  EXPECT_EQ(r.status, 1);
  env_[0] = "TMRDIR=/" + std::string(260, 'x');  // no message file then
  r = run({"-a", "-b", "APP"});
  EXPECT_NE(r.out.find("TMRDIR : "), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("/lan/FRA"), std::string::npos) << r.out;
  EXPECT_EQ(r.status, 1);
}

// The pause of -# comes after the passwords are gone from the command line
// and the environment that other users can read in /proc.
TEST_F(Tamrol, SecretsAreWipedBeforeThePause) {
  env_.push_back("TMRSRVPWD=srvsecret");
  start({"-#", "5", "-w", "pwsecret", "-a", "-b", "APP"});
  auto readable = [this](const char* what) {
    std::ifstream in("/proc/" + std::to_string(child_.pid) + "/" + what, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  bool wiped = false;
  for (int i = 0; i < 100 && !wiped; ++i) {  // well within the 5 seconds
    std::string seen = readable("cmdline") + readable("environ");
    wiped = seen.find("pwsecret") == std::string::npos && seen.find("srvsecret") == std::string::npos;
    if (!wiped) sys_sleep_ms(20);
  }
  EXPECT_TRUE(wiped);
}

TEST_F(Tamrol, VersionIsShownAndTheProgramEnds) {
  Result r = run({"-v", "APP"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err, "");
}

TEST_F(Tamrol, BackgroundTaskRunsMenu) {
  UnitAssembler a("MENU");
  a.assign(a.var("X"), a.integer(5));
  a.end();
  write_menu(a);
  Result r = run({"-a", "-b", "APP"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
}

// A background task whose MENU ends on an unhandled error says so on
// standard error and ends with status 1: a batch caller tells it from a
// normal end. Its session still ends normally (the channels are written).
TEST_F(Tamrol, MenuFailureEndsABackgroundTaskWithStatus1) {
  UnitAssembler a("MENU");
  a.assign(a.var("X"), a.op(ND_DIV, a.integer(1), a.integer(0)));
  write_menu(a);
  Result r = run({"-a", "-b", "APP"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("Division par z"), std::string::npos) << r.err;
  fs::remove(inst_ + "/APP/TRT/MENU.tmr");
  Result none = run({"-a", "-b", "APP"});
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("MENU"), std::string::npos) << none.err;
}

// A folder with no archive holds no MENU: the runtime reports it and
// creates nothing in the folder.
TEST_F(Tamrol, MissingMenuCreatesNoArchive) {
  env_.erase(std::find(env_.begin(), env_.end(), "TMRNOAR=1"));
  Result r = run({"-a", "-b", "APP"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("MENU"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(inst_ + "/APP/archive.atx"));
  EXPECT_FALSE(fs::exists(inst_ + "/APP/atx.ind"));
}

// With no client, a start-up error goes to standard error too, as a line
// naming the file looked for, the system's reason and the missing setting.
TEST_F(Tamrol, StartupErrorOfABackgroundTaskIsALineOnStandardError) {
  std::vector<std::string> env = env_;
  env_.erase(env_.begin());  // TMRDIR
  Result r = run({"-a", "-b", "APP"});
  EXPECT_EQ(r.status, 1);
  ASSERT_NE(r.out.find("/lan/FRA"), std::string::npos) << r.out;  // the client's frame stays
  EXPECT_NE(r.err.find("tamrol: /lan/FRA : "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(std::strerror(ENOENT)), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("TMRDIR non defini"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.back(), '\n');
  env_ = env;
  r = run({"-a", "-b", "NOAPP"});  // a folder that is not there
  EXPECT_NE(r.err.find("tamrol: NOAPP : " + message(E_NOFOLDER)), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(".users absent"), std::string::npos) << r.err;
  fs::remove(inst_ + "/APP/.users");  // there, but not an application
  r = run({"-a", "-b", "APP"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("(" + inst_ + "/APP/.users absent)"), std::string::npos) << r.err;
  // On a volume of the installation: the folder is named there.
  fs::create_directories(inst_ + "/vol/ONVOL");
  std::ofstream(inst_ + "/tmrvolumes") << "V:" << inst_ << "/vol\n";
  r = run({"-a", "-b", "ONVOL"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("(" + inst_ + "/vol/ONVOL/.users absent)"), std::string::npos) << r.err;
}

// A start-up error that is no system failure carries no system code: a
// task that claims the whole sessions file (-u) while another session of
// the folder runs finds no free record, and the system code of a file
// looked for earlier and not found (its error cleared) is not given with
// it.
TEST_F(Tamrol, StartupErrorThatIsNoSystemFailureHasNoSystemReason) {
  UnitAssembler a("MENU");
  a.label("L");
  a.go_to("L");
  write_menu(a);
  start({"-a", "-b", "APP"});
  ASSERT_TRUE(wait_session());
  testkit::RunResult r = testkit::run({TMR_TAMROL, "-a", "-u", "-b", "APP"}, env_, 1, "", 20000);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("tamrol: APP : " + message(68) + "\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(std::strerror(ENOENT)), std::string::npos) << r.err;
}

TEST_F(Tamrol, RunShowsItsErrorAndGoesOn) {
  UnitAssembler a("MENU");
  a.ins(ST_RUN, 0, a.text("NOSUCH"));
  a.assign(a.var("X"), a.op(ND_DIV, a.integer(1), a.integer(0)));
  write_menu(a);
  Result r = run({"-a", "-b", "APP"});
  EXPECT_EQ(r.status, 1);  // MENU's own failure
  size_t run_error = r.err.find("NOSUCH");
  ASSERT_NE(run_error, std::string::npos) << r.err;
  EXPECT_GT(r.err.size(), r.err.find('\n', run_error) + 1) << r.err;  // the next line is MENU's
}

TEST_F(Tamrol, RebEndsABackgroundTaskNormally) {
  UnitAssembler a("MENU");
  a.ins(ST_REB, 0, a.text("APP2"));
  a.label("L");
  a.go_to("L");  // never reached: Reb ends the process
  write_menu(a);
  Result r = run({"-a", "-b", "APP"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
}

TEST_F(Tamrol, BackgroundTaskGetsTheDefaultAnswersOfItsDialogs) {
  // Nobody answers a background task: line editing comes back empty (Pmt
  // runs nothing), a menu ends with nothing chosen, the error boxes of a
  // failing statement are acknowledged and the task ends (with status 1:
  // MENU failed).
  compile("MENU",
          "Openo \"OUT\", 0\n"
          "Nap \"fond\"\n"
          "Edi \"ligne\"\n"
          "Wrseq \"edi\"\n"
          "Pmt \"SUB\"\n"
          "Wrseq \"pmt\"\n"
          "Men \"Choix\"\n"
          "If menchoix = 0 Then\n"
          "  Wrseq \"men0\"\n"
          "Endif\n"
          "Integer i\n"
          "i = 1 / 0\n");
  compile("SUB", "Openo \"SUBRAN\", 0\nWrseq \"sub\"\n");
  Result r = run({"-a", "-b", "APP"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(app_file("OUT"), "edi\npmt\nmen0\n") << r.err;
  EXPECT_FALSE(fs::exists(inst_ + "/APP/SUBRAN"));
  EXPECT_NE(r.err.find("1 / 0"), std::string::npos) << r.err;
}

// The status is the signal's kind, not its number: a termination asked
// for (SIGTERM) ends with 1 and says so, an interrupt with 128 + 2; a
// crash ends by the signal itself.
TEST_F(Tamrol, SignalsEndTheSession) {
  struct Case {
    int signo;
    int status;
    const char* said;
  } const cases[] = {{kSigTerm, 1, "Fin de session demandée"},
                     {kSigInt, 128 + kSigInt, "Interruption"},
                     {kSigSegv, -kSigSegv, ""}};
  UnitAssembler a("MENU");
  a.label("L");
  a.go_to("L");
  write_menu(a);
  for (const Case& c : cases) {
    start({"-a", "-b", "APP"});
    ASSERT_TRUE(wait_session()) << c.signo;
    ASSERT_EQ(sys_kill(child_.pid, c.signo), 0);
    Result r = finish();
    EXPECT_EQ(r.status, c.status) << c.signo;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << c.signo << ": " << r.err;
  }
}

// Checkin registers the session in the installation's sessions file:
// pstmr lists it while it runs (a background task is a batch session, its
// folder and user written), a second Checkin claims nothing more, and a
// session ended by a signal, a crash included, is listed no more.
TEST_F(Tamrol, CheckedInSessionIsListedByPstmrUntilItEnds) {
  // The session's record is listed as soon as it is claimed, and filled
  // after: the file UP, opened after both Checkins, tells that they ran.
  compile("MENU", "Checkin\nCheckin\nOpeno \"UP\", 0\nL\nGoto L\n");
  auto pstmr = [this](const std::vector<std::string>& args) {
    std::vector<std::string> words = {TMR_PSTMR};
    words.insert(words.end(), args.begin(), args.end());
    Result r = testkit::run(words, env_, 1);
    return r.out + r.err;
  };
  // Waits until pstmr's count line reads `count` sessions.
  auto listed = [&](int count) {
    std::string want = std::to_string(count) + " session(s) active(s)";
    std::string out;
    for (int i = 0; i < kWaitMs / 50; ++i) {
      out = pstmr({});
      if (out.find(want) != std::string::npos) break;
      sys_sleep_ms(50);
    }
    return out;
  };
  for (int signo : {kSigTerm, kSigSegv}) {
    fs::remove(inst_ + "/APP/UP");
    start({"-a", "-b", "-o", "alice", "APP"});
    ASSERT_TRUE(wait_session()) << signo;
    ASSERT_TRUE(wait_spinning("UP")) << signo;
    std::string out = pstmr({});
    EXPECT_NE(out.find("1 session(s) active(s)"), std::string::npos) << out;
    EXPECT_NE(out.find("BATCH"), std::string::npos) << out;
    std::string app = pstmr({"-b", "APP", "-t"});
    EXPECT_NE(app.find("APP"), std::string::npos) << app;
    ASSERT_EQ(sys_kill(child_.pid, signo), 0);
    finish();
    out = listed(0);
    EXPECT_NE(out.find("0 session(s) active(s)"), std::string::npos) << signo << "\n" << out;
  }
}

TEST_F(Tamrol, WhatAChannelStillHoldsIsWrittenWhenTheSessionEnds) {
  // The lines stay in the channel's buffer (far below its size) until the
  // session ends: by a signal while the process loops, or by Reb.
  compile("MENU",
          "Openo \"OUT\", 0\n"
          "Wrseq \"kept\"\n"
          "If getenv$(\"HOW\") = \"reb\" Then\n"
          "  Reb \"APP\"\n"
          "Endif\n"
          "L\n"
          "Goto L\n");
  struct Case {
    const char* how;
    int signo;   // 0: Reb
    int status;
  } const cases[] = {{"term", kSigTerm, 1}, {"int", kSigInt, 128 + kSigInt}, {"reb", 0, 0}};
  env_.push_back("");
  for (const Case& c : cases) {
    fs::remove(inst_ + "/APP/OUT");
    env_.back() = std::string("HOW=") + c.how;
    start({"-a", "-b", "APP"});
    if (c.signo != 0) {
      ASSERT_TRUE(wait_session()) << c.how;
      ASSERT_TRUE(wait_spinning("OUT")) << c.how;
      ASSERT_EQ(sys_kill(child_.pid, c.signo), 0);
    }
    Result r = finish();
    EXPECT_EQ(r.status, c.status) << c.how;
    EXPECT_EQ(app_file("OUT"), "kept\n") << c.how;
  }
}

TEST_F(Tamrol, TheErrorLineNamesAndQuotesTheFailingStatement) {
  // Lines count from 1 after the header line, or from the first line of a
  // source without one; the line shown is the failing statement's.
  struct Case {
    const char* menu;
    const char* lib;  // the source of process LIB, or null
    const char* want;
  } const cases[] = {
      {"Integer K\nK = 1\nK = 1 / 0\nK = 2\n", nullptr, "MENU$tmr(3) : K = 1 / 0\n"},
      {"#<TmrTL> @(#) 1.0.0.0 Title\nInteger K\nK = 1\n  K = 1 / 0\n", nullptr,
       "MENU$tmr(3) : K = 1 / 0\n"},
      {"Integer K\nGosub F From \"LIB\"\n", "End\nF\nK = 4\nK = K / 0\nReturn\n",
       "LIB$tmr(4) : K = K / 0\n"},
      {"Call S From \"LIB\"\n", "#<TmrTL> @(#) 1.0.0.0 Lib\nEnd\nSubprog S\nInteger K\nK = 1 / 0\nEnd\n",
       "LIB$tmr(4) : K = 1 / 0\n"},
  };
  for (const Case& c : cases) {
    compile("MENU", c.menu);
    if (c.lib != nullptr) compile("LIB", c.lib);
    Result r = run({"-a", "-b", "APP"});
    EXPECT_EQ(r.status, 1) << c.menu;  // MENU failed
    EXPECT_NE(r.err.find(c.want), std::string::npos) << c.menu << "\n" << r.err;
  }
}

}  // namespace
}  // namespace tmr
