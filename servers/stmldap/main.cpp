// main.cpp - stmldap: the LDAP server's program.
#include <cstdio>
#include <cstring>

#include "servers/ldap/ldap_srv.h"
#include "servers/shell/shell.h"

namespace {

// Printed to standard output for -? or -h.
const char* kUsage =
    "usage: stmldap [-k] [report-fd [x] | in-handle out-handle x [client-description]]\n"
    "  The LDAP server of one session: up to 8 directory connections (plain or\n"
    "  TLS), binds, searches and their entries. Started by the session launcher\n"
    "  tmrsrv, never by hand.\n"
    "  -k  the connection authenticates by Kerberos\n";

}  // namespace

// Every argument is checked: -? or -h anywhere prints the usage and returns 0, and any other one
// starting with '-' except -k ends with status 1. All the arguments, -k included, then go to
// ldap_main.
int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-?") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (argv[i][0] == '-' && std::strcmp(argv[i], "-k") != 0) {
      std::fprintf(stderr, "stmldap: unknown option %s\n", argv[i]);
      return 1;
    }
  }
  tmr::ldap_main(argc, argv, tmr::ldap_dsp, &tmr::g_ldap_reply);
}
