// svcman_test.cpp - the service installer run as a program: the unit
// file's bytes, the event source, the usage rules and the start without
// systemd.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/sys/sys.h"
#include "tests/support/program_run.h"
#include "tests/support/test_support.h"

namespace tmr {
namespace {

// A file that cannot be opened reads as an empty string; the polling loop in the detached-start
// test waits on that.
std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class SvcmanTest : public ::testing::Test {
 protected:
  // Each test gets its own unit directory and registry root, passed to svcman through TMRUNITDIR
  // and TMRREG, so nothing lands in the machine's unit directory.
  void SetUp() override {
    std::filesystem::create_directories(dir_.file("units"));
    unit_dir_ = "TMRUNITDIR=" + dir_.file("units");
    reg_ = "TMRREG=" + dir_.file("reg");
  }
  // Runs svcman with args and `input` on its standard input; its standard
  // output into *out. Returns the exit code.
  int run(std::vector<std::string> args, std::string* out, const std::string& input = "") {
    args.insert(args.begin(), std::string(TMR_BINARY_DIR) + "/frontend/svcman");
    testkit::RunResult r = testkit::run(args, {unit_dir_, reg_}, 0, input, 5000);
    *out += r.out;
    return r.status;
  }
  std::string unit(const char* name) { return dir_.file("units") + "/" + name + ".service"; }
  std::string source(const char* name) {
    return dir_.file("reg") + "/HKEY_LOCAL_MACHINE/SYSTEM/CurrentControlSet/Services/EventLog/Application/" + name +
           "/values";
  }
  testkit::TempDir dir_;
  std::string unit_dir_, reg_;
};

TEST_F(SvcmanTest, InstallWritesTheUnitAndTheEventSourceAndRemoveTakesThemAway) {
  // Under a booted systemd the install would run systemctl daemon-reload and enable, so the test
  // runs only without it.
  if (sys_systemd_booted()) GTEST_SKIP() << "would talk to this machine's systemd";
  std::string out;
  // The password line on standard input is read and discarded; the unit gets User=tmr from the
  // part after the backslash, and the % and $ of the description are doubled.
  EXPECT_EQ(run({"-a", "-u", "TAMROL\\tmr", "-p", "tmrd", "Tamrol 100% $daemon", "/opt/tamrol/bin/tmrdsrv -s 5000"},
                &out, "s3cret\n"),
            0);
  EXPECT_EQ(out, "CreateService : OK\nCreate Registry for event log: OK\n");
  EXPECT_EQ(slurp(unit("tmrd")),
            "[Unit]\n"
            "Description=Tamrol 100%% $$daemon\n"
            "\n"
            "[Service]\n"
            "Type=simple\n"
            "Environment=TMRSERVICE=tmrd\n"
            "ExecStart=/opt/tamrol/bin/tmrdsrv -s 5000\n"
            "User=tmr\n"
            "\n"
            "[Install]\n"
            "WantedBy=multi-user.target\n");
  EXPECT_EQ(slurp(source("tmrd")), "EventMessageFile%=tmrmess150.dll\nTypesSupported:dword=7\n");
  out.clear();
  // A second install of the same name fails when the unit file is created, and 17 is the system
  // code of that failure; nothing after it is tried.
  EXPECT_EQ(run({"tmrd", "x", "/bin/true"}, &out), 1);  // already installed
  EXPECT_EQ(out, "CreateService : Erreur 17\n");
  out.clear();
  EXPECT_EQ(run({"-d", "tmrd"}, &out), 0);
  EXPECT_EQ(out, "DeleteService : OK\nDelete Registry Event log Key : OK\n");
  EXPECT_FALSE(std::filesystem::exists(unit("tmrd")));
  EXPECT_FALSE(std::filesystem::exists(source("tmrd")));
  out.clear();
  // Removing again reports the missing unit under OpenService and the missing event source, both
  // with code 2, and exits 1.
  EXPECT_EQ(run({"-d", "tmrd"}, &out), 1);
  EXPECT_EQ(out, "OpenService : Erreur 2\nDelete Registry Event log Key : Erreur 2\n");
}

TEST_F(SvcmanTest, BreachesOfTheCommandLineGiveTheUsage) {
  // Each row breaks a rule: -d must be the only option with exactly one word after it (argc 3), -a
  // may not repeat, and an install needs three positional words.
  std::vector<std::vector<std::string>> rows = {
      {"-a", "-d", "x"}, {"-d", "x", "-a"}, {"-d", "x", "y"}, {"-d"},          {"-a", "-a", "s", "n", "c"},
      {"s", "n"},     {"-dx"},          {"-i", "-d", "x"}};
  for (auto& r : rows) {
    std::string out;
    EXPECT_EQ(run(r, &out), 255) << r[0];
    EXPECT_EQ(out.rfind("usage: svcman [-a] [-i]", 0), 0u) << r[0];
  }
}

// -n shows what an install would do and does none of it.
TEST_F(SvcmanTest, DryRunPrintsTheUnitAndTheCommandsAndWritesNothing) {
  std::string out;
  // With -n the password is not read, so the run gives no input; -i only adds the start command to
  // the printout.
  EXPECT_EQ(run({"-n", "-a", "-i", "-u", "tmr", "-p", "tmrd", "Daemon", "/opt/tamrol/bin/tmrdsrv -s 5000"}, &out), 0);
  EXPECT_EQ(out,
            "# " + unit("tmrd") + "\n"
            "[Unit]\nDescription=Daemon\n\n[Service]\nType=simple\nEnvironment=TMRSERVICE=tmrd\n"
            "ExecStart=/opt/tamrol/bin/tmrdsrv -s 5000\nUser=tmr\n\n[Install]\nWantedBy=multi-user.target\n"
            "# event source tmrd (tmrmess150.dll)\n"
            "systemctl daemon-reload\nsystemctl enable tmrd\nsystemctl start tmrd\n");
  EXPECT_FALSE(std::filesystem::exists(unit("tmrd")));
  EXPECT_FALSE(std::filesystem::exists(source("tmrd")));
}

// A program named by a relative path is refused before anything is
// written; the reason goes to standard error.
TEST_F(SvcmanTest, ARelativeProgramIsRefusedBeforeAnythingIsWritten) {
  // No slash at the start of the first word, or an empty quoted first word, gives error 2 before
  // the unit or the event source exists.
  for (const char* command : {"tmrdsrv -s 5000", "bin/tmrdsrv", "\"\" x"}) {
    std::string out;
    EXPECT_EQ(run({"-i", "tmrd", "Daemon", command}, &out), 1) << command;
    EXPECT_EQ(out, "CreateService : Erreur 2\n") << command;
    EXPECT_FALSE(std::filesystem::exists(unit("tmrd"))) << command;
    EXPECT_FALSE(std::filesystem::exists(source("tmrd"))) << command;
  }
}

TEST_F(SvcmanTest, AUnitNameThatIsNotPlainIsRefused) {
  std::string out;
  // The slash in "../x" is outside the unit name characters, and a newline in the description
  // would add an ExecStartPre line; both give error 22.
  EXPECT_EQ(run({"../x", "n", "/bin/true"}, &out), 1);
  EXPECT_EQ(out, "CreateService : Erreur 22\n");
  out.clear();
  EXPECT_EQ(run({"x", "n\nExecStartPre=/bin/evil", "/bin/true"}, &out), 1);
  EXPECT_EQ(out, "CreateService : Erreur 22\n");
}

TEST_F(SvcmanTest, WithoutSystemdTheStartRunsTheCommandDetached) {
  if (sys_systemd_booted()) GTEST_SKIP() << "would talk to this machine's systemd";
  std::string mark = dir_.file("started");
  std::string out;
  // Without systemd the command is split into words and started directly with TMRSERVICE=tmrw in
  // its environment, which the shell writes to the mark file.
  EXPECT_EQ(run({"-i", "tmrw", "Test", "/bin/sh -c 'echo $TMRSERVICE > " + mark + "'"}, &out), 0);
  EXPECT_EQ(out,
            "CreateService : OK\nCreate Registry for event log: OK\n"
            "systemd absent : lancement direct de la commande\nStartService : OK\n");
  // The child runs detached and may finish after svcman exits, so the test polls up to 200 times
  // 10 ms, 2 s in all.
  for (int i = 0; i < 200 && slurp(mark).empty(); ++i) sys_sleep_ms(10);
  EXPECT_EQ(slurp(mark), "tmrw\n");
}

}  // namespace
}  // namespace tmr
