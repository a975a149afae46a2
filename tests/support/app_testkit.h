// app_testkit.h - what the process tests share around a private
// installation: the application laid out for the programs they run
// (app_install, the application's folders, the environment entries the
// programs must not inherit) and the whole contents of a file they wrote.
//
//   testkit::TestApp a = testkit::test_app(TMR_INSTALL_TREE, inst, reg,
//                                          {"ECR", "MCHTRA"}, testkit::kNoLogonEnv);
//   ASSERT_EQ(a.why, "");
//   ... run programs with a.env ...
//   EXPECT_EQ(testkit::slurp(a.app + "/OUT"), "...");
#pragma once

#include <string>
#include <vector>

#include "tests/support/app_install.h"

namespace tmr::testkit {

// The caller's settings a session run by a test must not inherit: the
// password of the session and of the servers, the home folder (removed).
inline const std::vector<std::string> kNoLogonEnv = {"TMRPWD", "TMRSRVPWD", "HOMEPATH"};

// An installation with its application, ready for the programs.
struct TestApp {
  std::vector<std::string> env;  // app_install's entries, then the extra ones
  std::string app;               // inst/APP
  std::string why;               // empty when ready, else what failed
};

// Copies the installation tree `tree` into `inst` with the registry in
// `reg` (app_install), makes each of `folders` below inst/APP and appends
// `extra` to the environment.
TestApp test_app(const std::string& tree, const std::string& inst, const std::string& reg,
                 const std::vector<std::string>& folders, const std::vector<std::string>& extra = {});

// The whole contents of the file at `path`; empty when it cannot be read.
std::string slurp(const std::string& path);

}  // namespace tmr::testkit
