// keyed_server.cpp - tmrkeyed: the keyed test table server of
// tests/support/keyed_tables.h as a data-server process (the data-server
// shell around the table-request dispatcher), so that a real runtime
// reaches it as it reaches a data server: started by the launcher on pipes
// or through the listener daemon.
//
// A test installation puts it in its bin folder under the program name of
// the server kind of table kind 2 ("stmora"). The rows live in the folder
// named by TMRKEYED (one file per row); the file "journal" there receives
// a line "<pid> <what>" when the server starts ("start") and for each
// connection command it serves (begin, commit, rollback, disconnect).
// Built for tests only; never installed.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/sys/sys.h"
#include "core/tables/tables.h"
#include "data/server_formula/server_formula.h"
#include "servers/shell/shell.h"
#include "tests/support/keyed_tables.h"

namespace {

int g_reply = tmr::kSrvChannel;

int keyed_reg() {
  const char* root = tmr::sys_getenv("TMRKEYED");
  if (root != nullptr && root[0] != '\0') {
    tmr::keyed::root() = root;
    tmr::keyed::journal() = std::string(root) + "/journal";
  }
  tmr::keyed::reg_ops();
  tmr::tab_setchn(g_reply);
  tmr::keyed::note("start");
  return 0;
}

const char* kUsage =
    "usage: tmrkeyed [-k] [start words of a data server]\n"
    "The keyed test table server (table kind 2) as a data-server process;\n"
    "rows in the folder named by TMRKEYED. Built for tests, never installed.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "-?") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc > 1 && argv[1][0] == '-' && std::strcmp(argv[1], "-k") != 0) {
    std::fprintf(stderr, "tmrkeyed: unknown option %s\n", argv[1]);
    return 1;
  }
  tmr::SrvEntry entry{};
  entry.mem_kb = 16384;
  entry.node_init = tmr::ini_fsr;
  entry.reg = keyed_reg;
  entry.dispatch = tmr::tab_dsp;
  entry.reply_channel = &g_reply;
  tmr::srvmain(argc, argv, entry);
}
