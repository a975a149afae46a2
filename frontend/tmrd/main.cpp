// main.cpp - tmrd, the listener daemon's console build.
//
// "-?" or "-h" alone prints the usage text (exit code 0); a bad command
// line names the option on standard error and prints the usage text (exit
// code 1).
#include <cstdio>

#include "core/sys/sys.h"
#include "core/sys/base/usage.h"
#include "frontend/daemon/daemon.h"

int main(int argc, char** argv) {
  const char* program = argc > 0 ? argv[0] : "tmrd";
  if (tmr::opt_help(argc, argv)) {
    tmr::dmn_usage(program);
    return 0;
  }
  int r = tmr::dmn_main(argc, argv, "-", 0);
  if (r != 0) {
    if (r == 1) tmr::opt_refused(program, argc, argv, tmr::kDaemonOptions);
    tmr::dmn_usage(program);
  }
  return r;
}
