// user_files_fuzz.cpp - a name-service configuration and a password file of
// arbitrary bytes (split at the first NUL byte): the name decided must be
// the first field of a line of the password file, and nothing is read past
// either file.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/sys/proc/user_files.h"

using namespace tmr;

namespace {

std::string uff_dir() {
  static std::string dir;
  if (dir.empty()) {
    char tmpl[] = "/tmp/tmruff.XXXXXX";
    if (mkdtemp(tmpl) == nullptr) std::abort();
    dir = tmpl;
  }
  return dir;
}

void uff_write(const std::string& path, const uint8_t* p, size_t n) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (n > 0 && std::fwrite(p, 1, n, f) != n) std::abort();
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t* cut = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  size_t conf_n = cut != nullptr ? static_cast<size_t>(cut - data) : size;
  const uint8_t* pw = cut != nullptr ? cut + 1 : data + size;
  size_t pw_n = static_cast<size_t>(data + size - pw);
  std::string conf = uff_dir() + "/nsswitch.conf";
  std::string passwd = uff_dir() + "/passwd";
  std::string sock = uff_dir() + "/socket";
  uff_write(conf, data, conf_n);
  uff_write(passwd, pw, pw_n);
  UserFiles files = {conf.c_str(), passwd.c_str(), sock.c_str()};
  char out[8];
  for (unsigned uid : {0u, 1000u}) {
    int n = files_user_name(files, uid, out, sizeof out);
    if (n < -1 || n >= static_cast<int>(sizeof out)) std::abort();
    if (n >= 0 && static_cast<int>(std::strlen(out)) != n) std::abort();
    if (n > 0) {
      // The name is the start of a line of the password file.
      std::string text(reinterpret_cast<const char*>(pw), pw_n);
      if (text.compare(0, static_cast<size_t>(n), out) != 0 &&
          text.find(std::string("\n") + out) == std::string::npos)
        std::abort();
    }
  }
  return 0;
}
