// main.cpp - stmsys: the system-command table server's program.
#include <cstdio>
#include <cstring>

#include "servers/shell/shell.h"

namespace {

// Printed to standard output for -? or -h.
const char* kUsage =
    "usage: stmsys [-k] [report-fd [x] | in-handle out-handle x [client-description]]\n"
    "  System-command tables (kind 3) served to one session: each table is the\n"
    "  output of a shell command run as the account the server runs under.\n"
    "  Started by the session launcher tmrsrv, never by hand and never as root.\n"
    "  -k  the connection authenticates by Kerberos\n";

}  // namespace

// Each argument is checked: -? or -h anywhere prints the usage and returns 0, and another option
// starting with '-' other than -k gives status 1. Otherwise sys_main gets every argument.
int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-?") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (argv[i][0] == '-' && std::strcmp(argv[i], "-k") != 0) {
      std::fprintf(stderr, "stmsys: unknown option %s\n", argv[i]);
      return 1;
    }
  }
  tmr::sys_main(argc, argv);
}
