// usage_process_test.cpp - every program's command line: "-?" and "-h"
// print its usage on standard output with exit code 0, naming each option
// the program takes; an unknown option is named on standard error with
// exit code 1, before the program does anything else.
//
// The programs of the build come from a table CMake generates
// (usage_programs.inc: name, path); each must have its row below.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/test_support.h"

namespace tmr {
namespace {

struct Built {
  const char* name;
  const char* path;
};

const Built kBuilt[] = {
#include "usage_programs.inc"
};

// What each program takes. `letters`: every option letter it reads;
// `help_h`: whether "-h" asks for the usage (for pstmr "-h" is one of its
// column options, so only "-?" does).
struct Expect {
  const char* name;
  const char* letters;
  bool help_h;
};

const Expect kExpect[] = {
    {"tamrol", "abcegklmoprsuvwxyz#", true},
    {"prcomp", "", true},
    {"tabsync", "abcdefgkmnorstvxz", true},
    {"scrcomp", "", true},
    {"tmrd", "elorstv", true},
    {"tmrdsrv", "elorstv", true},
    {"tmrsrv", "", true},
    {"tmrdwhat", "", true},
    {"svcman", "adinpu", true},
    {"tmrperf", "", true},
    {"stmfsq", "k", true},
    {"stmodbc", "k", true},
    {"stmora", "k", true},
    {"stmldap", "k", true},
    {"stmsys", "k", true},
    {"tmrora", "bdipu", true},
    {"tmrodbc", "bdiptu", true},
    {"killtmr", "aels19", true},
    {"dirlist", "a", true},
    {"lstmr", "anrt", true},
    {"pstmr", "abfghilmnopstuxz", false},
    {"mailtmr", "rsv", true},
};

const Expect* expect_of(const char* name) {
  for (const Expect& e : kExpect)
    if (std::strcmp(e.name, name) == 0) return &e;
  return nullptr;
}

// True when the usage names option `letter`: "-L" somewhere, "L ->" at a
// line's start, or L inside a group "[-...]" of letters.
bool names_option(const std::string& usage, char letter) {
  if (usage.find(std::string("-") + letter) != std::string::npos) return true;
  if (usage.rfind(std::string(1, letter) + " ->", 0) == 0) return true;
  if (usage.find(std::string("\n") + letter + " ->") != std::string::npos) return true;
  for (size_t at = usage.find("[-"); at != std::string::npos; at = usage.find("[-", at + 1)) {
    size_t end = usage.find(']', at);
    if (end != std::string::npos && usage.substr(at + 2, end - at - 2).find(letter) != std::string::npos)
      return true;
  }
  return false;
}

testkit::RunResult run(const Built& b, const char* option) {
  // No installation: neither the usage nor the refusal may need one.
  return testkit::run({b.path, option}, {"TMRDIR=", "TMRREG=/nonexistent"}, 1, "", 10000);
}

TEST(Usage, EveryProgramHasItsRow) {
  for (const Built& b : kBuilt) EXPECT_NE(expect_of(b.name), nullptr) << b.name << " has no row";
}

TEST(Usage, HelpPrintsTheUsageNamingEveryOption) {
  for (const Built& b : kBuilt) {
    const Expect* e = expect_of(b.name);
    if (e == nullptr) continue;
    std::vector<const char*> asks = {"-?"};
    if (e->help_h) asks.push_back("-h");
    for (const char* ask : asks) {
      testkit::RunResult r = run(b, ask);
      EXPECT_EQ(r.status, 0) << b.name << " " << ask << "\n" << r.out << r.err;
      EXPECT_NE(r.out, "") << b.name << " " << ask;
      for (const char* l = e->letters; *l != 0; ++l)
        EXPECT_TRUE(names_option(r.out, *l)) << b.name << " " << ask << ": -" << *l << " not named\n" << r.out;
    }
  }
}

TEST(Usage, AnUnknownOptionIsNamedAndFails) {
  for (const Built& b : kBuilt) {
    if (expect_of(b.name) == nullptr) continue;
    testkit::RunResult r = run(b, "-Q");
    EXPECT_EQ(r.status, 1) << b.name << "\n" << r.out << r.err;
    EXPECT_NE(r.err.find("-Q"), std::string::npos) << b.name << "\n" << r.err;
  }
}

}  // namespace
}  // namespace tmr
