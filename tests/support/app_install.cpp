// app_install.cpp - a private installation for the programs a test runs
// (app_install.h).
#include "tests/support/app_install.h"

#include <filesystem>
#include <fstream>

namespace tmr::testkit {

namespace fs = std::filesystem;

std::vector<std::string> app_install(const std::string& tree, const std::string& inst, const std::string& reg,
                                     std::string* why) {
  std::error_code ec;
  // Each step runs only while ec is still clear, so the message below names the first failure.
  // skip_existing keeps the files already in inst.
  fs::copy(tree, inst, fs::copy_options::recursive | fs::copy_options::skip_existing, ec);
  if (!ec) fs::create_directories(inst + "/APP/TRT", ec);
  if (!ec) fs::create_directories(reg + "/HKEY_LOCAL_MACHINE/Software", ec);
  // Opening the ofstream creates an empty .users. A failed open leaves the stream bad, flush
  // reports that, and the failure becomes io_error because streams carry no error_code.
  if (!ec && !std::ofstream(inst + "/APP/.users").flush()) ec = std::make_error_code(std::errc::io_error);
  if (ec) {
    *why = "cannot lay out the installation " + inst + ": " + ec.message();
    return {};
  }
  return {"TMRDIR=" + inst, "TMRREG=" + reg, "TMRNOAR=1"};
}

RunResult app_compile(const std::string& prcomp, const std::vector<std::string>& env, const std::string& inst,
                      const std::string& name, const std::string& source) {
  std::ofstream src(inst + "/APP/TRT/" + name + ".src", std::ios::binary);
  if (!(src << source).flush()) {
    RunResult r;
    r.out = "cannot write " + name + ".src";
    return r;
  }
  // The file is closed before prcomp runs so that the whole source is on disk when prcomp reads
  // NAME.src.
  src.close();
  return run({prcomp, "APP", name}, env, 0);
}

}  // namespace tmr::testkit
