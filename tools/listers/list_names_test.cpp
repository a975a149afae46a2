// list_names_test.cpp - dirlist and lstmr as processes over two application
// folders with overlapping names and set modification times.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/common/tool_run_testkit.h"
#include "tools/listers/listers.h"

namespace tmr {
namespace {

namespace fs = std::filesystem;
using testing::ToolInstall;

class Listers : public ::testing::Test {
 protected:
  // age counts down across both loops, so files get older in the order they are written.
  // A1/ABC.src is 100 000 s old and A2/N2.src, at 93 000 s, is the newest. The two ABC.src files
  // differ by 5 000 s.
  void SetUp() override {
    // A1/TRT: ABC.src (oldest), M1.src, Mz.txt, "a b.src", .hidden
    // A2/TRT: ABC.src (same name), N2.src (newest), P3.src
    int age = 100;
    for (const char* n : {"ABC.src", "M1.src", "Mz.txt", "a b.src", ".hidden"})
      file("A1", n, age--);
    for (const char* n : {"ABC.src", "P3.src", "N2.src"}) file("A2", n, age--);
  }
  void file(const char* app, const char* name, int age_s) {
    std::string dir = inst_.root() + "/" + app + "/TRT";
    // The application is registered with the install only the first time one of its files is
    // written. The file holds its own name, and its time is set age_s * 1000 seconds back.
    if (!fs::exists(dir)) {
      inst_.app(app);
      fs::create_directories(dir);
    }
    std::ofstream(dir + "/" + name) << name;
    fs::last_write_time(dir + "/" + name,
                        fs::file_time_type::clock::now() - std::chrono::seconds(age_s * 1000));
  }
  std::string run(const char* prog, const std::vector<std::string>& args, int* status = nullptr) {
    auto r = inst_.run(prog, args);
    if (status != nullptr) *status = r.status;
    // Standard output and error are joined, so that a refusal written on the error stream compares
    // as one string.
    return r.out + r.err;
  }
  ToolInstall inst_;
};

// "a b.src" fails ls_plain and .hidden has a leading dot, so both are dropped, and ABC.src is
// listed once. The start word "" admits every name, while "M" admits names comparing at least "M".
// "src" becomes "*.src", which drops Mz.txt. NOAPP is left out, not failed.
TEST_F(Listers, DirlistWindowsOfTheMergedList) {
  struct Case {
    std::vector<std::string> args;
    const char* out;
  } cases[] = {
      {{"-a", "A1,A2", "TRT", "", "99"}, "ABC.src\nM1.src\nMz.txt\nN2.src\nP3.src\n"},
      {{"-a", "A1 A2", "TRT", "M", "2"}, "M1.src\nMz.txt\n"},
      {{"-a", "A1,A2", "TRT", "M", "9", "src"}, "M1.src\nN2.src\nP3.src\n"},
      {{"-a", "A1,A2", "TRT", "", "9", "M*", "P?.src"}, "M1.src\nMz.txt\nP3.src\n"},
      {{"-a", "A2,NOAPP", "TRT", "", "9"}, "ABC.src\nN2.src\nP3.src\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(TMR_PROG_DIRLIST, c.args), c.out) << c.args[1];
}

// lstmr does not merge, so ABC.src appears twice. -t sorts oldest first: A1's ABC.src (100 000 s),
// then M1.src. The word "src" cuts the printed names at their dot, so -r gives P3 then N2. A
// pattern word alone keeps whole names.
TEST_F(Listers, LstmrOrders) {
  struct Case {
    std::vector<std::string> args;
    const char* out;
  } cases[] = {
      {{"-a", "A1,A2", "TRT"}, "ABC.src\nABC.src\nM1.src\nMz.txt\nN2.src\nP3.src\n"},
      {{"-a", "A1,A2", "-t", "-r", "-n", "1", "TRT"}, "N2.src\n"},
      {{"-a", "A1,A2", "-t", "-n", "2", "TRT"}, "ABC.src\nM1.src\n"},
      {{"-a", "A1,A2", "-r", "-n", "2", "TRT", "src"}, "P3\nN2\n"},
      {{"-a", "A2", "TRT", "N*"}, "N2.src\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(TMR_PROG_LSTMR, c.args), c.out) << c.args.size();
}

TEST_F(Listers, LongNamesReportedNotCut) {
  std::string longname(70, 'L');
  // A 70-character base name exceeds the 59 that an entry holds. It must be reported whole and
  // never printed cut to 59, while the other names (M1) are still listed.
  file("A1", (longname + ".src").c_str(), 1);
  std::string out = run(TMR_PROG_LSTMR, {"-a", "A1", "TRT", "src"});
  EXPECT_EQ(out.find(longname.substr(0, 59) + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find(longname + ".src : nom trop long"), std::string::npos) << out;
  EXPECT_NE(out.find("M1\n"), std::string::npos) << out;
}

TEST_F(Listers, RefusedWordsAndUsage) {
  int st = 0;
  // Covers a leading "..", a leading "/", a ".." after a plain part, and a backslash form. Both
  // tools must refuse each of them with a non-zero status.
  for (const char* dir : {"../A2/TRT", "/etc", "TRT/../../A2", "..\\A2"}) {
    std::string refused = std::string(dir) + " : repertoire refuse\n";
    EXPECT_EQ(run(TMR_PROG_DIRLIST, {"-a", "A1", dir, "", "9"}, &st), refused);
    EXPECT_NE(st, 0);
    EXPECT_EQ(run(TMR_PROG_LSTMR, {"-a", "A1", dir}, &st), refused);
    EXPECT_NE(st, 0);
  }
  EXPECT_EQ(run(TMR_PROG_DIRLIST, {"-a", "../A1", "TRT", "", "9"}, &st),
            "../A1 : application refusee\n");
  // Only two words follow the options ("TRT", "M"), below dirlist's three, so the usage is printed
  // with status 1. lstmr with no directory word does the same.
  EXPECT_EQ(run(TMR_PROG_DIRLIST, {"-a", "A1", "TRT", "M"}, &st).rfind("Usage: dirlist -a", 0), 0u);
  EXPECT_EQ(st, 1);
  EXPECT_EQ(run(TMR_PROG_LSTMR, {"-a", "A1"}, &st).rfind("    Usage: lstmr", 0), 0u);
  EXPECT_EQ(st, 1);
}

// A directory that no application has is a failure that names it, with
// the system's reason; one application without it is only left out.
TEST_F(Listers, MissingDirectoryFails) {
  int st = 0;
  std::string out = run(TMR_PROG_DIRLIST, {"-a", "A1,A2", "NODIR", "", "5"}, &st);
  EXPECT_NE(st, 0);
  EXPECT_EQ(out.rfind("dirlist: ", 0), 0u) << out;
  // Neither application has NODIR, so the first application's error line is the one reported, and
  // it names A1's path.
  EXPECT_NE(out.find("A1/NODIR"), std::string::npos) << out;
  EXPECT_NE(out.find(std::strerror(ENOENT)), std::string::npos) << out;
  out = run(TMR_PROG_LSTMR, {"-a", "A1", "NODIR"}, &st);
  EXPECT_NE(st, 0) << out;
  EXPECT_NE(out.find("NODIR"), std::string::npos) << out;
}

TEST(ListNames, PlainBaseNamesAndPatterns) {
  // The dot ends the check, so the blank in "x y" after it is not looked at. "~" passes only with
  // any_first. "A#?" holds pattern characters and is returned unchanged.
  EXPECT_TRUE(ls_plain("a.b.c", false));
  EXPECT_FALSE(ls_plain("a b.c", false));
  EXPECT_TRUE(ls_plain("a-b_9.x y", false));
  EXPECT_TRUE(ls_plain("~ab.c", true));
  EXPECT_FALSE(ls_plain("~ab.c", false));
  EXPECT_EQ(ls_pattern("src"), "*.src");
  EXPECT_EQ(ls_pattern("A#?"), "A#?");
}

}  // namespace
}  // namespace tmr
