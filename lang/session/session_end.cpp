// session_end.cpp - the end of a session, its services, the session mode
// word and Reb's remembered options.
//
// NOTES
// - A session ends once: a second ses_end (a signal arriving while the
//   session ends, Reb after the end) does nothing.
// - Every way out of a session (the end of MENU, a signal, Reb, an exit)
//   goes through ses_end, which closes every sequential-file slot: the
//   channels stay open to the end, and closing writes what their buffers
//   still hold, as the end of the process did for the files of the
//   original run-time library. The free slots' reserve descriptors are
//   left to the process's end (tmf_end), which closes them all at once.
#include <cstdio>
#include <cstring>

#include "core/mem/mem.h"
#include "core/files/files.h"
#include "core/sys/sys.h"
#include "lang/exec/exec.h"
#include "lang/parse/parse.h"
#include "lang/session/session.h"
#include "lang/session/session_internal.h"
#include "lang/session/startup.h"
#include "core/text/text.h"

namespace tmr {

namespace {

SessionServices g_services;
int32_t g_mode = 0;
int g_ended = 0;
RebOptions g_reb;

}  // namespace

void ses_set_services(const SessionServices* s) { g_services = s != nullptr ? *s : SessionServices{}; }
const SessionServices& ses_services() { return g_services; }

void ses_set_mode(int32_t mode) { g_mode = mode; }
int32_t ses_mode() { return g_mode; }

int ini_reb(const char* program, int test, int mono, int mono_app) {
  cpyn(g_reb.program, program != nullptr ? program : "", sizeof g_reb.program);
  g_reb.test = test != 0;
  g_reb.mono = mono != 0;
  g_reb.mono_app = mono_app != 0;
  return 0;
}

const RebOptions& reb_options() { return g_reb; }

int ses_end(const char* text, int end) {
  if (g_ended) return 0;
  g_ended = 1;
  const SessionServices& s = g_services;
  if (s.dbg_sw != nullptr) s.dbg_sw(0);
  if (s.cli_endcall != nullptr) s.cli_endcall(0);
  if (s.lib_fils != nullptr) s.lib_fils();
  if (s.fsrfin != nullptr) s.fsrfin();
  endusr();
  tmf_end();
  if (text == nullptr || (g_mode & kModePipe) != 0)
    return s.cli_close != nullptr ? s.cli_close(end) : 0;
  return s.cli_bye != nullptr ? s.cli_bye(text) : 0;
}

int ses_ended() { return g_ended; }

void ses_exit() {
  ses_end(nullptr, 0);
  sys_exit(0);
}

void ses_test_reset() {
  g_ended = 0;
  g_mode = 0;
  g_reb = RebOptions{};
}

int ses_reg() {
  struct {
    int opcode;
    ExecFn fn;
  } const kExec[] = {
      {ST_RUN, run_i}, {ST_PMT, edt_i},       {ST_EDI, edt_i},       {ST_REB, reb_i},
      {ST_MEN, men_i}, {ST_ADDITM, additm_i}, {ST_ADDMEN, additm_i}, {ST_NAP, nap_i},
      {ST_CHECKIN, checkin_i},
  };
  for (const auto& e : kExec) {
    int r = exec_reg(e.opcode, e.fn);
    if (r < 0) return r;
  }
  return 0;
}

}  // namespace tmr
