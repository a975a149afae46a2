// main.cpp - stmodbc: the SQL Server data server's program (the shared
// SQL layer with the ODBC driver of servers/odbc, in the data-server
// shell of servers/shell).
#include <cstdio>
#include <cstring>

#include "servers/odbc/odbc.h"

namespace {

void usage(FILE* f, const char* argv0) {
  std::fprintf(f,
               "usage: %s [-k] [report-fd [service] | in-fd out-fd pid client]\n"
               "  The SQL Server data server of a session, started by tmrsrv or tmrd.\n"
               "  Without arguments it serves its standard input and output.\n"
               "  -k  the client is checked by Kerberos\n"
               "  Settings: the folder's connection file \"tmrodbc\" (tmrodbc), the data\n"
               "  source in odbc.ini (ODBCINI, ODBCSYSINI), DATASOURCE, TMRTRA, TMRLOG.\n",
               argv0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "-?") == 0)) {
    usage(stdout, argv[0]);
    return 0;
  }
  if (argc > 1 && argv[1][0] == '-' && std::strcmp(argv[1], "-k") != 0) {
    std::fprintf(stderr, "%s: unknown option %s\n", argv[0], argv[1]);
    usage(stderr, argv[0]);
    return 1;
  }
  tmr::odbc_main(argc, argv, &tmr::kOdbcDriver);
}
