// pam_logon.cpp - logons through PAM and the user database in tests
// (pam_logon.h).
#include "tests/support/pam_logon.h"

#include <filesystem>
#include <fstream>

namespace tmr::testkit {

namespace {

constexpr const char* kWrapperDir = "/usr/lib/x86_64-linux-gnu";

bool put(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << text;
  return static_cast<bool>(f.flush());
}

}  // namespace

std::vector<std::string> pam_logon_env(const std::string& dir) {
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
