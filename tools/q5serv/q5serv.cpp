// q5serv.cpp - the entry points of Q5Serv.
//
// NOTES
// - The library keeps no state; the system layer's error state is cleared
//   after each call, so a caller sees only the results.
#include "tools/q5serv/q5serv.h"

#include <cstring>

#include "core/mem/mem.h"
#include "core/sys/sys.h"

#define Q5_EXPORT __attribute__((visibility("default")))

namespace {

int32_t copy_text(const char* in, char* out, int32_t size) {
  if (out == nullptr || size < 1) return -1;
  size_t n = in != nullptr ? std::strlen(in) : 0;
  if (n > static_cast<size_t>(size - 1)) n = static_cast<size_t>(size - 1);
  if (n > 0) std::memmove(out, in, n);
  out[n] = '\0';
  return 0;
}

}  // namespace

extern "C" {

Q5_EXPORT int32_t Q5DecryptN(const char* in, char* out, int32_t size) {
  return copy_text(in, out, size);
}

Q5_EXPORT int32_t Q5EncryptN(const char* in, char* out, int32_t size) {
  return copy_text(in, out, size);
}

Q5_EXPORT int32_t Q5ServiceN(char* name, int32_t size, int32_t* port) {
  if (name == nullptr || port == nullptr || size < 1) return -1;
  int r;
  if (*port != 0) {
    r = tmr::sys_service_name(*port, "tcp", name, size);
  } else {
    r = tmr::sys_service_port(name, "tcp");
    if (r > 0) *port = r;
  }
  tmr::raz_err();
  return r < 0 ? -1 : 0;
}

Q5_EXPORT int32_t Q5VersionN(const char* file, char* out, int32_t size) {
  if (out == nullptr || size < 1) return -1;
  out[0] = '\0';
  if (file == nullptr) return 0;
  int r = tmr::sys_file_version(file, out, size);
  tmr::raz_err();
  // A file that cannot be read has no version information.
  return r == -tmr::E_FORMAT ? -1 : 0;
}

Q5_EXPORT int32_t Q5Decrypt(const char* in, char* out) { return Q5DecryptN(in, out, Q5_TEXT_MAX); }
Q5_EXPORT int32_t Q5Encrypt(const char* in, char* out) { return Q5EncryptN(in, out, Q5_TEXT_MAX); }
Q5_EXPORT int32_t Q5Service(char* name, int32_t* port) {
  return Q5ServiceN(name, Q5_TEXT_MAX, port);
}
Q5_EXPORT int32_t Q5Version(const char* file, char* out) {
  return Q5VersionN(file, out, Q5_TEXT_MAX);
}

}  // extern "C"
