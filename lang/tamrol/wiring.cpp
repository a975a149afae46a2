// wiring.cpp - the services the program hands to the start-up.
//
// This is the one place where the rooms above the language runtime (data,
// ui and the authentication and connection layers) hand their entry points
// to it: the start-up's services, the session statements' services, the
// execution loop's client and table services, the executors and built-ins
// of each room, and what the diagnostic variables read. A member left null
// makes the start-up pass over its step (start_skipped).
//
// NOTES
// - A background task's client answers every box itself: the errors it
//   would show go to the message box of the system layer (a line on
//   standard error) instead, so that whoever started the task sees them.
//   An interactive session shows them in error boxes on its client.
#include "lang/tamrol/wiring.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/auth/auth.h"
#include "core/connect/connect.h"
#include "core/files/files.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "core/tables/tables.h"
#include "core/wire/wire.h"
#include "data/common_areas/common_areas.h"
#include "data/ldap/ldap.h"
#include "data/seq/seq_channel.h"
#include "data/seq/seq_channel_builtins.h"
#include "data/seq/seq_channel_exec.h"
#include "data/startup/startup_file.h"
#include "data/table_builtins/table_builtins.h"
#include "data/table_client/table_client.h"
#include "data/table_links/table_links.h"
#include "data/table_loops/table_loops.h"
#include "data/table_open/table_open.h"
#include "data/table_slots/table_slots.h"
#include "data/table_stmts/table_stmts.h"
#include "data/transactions/transactions.h"
#include "data/where/where.h"
#include "data/xml_parse/xml_parse.h"
#include "lang/calls/calls.h"
#include "lang/debug/debug.h"
#include "lang/eval/eval.h"
#include "lang/exec/exec.h"
#include "lang/session/session.h"
#include "lang/vars/vars.h"
#include "ui/channel/channel.h"
#include "ui/decode/decode.h"
#include "ui/lists/lists.h"
#include "ui/messages/messages.h"
#include "ui/screen_stmts/screen_stmts.h"
#include "ui/remote/remote.h"
#include "ui/screens/screens.h"
#include "ui/terminal/terminal.h"
#include "ui/text_builtins/text_builtins.h"

