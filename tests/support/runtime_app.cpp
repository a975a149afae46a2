// runtime_app.cpp - the installation and runs of testkit::RuntimeApp.
#include "tests/support/runtime_app.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "tests/support/app_install.h"

namespace tmr::testkit {

namespace fs = std::filesystem;

namespace {

// Used both as the wait of each read and as the final wait of a batch run.
constexpr int kWaitMs = 30000;

// The name part of an environment entry is the text before '='. A removal such as "HOMEPATH" has
// no '=', so the whole entry is its name.
std::string name_of(const std::string& entry) { return entry.substr(0, entry.find('=')); }

}  // namespace

// Each failing step sets why_ and returns early, leaving env_ empty when app_install was not
// reached.
RuntimeApp::RuntimeApp(const RuntimePrograms& p, const std::string& server, const std::string& path,
                       std::vector<std::string> env)
    : p_(p) {
  if (!dir_.ok()) {
    why_ = "no temporary folder";
    return;
  }
  const std::string& root = dir_.path();
  // Each filesystem call sets or clears ec. The !ec chain therefore stops at the first link that
  // fails, and the check below reports that failure.
  std::error_code ec;
  // Readable by the account a launched server may run as.
  fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec, ec);
  fs::create_directories(root + "/bin", ec);
  fs::create_symlink(p.binary_dir + "/frontend/tmrsrv", root + "/bin/tmrsrv", ec);
  if (!ec) fs::create_symlink(p.binary_dir + "/frontend/tmrdwhat", root + "/bin/tmrdwhat", ec);
  if (!ec) fs::create_symlink(path, root + "/bin/" + server, ec);
  if (ec) {
    why_ = "bin/: " + ec.message();
    return;
  }
  std::string key = root + "/reg/HKEY_LOCAL_MACHINE/SYSTEM/CurrentControlSet/Services/TMRMNT150/Performance";
  fs::create_directories(key, ec);
  std::ofstream(key + "/values") << "First Counter:dword=1000\nFirst Help:dword=1001\n";
  // An empty result ends the setup here, before the folders and entries below are added.
  env_ = app_install(p.install_tree, root, root + "/reg", &why_);
  if (env_.empty()) return;
  fs::create_directories(root + "/APP/FIL", ec);
  fs::create_directories(root + "/tra", ec);
  // "HOMEPATH" alone removes that variable. The test's own entries come after the installation's.
  env_.insert(env_.end(), {"HOMEPATH", "TMRTRA=" + root + "/tra"});
  env_.insert(env_.end(), env.begin(), env.end());
}

// Drops every entry whose name matches a change, then appends the changes. For example, with env_
// holding "TMRTRA=/r/tra", the changes {"TMRTRA"} drop that entry and append "TMRTRA", which
// removes the variable.
std::vector<std::string> RuntimeApp::env(const std::vector<std::string>& changes) const {
  std::vector<std::string> out;
  for (const std::string& e : env_) {
    bool replaced = false;
    for (const std::string& c : changes)
      if (name_of(c) == name_of(e)) replaced = true;
    if (!replaced) out.push_back(e);
  }
  out.insert(out.end(), changes.begin(), changes.end());
  return out;
}

void RuntimeApp::put(const std::string& rel, const std::string& bytes) const { dir_.write(rel, bytes); }

RunResult RuntimeApp::menu(const std::string& source) const {
  return app_compile(p_.prcomp, env(), root(), "MENU", source);
}

RunResult RuntimeApp::run(const std::vector<std::string>& changes) const {
  // capture_err 1 puts standard error in the result; nothing is written on standard input.
  return testkit::run({p_.tamrol, "-a", "-b", "APP"}, env(changes), 1, "", kWaitMs);
}

// read gives an empty string when tamrol wrote no APP/OUT.
std::string RuntimeApp::output() const { return dir_.read("APP/OUT"); }

std::string RuntimeApp::traces() const {
  std::string all;
  std::error_code ec;
  // Files are joined in directory order, which is unspecified. A missing trace folder sets ec and
  // yields an empty result.
  for (const auto& e : fs::directory_iterator(root() + "/tra", ec)) {
    std::ifstream in(e.path(), std::ios::binary);
    all += std::string(std::istreambuf_iterator<char>(in), {});
  }
  return all;
}

}  // namespace tmr::testkit
