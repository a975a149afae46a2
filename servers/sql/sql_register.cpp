// sql_register.cpp - the registration of the shared SQL layer and the
// entries of the two SQL servers.
//
// NOTES
// - Every hook a driver leaves null is given a function of its own type
//   that answers 0, so the layer never calls through a null pointer.
#include <cstring>

#include "core/sys/sys.h"
#include "data/server_formula/server_formula.h"
#include "lang/calls/calls.h"
#include "servers/shell/shell.h"
#include "servers/sql/sql_internal.h"

namespace tmr {

namespace {

// Hook and dialect tables shared by the whole layer through sql_hooks and sql_dialect; sqlreg
// resets and refills both.
CurHooks g_hooks;
SqlDialect g_dialect;
// g_driver is set by sql_main for entry_reg, which takes no arguments. g_reply's address goes to
// srvmain as the reply channel, and entry_reg passes its value to tab_setchn.
const SqlDriver* g_driver = nullptr;
int g_reply = 0;

// Fallback hook: for any arguments it answers a value-initialized R, which is 0 for integers and
// null for pointers.
template <class R, class... A>
R zero_fn(A...) {
  return R{};
}
// Deduces R and A from the slot's own pointer type, so one call fills a hook of any signature.
template <class R, class... A>
void fill(R (*&slot)(A...)) {
  if (slot == nullptr) slot = zero_fn<R, A...>;
}

void fill_hooks(CurHooks* h) {
  fill(h->end); fill(h->open); fill(h->close); fill(h->prepare);
  fill(h->execimm); fill(h->exec); fill(h->readfirst); fill(h->fetch);
  fill(h->rows); fill(h->sqlread); fill(h->unused10); fill(h->lobfree);
  fill(h->unused12); fill(h->opened); fill(h->described);
  fill(h->sqlprepare); fill(h->execuni); fill(h->afterread);
  fill(h->readint); fill(h->rollback);
}

void fill_dialect(SqlDialect* d) {
  fill(d->subcol); fill(d->marker); fill(d->bindval); fill(d->collist);
  fill(d->where); fill(d->forupdate); fill(d->rowid); fill(d->selhead);
  fill(d->delhead); fill(d->deltail); fill(d->posupdate); fill(d->rewrite);
  fill(d->colalias); fill(d->rowlimit); fill(d->subcol2); fill(d->samerow);
  fill(d->storage); fill(d->celinit); fill(d->syscels); fill(d->sysdesc);
  fill(d->cnxfile); fill(d->from); fill(d->keycmp); fill(d->celconv);
  fill(d->colnames); fill(d->typeword); fill(d->rowhint);
  // savepoint stays null: null means the engine needs none.
}

int entry_reg() {
  tab_setchn(g_reply);
  return sqlreg(g_driver);
}

[[noreturn]] void sql_main(int argc, char** argv, const SqlDriver* d) {
  g_driver = d;
  SrvEntry e{};
  e.mem_kb = 16384;
  e.reg = entry_reg;
  e.exit_hook = sql_exit;
  e.dispatch = tab_dsp;
  e.reply_channel = &g_reply;
  e.node_init = ini_fsr;
  srvmain(argc, argv, e);
}

}  // namespace

CurHooks* sql_hooks() { return &g_hooks; }
SqlDialect* sql_dialect() { return &g_dialect; }

// Only Oracle and ODBC driver kinds are accepted. The op table gets the shared entries first, and
// then the driver's ops, hooks and dialect callbacks may add to or replace them. Null slots are
// filled only after that, so a driver's own functions are never overwritten.
int sqlreg(const SqlDriver* d) {
  if (d == nullptr || (d->kind != TK_ORACLE && d->kind != TK_ODBC))
    return seterr(E_INVALID, "sqlreg");
  DrvFn ops[kSqlOps] = {};
  // Resetting first drops every hook and dialect entry left by an earlier registration.
  g_hooks = CurHooks{};
  g_dialect = SqlDialect{};
  drv_put<DRV_OPEN>(ops, sqlOpenTabCm);
  drv_put<DRV_DISCONNECT>(ops, sql_disconnect);
  drv_put<DRV_ERRTEXT>(ops, sql_errtext);
  drv_put<DRV_FRMCLEAN>(ops, sql_fsrclp);
  drv_put<DRV_READ>(ops, sql_read);
  drv_put<DRV_INSERT>(ops, sql_insert);
  drv_put<DRV_DELETE>(ops, sql_delete);
  drv_put<DRV_CLOSE>(ops, sql_close);
  drv_put<22>(ops, sql_zero);
  drv_put<DRV_KEYDCL>(ops, sql_keydcl);
  drv_put<DRV_FRMATT>(ops, sql_frmatt);
  drv_put<DRV_LINK>(ops, sql_link);
  drv_put<DRV_KEYREL>(ops, sql_keyrel);
  drv_put<DRV_FRMDET>(ops, sql_frmdet);
  drv_put<DRV_WRITEF>(ops, sql_writef);
  drv_put<DRV_SELECT>(ops, sql_select);
  drv_put<DRV_EXECSQL>(ops, sql_execsql);
  drv_put<DRV_CRESEL>(ops, sql_cresel);
  drv_put<DRV_DELSEL>(ops, sql_delsel);
  drv_put<DRV_UNLINK>(ops, sql_unlink);
  drv_put<DRV_COPY>(ops, sql_copy);
  drv_put<DRV_DUPCHK>(ops, sql_dupchk);
  drv_put<DRV_COUNTIF>(ops, sql_countif);
  if (d->ops != nullptr) d->ops(ops);
  if (d->hooks != nullptr) d->hooks(&g_hooks);
  if (d->dialect != nullptr) d->dialect(&g_dialect);
  fill_hooks(&g_hooks);
  fill_dialect(&g_dialect);
  if (sys_getenv("TMRNOAR") != nullptr) set_prg_loader(kLoaderFiles);
  fsr_set_runner(sql_proc_run);
  return fsrreg(d->kind, ops);
}

// Rolls back before ending the session. The null checks cover an exit before sqlreg has filled the
// hooks, while the globals still hold nulls.
void sql_exit(int) {
  g_hooks.rollback != nullptr ? g_hooks.rollback() : 0;
  g_hooks.end != nullptr ? g_hooks.end() : 0;
}

// Both servers run the same main; only the driver passed in differs.
void ora_main(int argc, char** argv, const SqlDriver* d) { sql_main(argc, argv, d); }
void odbc_main(int argc, char** argv, const SqlDriver* d) { sql_main(argc, argv, d); }

}  // namespace tmr