namespace tmr {

// ---- the data room: executors, built-ins and table services ----

// The registrations in the order they run: the channels first, the table
// built-ins last. The first that fails stops the others.
int seq_rooms() {
  static constexpr int (*const kRegister[])() = {
      ini_chan,     seq_exec_reg, seq_builtins_reg, tbl_exec_reg, whr_nodes_reg,
      trs_exec_reg, xml_exec_reg, lnk_exec_reg,     com_rooms,    tbl_builtins_reg,
      ldap_exec_reg,
  };
  int r = 0;
  for (auto step : kRegister) {
    r = step();
    if (r < 0) break;
  }
  return r;
}

void tables_wire() {
  ExecTables t{};
  // For loops over tables.
  t.for3 = for3;
  t.next3 = next3;
  t.brk3 = brk3;
  t.unw_for3 = unw_for3;
  t.for3_depth = for3_depth();
  // Transactions: trs_open, trs_rol.
  trs_tables(&t);
  exec_set_tables(&t);
  // Where conditions, Order By keys and hint keys of the table statements.
  static const TabWhere where = {snd_wher, del_wher, fil_wher,  fnd_dkey,
                                 tr_upd,   snd_curr, del_grakey};
  tab_set_where(&where);
}

// ---- the diagnostic variables ----

namespace {

int set_int(TypedValue* v, int64_t n) {
  v->type = VT_INT;
  v->integer = n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
  return 0;
}

// 9: open tables (slots whose zone is live); 27: the bytes their zones hold.
int tab_cnt(TypedValue* v, int element) {
  int64_t count = 0, bytes = 0;
  for (int k = 1; k <= kSlots; ++k) {
    ZoneHandle z = fil_zon(k);
    if (z == 0 || tmg_index(z) == 0) continue;
    ++count;
    bytes += tmg_size(z);
  }
  return set_int(v, element == 9 ? count : bytes);
}

int max_file(TypedValue* v, int) { return set_int(v, gt_maxfile()); }

int opened_count(TypedValue* v, int) { return set_int(v, fsr_opencount()); }

// Screen pages: 12 the pages kept, 13 the pages loaded, 15 the bytes their
// zones hold.
int page_cnt(TypedValue* v, int element) {
  int64_t n = 0;
  for (int k = 1; k <= kPages; ++k) {
    const ScreenPage* p = pg_at(k);
    if (p->number == 0 || p->zone == 0 || tmg_index(p->zone) == 0) continue;
    if (element == 12) n += pg_get(k) != 0 ? 1 : 0;
    if (element == 13) ++n;
    if (element == 15) n += tmg_size(p->zone);
  }
  return set_int(v, static_cast<int32_t>(n > INT32_MAX ? INT32_MAX : n));
}

// What a debugger stop saves of the screen layer and puts back.
void scr_save(DbgScreenState* s) {
  const ScreenVars& sv = scr_sv();
  s->words[0] = sv.mkstat;
  s->words[1] = sv.indice;
  s->words[2] = sv.nolign;
  std::memcpy(s->field, sv.zoncou, sizeof s->field - 1);
  s->field[sizeof s->field - 1] = '\0';
}

void scr_restore(const DbgScreenState* s) {
  ScreenVars& sv = scr_sv();
  sv.mkstat = s->words[0];
  sv.indice = s->words[1];
  sv.nolign = s->words[2];
  std::memcpy(sv.zoncou, s->field, sizeof sv.zoncou);
}

int client_level(TypedValue* v, int) {
  int c = cli_chan();
  return set_int(v, c >= 0 ? chnver(c) : 0);
}

// dbgstr 129 and 130: the server of the current default table opens its
// trace or its log under `dir` (128: only the check that there is one).
int server_trace(int which, const char* dir) {
  int slot = cur_dft(kKindF);
  FilDesc* d = slot > 0 ? gt_fil(slot) : nullptr;
  if (d == nullptr) {
    raz_err();
    return seterr(E_NOCLASS, "dbgstr");
  }
  if (which == 129) return fsrtra(d->conn, d->kind, dir);
  return which == 130 ? fsrlog(d->conn, d->kind, dir) : 0;
}

}  // namespace

int diag_start() {
  int r = ini_diag();
  if (r < 0) return r;
  DiagServices s{};
  s.server_trace = server_trace;
  s.cli_tsu = cli_tsu;
  diag_set_services(&s);
  // The diagnostic elements read from the rooms above the language.
  static constexpr struct {
    int element;
    DbglFn read;
  } kReaders[] = {{3, client_level}, {9, tab_cnt},    {10, opened_count}, {11, max_file},
                  {12, page_cnt},     {13, page_cnt},   {15, page_cnt},     {27, tab_cnt}};
  for (const auto& d : kReaders) dbgl_set(d.element, d.read);
  dbg_set_screen(scr_save, scr_restore);
  return 0;
}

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
  r = ui_nodes(node_active());
  if (r >= 0) r = scr_stmts_reg();
  if (r >= 0) r = lst_stmts_reg();
  if (r >= 0) r = rrt_reg();
  return r < 0 ? r : mask_nodes(node_active());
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
  start.ini_msk = ini_msk;
  start.ini_calc = ini_calc;
  start.scr_resolver = scr_resolve;
  start.scr_hook = scr_hook;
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
  // The box of the session's first window ("_ad1"), opened with the client.
  static const CliOpenSteps open_steps = {nullptr, [](const char* name) {
                                            int r = box_open(name, 0, 0, 0, 0);
                                            return r < 0 ? r : 0;
                                          }};
  cli_set_open_steps(&open_steps);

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
  session.box_list = box_list;
  session.box_restore = box_restore;
  session.pg_rel = pg_rel;
  session.exe_wsreq = exe_wsreq;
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
