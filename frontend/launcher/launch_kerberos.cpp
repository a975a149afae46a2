// launch_kerberos.cpp - the Kerberos security mode (not built yet): the
// client is refused with "security mode unavailable".
#include <cstdlib>

#include "core/connect/connect.h"
#include "core/mem/error.h"
#include "frontend/launcher/launcher.h"

namespace tmr {

int krbauth(char** args, int n, int kind, int smd) {
  (void)n;
  (void)kind;
  (void)smd;
  int c_in = std::atoi(args[2]);
  (void)c_in;
  return seterr(E_NOTAVAIL, "krbauth");
}

}  // namespace tmr
