// startup_launcher.cpp - the runtime's start under the session launcher:
// its four arguments and the client description.
//
// NOTES
// - The handles and the socket are checked to be plain numbers before
//   anything is done with them, so a malformed command line changes
//   nothing. The standard descriptors are never closed as "the socket".
#include "lang/session/startup_launcher.h"

#include <cstdio>

#include "core/connect/connect.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"

namespace tmr {

namespace {

constexpr int kErrArgs = 69;  // too few arguments

// A descriptor number 0..65535, or -1.
int fd_arg(const char* text) {
  if (text == nullptr || text[0] == 0) return -1;
  long v = 0;
  for (const char* p = text; *p != 0; ++p) {
    if (*p < '0' || *p > '9') return -1;
    v = v * 10 + (*p - '0');
    if (v > 65535) return -1;
  }
  return static_cast<int>(v);
}

}  // namespace

int inicli(char* const* args, int n, char* host, char* service) {
  if (n < 4) return seterr(kErrArgs, "tamrol");
  int rh = fd_arg(args[0]), wh = fd_arg(args[1]), sock = fd_arg(args[2]);
  if (rh < 0 || wh < 0 || sock < 0) return seterr(E_BOUNDS, "inicli");
  if (sock > 2 && sock != rh && sock != wh) sys_sock_close(sock);
  char env[300];
  std::snprintf(env, sizeof env, "%s", args[3]);
  int r = sys_setenv("TMRCLIENT", env);
  if (r < 0) return r;
  anacli(args[3], host, service);
  r = sys_fd_move(rh, 0, wh, 1);
  if (r < 0) return r;
  return 4;
}

}  // namespace tmr
