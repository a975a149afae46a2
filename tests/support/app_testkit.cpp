// app_testkit.cpp - the application of a process test and the files it
// reads back (app_testkit.h).
#include "tests/support/app_testkit.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace tmr::testkit {

TestApp test_app(const std::string& tree, const std::string& inst, const std::string& reg,
                 const std::vector<std::string>& folders, const std::vector<std::string>& extra) {
  TestApp a;
  a.env = app_install(tree, inst, reg, &a.why);
  // An empty env means app_install failed and a.why already says why, so the extra entries are not
  // added.
  if (a.env.empty()) return a;
  a.env.insert(a.env.end(), extra.begin(), extra.end());
  a.app = inst + "/APP";
  for (const std::string& f : folders) {
    std::error_code ec;
    std::filesystem::create_directories(a.app + "/" + f, ec);
    // Clearing env here keeps a.env empty whenever a.why is set. The folders after the failing one
    // are not made.
    if (ec) {
      a.why = "cannot make " + a.app + "/" + f + ": " + ec.message();
      a.env.clear();
      return a;
    }
  }
  return a;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty string, the same as an empty file.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace tmr::testkit
