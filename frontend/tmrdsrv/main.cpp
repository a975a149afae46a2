// main.cpp - tmrdsrv, the listener daemon's service build: run in the
// foreground by systemd (Type=simple). Its service name is TMRSERVICE (set
// by the unit svcman writes), "tmrdsrv" when unset; SIGTERM is the stop
// control: the stop event, the performance memory given up, exit code 0.
// A start-up failure ends with dmn_main's result as the exit code (1 for
// the command line, 255 for a negative error). "-?" or "-h" alone prints
// the usage text (exit code 0); a bad option is named on standard error.
#include "core/sys/sys.h"
#include "core/sys/base/usage.h"
#include "frontend/daemon/daemon.h"

int main(int argc, char** argv) {
  if (tmr::opt_help(argc, argv)) {
    tmr::dmn_usage(argc > 0 ? argv[0] : "tmrdsrv");
    return 0;
  }
  const char* name = tmr::sys_getenv("TMRSERVICE");
  char service[32];
  int n = 0;
  const char* src = name != nullptr && name[0] != 0 ? name : "tmrdsrv";
  for (; src[n] != 0 && n < 31; ++n) service[n] = src[n];
  service[n] = 0;
  int r = tmr::dmn_main(argc, argv, service, 1);
  if (r == 1 && tmr::opt_refused(argc > 0 ? argv[0] : "tmrdsrv", argc, argv, tmr::kDaemonOptions) != 0)
    tmr::dmn_usage(argc > 0 ? argv[0] : "tmrdsrv");
  return r < 0 ? 255 : r;
}
