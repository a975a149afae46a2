// pam_logon.cpp - logons through PAM and the user database in tests
// (pam_logon.h).
#include "tests/support/pam_logon.h"

#include <filesystem>
#include <fstream>

#include "core/mem/mem.h"
#include "core/sys/sys.h"

namespace tmr::testkit {

namespace {

constexpr const char* kWrapperDir = "/usr/lib/x86_64-linux-gnu";

bool put(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << text;
  return static_cast<bool>(f.flush());
}

// pam_wrapper makes a folder /tmp/pam.C (C one character) for each process
// that loads it and removes it in its destructor; a process that ended
// without it (killed, or ended by _exit or exec) leaves its folder, and
// once every name is taken the next process cannot start its PAM. The
// folders whose recorded process has ended are removed; one being made
// (no pid yet) or of a live process stays.
void sweep_stale_wrapper_dirs() {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/tmp", ec)) {
    std::string name = e.path().filename().string();
    if (name.size() != 5 || name.compare(0, 4, "pam.") != 0) continue;
    std::ifstream f(e.path() / "pid");
    int pid = 0;
    if (!(f >> pid) || pid <= 0) continue;
    if (sys_proc_alive(pid) != 0) {
      raz_err();
      continue;
    }
    std::error_code rm;
    std::filesystem::remove_all(e.path(), rm);
  }
}

}  // namespace

std::vector<std::string> pam_logon_env(const std::string& dir) {
  sweep_stale_wrapper_dirs();
  std::error_code ec;
  std::filesystem::create_directories(dir + "/pam.d", ec);
  const std::string wrappers = kWrapperDir;
  const std::string matrix = wrappers + "/pam_wrapper/pam_matrix.so passdb=" + dir + "/passdb";
  const std::string id = std::to_string(kPamUid);
  if (ec || !put(dir + "/pam.d/tamrol", "auth required " + matrix + "\naccount required " + matrix + "\n") ||
      !put(dir + "/passdb", "bob:secret:tamrol\n") ||
      !put(dir + "/passwd", "bob:x:" + id + ":" + id + ":bob:/tmp:/bin/false\n") ||
      !put(dir + "/group", "bob:x:" + id + ":\n")) {
    return {};
  }
  return {"LD_PRELOAD=" + wrappers + "/libpam_wrapper.so:" + wrappers + "/libnss_wrapper.so",
          "PAM_WRAPPER=1",
          "PAM_WRAPPER_DISABLE_DEEPBIND=1",
          "NSS_WRAPPER_DISABLE_DEEPBIND=1",
          "UID_WRAPPER_DISABLE_DEEPBIND=1",  // the name pam_wrapper 1.1 reads
          "PAM_WRAPPER_SERVICE_DIR=" + dir + "/pam.d",
          "NSS_WRAPPER_PASSWD=" + dir + "/passwd",
          "NSS_WRAPPER_GROUP=" + dir + "/group"};
}

}  // namespace tmr::testkit
