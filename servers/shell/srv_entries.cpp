// srv_entries.cpp - the entries of the table servers that are nothing but
// the shell around a dispatcher: stmsys and stmldap.
#include <cstdio>
#include <cstdlib>

#include "core/auth/auth.h"
#include "core/connect/connect.h"
#include "core/err/err.h"
#include "core/sys/sys.h"
#include "core/tables/tables.h"
#include "data/command_tables/command_tables.h"
#include "data/server_formula/server_formula.h"
#include "servers/shell/shell.h"

namespace tmr {

namespace {

int g_sys_reply = 0;

// A command runs with the rights of the account the server runs as: only
// for a client that logged on as that account.
int sys_gate() {
  if (srv_secmode() == kAuthNone) return seterr(E_ACCESS, "stmsys: no logon");
  return 0;
}

int sys_entry_reg() {
  tab_setchn(g_sys_reply);
  return sys_reg_server(sys_gate);
}

}  // namespace

void sys_main(int argc, char** argv) {
  if (sys_euid() == 0) {
    std::fprintf(stderr, "stmsys: refused to start: it runs the commands of its client and never as root\n");
    std::exit(E_ACCESS);
  }
  SrvEntry e{};
  e.mem_kb = 256;
  e.reg = sys_entry_reg;
  e.dispatch = tab_dsp;
  e.reply_channel = &g_sys_reply;
  e.node_init = ini_fsr;
  srvmain(argc, argv, e);
}

void ldap_main(int argc, char** argv, SrvDispatch dispatch, int* reply_channel) {
  SrvEntry e{};
  e.mem_kb = 1024;
  e.dispatch = dispatch;
  e.reply_channel = reply_channel;
  srvmain(argc, argv, e);
}

}  // namespace tmr
