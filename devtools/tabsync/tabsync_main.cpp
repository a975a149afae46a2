// tabsync_main.cpp - the options and the main sequence of tabsync: options,
// word count, start-up, the operation, the error exit.
//
// NOTES
// - The option parser ends at an unknown option (its word is then left
//   first): such a word is a usage error, like "-?".
// - Windows Sockets needs no start-up here.
// - The variable classes made by the tools' start-up are kept: the second
//   class set-up of the main sequence finds them and does not make them
//   again (a second ini_class would drop the classes and the system
//   variables already set, such as tmrmother).
// - The table servers are disconnected whatever happened before.
// - A failure of the start-up steps after the tools' own start-up is
//   shown as the tools' start-up shows its failures (tool_stepfail).
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/files/files.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "core/sys/base/usage.h"
#include "core/wire/wire.h"
#include "data/startup/startup_file.h"
#include "data/table_builtins/table_builtins.h"
#include "data/table_client/table_client.h"
#include "data/table_open/table_open.h"
#include "devtools/tabsync/tabsync.h"
#include "devtools/compiler/tool_startup.h"
#include "lang/parse/parse.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

// Shows a failure of a start-up file; apl_ini resets the error state.
int apl_report(int /*err*/) {
  err_prt(nullptr, 0);
  return 0;
}

void choose(TabsyncRun* run, int op, int tables) {
  run->op = op;
  if (tables != 0) run->tables = tables;
}

int run_op(const TabsyncRun* run) {
  switch (run->op) {
    case 'n': return tab_fde(run);
    case 'd': return tab_delete(run);
    case 'z': return tab_trunc(run);
    case 'r': return tab_rights(run);
    case 'c': return tab_copy(run);
    case 'm': return tab_move(run);
    default: return tab_valid(run);
  }
}

// The variable classes: those of the start-up when it made them, else new
// ones.
int tabsync_classes() {
  if (tool_cls_v() > 0 && tool_cls_s() > 0) return 0;
  int v = 0, s = 0;
  return ini_class(&v, &s);
}

// The table variables: those of the table client, except stmmem, which
// the tools' start-up declares (and the start-up files may set).
int tabsync_filvar() {
  int r = dcl_varsys(16, &fsr_lockwait, VT_INT, 0, 1, acc_i32);
  if (r >= 0) r = dcl_varsys(30, &fsr_tmrlog, VT_INT, 0, 1, acc_ro32);
  if (r >= 0) r = ini_slotvars();
  if (r >= 0) set_hsd(sys_getenv("TMRHSD"));
  return r;
}

}  // namespace

int tabsync_opts(int argc, char** argv, TabsyncRun* run) {
  opt_reset();
  int c;
  while ((c = getopt(argc, argv, kTabsyncOptions)) != -1) {
    switch (c) {
      case 'a': run->tag = 1; break;
      case 'b': run->semi = 1; break;
      case 's': run->silent = 1; break;
      case 'k': run->key = std::atoi(opt_arg); break;
      case 'e': run->optval |= 2; break;
      case 'g': run->optval |= 1; break;
      case 'f': run->forced = 1; break;
      case 'x': run->quick = 1; break;
      case 'o': run->storage = opt_arg; break;
      case 't': run->kind = std::atoi(opt_arg) - 1; break;
      case 'v': case 'd': case 'z': case 'n': choose(run, c, 1); break;
      case 'c': case 'm': choose(run, c, 2); break;
      case 'r': choose(run, c, 0); break;
      default: return -1;  // "-?"
    }
  }
  if (opt_ind < argc && argv[opt_ind][0] == '-') return -1;
  if (argc - opt_ind < 1 + run->tables) return -1;
  run->folder = argv[opt_ind];
  run->table1 = argv[opt_ind + 1];
  run->table2 = run->tables == 2 ? argv[opt_ind + 2] : nullptr;
  return opt_ind;
}

int tabsync_main(int argc, char** argv) {
  static TabsyncRun run;
  const char* program = argc > 0 ? argv[0] : "tabsync";
  bool help = opt_help(argc, argv);
  int first = help ? -1 : tabsync_opts(argc, argv, &run);
  if (first < 0) {
    if (!help) opt_refused(program, argc, argv, kTabsyncOptions);
    std::printf("Usage :\r\n");
    std::printf(kTabsyncUsage, program);
    std::fflush(stdout);
    return help ? 0 : 1;
  }
  std::vector<char*> words = {argv[0]};
  for (int i = first; i < argc; ++i) words.push_back(argv[i]);
  int r = tool_init(static_cast<int>(words.size()), words.data(), run.tables + 2, kTabsyncUsage);
  if (r >= 0) {
    apl_ini("HOMEPATH", apl_report, SV_TMRMOTHER);
    apl_ini("HOMEPATH", apl_report, SV_STMMEM);
    r = inicom(nullptr, nullptr);
    if (r >= 0) r = tabsync_classes();
    if (r >= 0) r = tabsync_filvar();
    if (r >= 0) r = tbl_start();
    if (r < 0) tool_stepfail(r);
  }
  // The folder and the tables come from the command line: every file they
  // name must lie in the installation.
  for (const char* t : {run.table1, run.table2})
    for (const char* suffix : {"srf", "viw", "fde"})
      if (r >= 0 && t != nullptr) r = fn_guard("FIL", t, suffix, run.folder);
  if (r >= 0) r = run_op(&run);
  if (r < 0) {
    // The error is kept while the tables close and the servers go.
    int e = -r;
    char name[256];
    errnam(name);
    fil_endall();
    fsrfin();
    raz_err();
    seterr(e, name);
    err_exit(nullptr);
  }
  fil_endall();
  fsrfin();
  return 0;
}

}  // namespace tmr
