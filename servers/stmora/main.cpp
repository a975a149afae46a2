// main.cpp - stmora: the Oracle data server, run on PostgreSQL through the
// client interface of servers/oci.
#include <cstdio>
#include <cstring>

#include "servers/ora/ora.h"

namespace {

// A printf format: %s takes the program's name from argv[0].
const char kUsage[] =
    "usage: %s [-k] [report-port [host]] | [-k] read-fd write-fd x client\n"
    "  the Oracle data server: started by the session launcher or by tmrd\n"
    "  (server kind 2); without arguments it serves its standard input and\n"
    "  output after a password logon\n"
    "  -k   the client authenticates with Kerberos\n"
    "  environment: TMRTRA / TMRLOG trace and log folders, TMRORAOPT hints,\n"
    "  STUSIZE bytes a character, TMRNBD folders, TMRSDC no connection file,\n"
    "  PGHOST / PGPORT where the database is\n";

}  // namespace

// Only argv[1] is checked. -? or -h prints the usage, and a dash option other than -k fails with
// status 1. The later arguments reach ora_main unchecked, together with the driver.
int main(int argc, char** argv) {
  if (argc > 1 && (std::strcmp(argv[1], "-?") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf(kUsage, argv[0]);
    return 0;
  }
  if (argc > 1 && argv[1][0] == '-' && std::strcmp(argv[1], "-k") != 0) {
    std::fprintf(stderr, "%s: unknown option %s\n", argv[0], argv[1]);
    return 1;
  }
  tmr::ora_main(argc, argv, tmr::ora_driver());
}
