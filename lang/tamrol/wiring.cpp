// wiring.cpp - the services the program hands to the start-up.
//
// Each room that links above the language runtime adds its entry points
// here as it builds them; until then the member stays null and the
// start-up lists the step it passes over (start_skipped).
//
// NOTES
// - A background task's client answers every box itself: the errors it
//   would show go to the message box of the system layer (a line on
//   standard error) instead, so that whoever started the task sees them.
//   An interactive session shows them in error boxes on its client.
#include "lang/tamrol/wiring.h"

#include <cstdio>
#include <cstring>

#include "core/auth/auth.h"
#include "core/connect/connect.h"
#include "core/mem/error.h"
#include "core/files/message_file.h"
#include "core/sys/message_box.h"
#include "data/common_areas/common_areas.h"
#include "data/startup_file.h"
#include "data/table_builtins/table_builtins.h"
#include "data/table_client/table_client.h"
#include "data/table_open/table_open.h"
#include "data/transactions/transactions.h"
#include "lang/calls/subprog.h"
#include "lang/debug/debug.h"
#include "lang/eval/node_table.h"
#include "lang/exec/exec_loop.h"
#include "lang/exec/sys_stmt.h"
#include "lang/session/session.h"
#include "lang/session/startup.h"
#include "ui/channel/client_channel.h"
#include "ui/decode/decode.h"
#include "ui/messages/messages.h"
#include "ui/terminal/terminal.h"
#include "ui/text_builtins/text_builtins.h"

namespace tmr {

namespace {

// The pending error as one line on standard error, or the text of error n
// when nothing is pending any more; clears the state.
bool interactive() { return cli_chan() >= 0 && (cli_mode() & kModeBackground) == 0; }

int show_error(int n) {
  if (interactive()) return cli_err(n);
  char line[256];
  if (err_first() == 0 && err_last() == 0) {
    std::snprintf(line, sizeof line, "%s", get_mess(0, kMessChapterError, n));
  } else {
    errtxt(line);
  }
  msgbox(line);
  raz_err();
  return 0;
}

int show_text(const char* text) { return interactive() ? cli_errtxt(text) : msgbox(text); }

// The executors and built-ins of the rooms above the runtime, once the
// executor and node tables exist.
int rooms_exec() {
  int r = seq_rooms();
  if (r < 0) return r;
  return ui_nodes(node_active());
}

// Kerberos at start-up (-k): a background task logs its user on with the
// server password first (the realm is the domain part of a "DOMAIN\\user"
// server user, else the default one); then the package and the outbound
// credentials.
int krb_start(const char* user, const char* password) {
  int r = 0;
  if (user != nullptr) {
    char domain[256] = "";
    const char* bs = std::strchr(user, '\\');
    if (bs != nullptr) std::snprintf(domain, sizeof domain, "%.*s", static_cast<int>(bs - user), user);
    r = krbaut(domain[0] != '\0' ? domain : nullptr, password);
  }
  if (r >= 0) r = inicred();
  if (r >= 0) r = krbget(0, nullptr);
  return r;
}

void krb_free() { krbend(); }

}  // namespace

void tamrol_wire() {
  StartServices start{};
  start.srvusr = srvusr;
  start.set_svc = set_svc;
  start.setdusr = setdusr;
  start.setdpw = setdpw;
  start.setauth = setauth;
  start.krb_start = krb_start;
  start.krb_free = krb_free;
  start.ini_cli = ini_cli;
  start.concli = concli;
  start.ini_locfs = ini_locfs;
  start.ini_ter = ini_ter;
  start.apl_ini = apl_start;
  start.acc_mother = acc_mother;
  start.exec_rooms = rooms_exec;
  start.fsrtrs = fsrtrs;
  start.ini_filvar = ini_filvar;
  start.fsrint = tbl_start;
  start.tbl_resolver = fil_resolve;
  start.tbl_hook = fil_hook_f;  // kind G gets its own hook from tbl_start
  start.sax_get = sax_get;
  start.sax_set = sax_set;
  start.ini_diag = diag_start;
  start.lan_ini = lan_ini;
  start.ini_com = ini_com;
  start.acc_tmrtms = acc_tmrtms;
  start_set_services(&start);

  SessionServices session{};
  session.cli_close = cli_close;
  session.cli_bye = cli_bye;
  session.cli_nap = cli_nap;
  session.cli_edit = cli_edit;
  session.cli_dlg = cli_dlg;
  session.zon_msg = zon_msg;
  session.cli_endcall = cli_endcall;
  session.lib_fils = fil_endall;
  session.fsrfin = fsrfin;
  session.fsrclr = fsrclr;
  session.dbg_sw = dbg_sw;
  ses_set_services(&session);

  ExecClient client{};
  client.cli_err = show_error;
  client.cli_errtxt = show_text;
  client.cli_box = cli_box8;
  client.cli_inter = cli_inter;
  exec_set_client(&client);
  tables_wire();
  set_run_commit(trs_com);

  ExecCalls calls{};
  calls.cli_call = cli_call;
  calls.cli_argval = cli_argval;
  calls.cli_endarg = cli_endarg;
  calls.cli_rdlin = cli_rdlin;
  calls.cli_rdint = cli_rdint;
  calls.cli_rdval = cli_rdval;
  calls.cli_endcall = cli_endcall;
  calls.cli_blk = cli_blk;
  calls.cli_level = cli_level;
  exec_set_calls(&calls);
  apl_set_reporter(show_error);
}

}  // namespace tmr
