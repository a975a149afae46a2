// session_reb.cpp - Reb: restarting the runtime on another application.
//
//   Reb [app]
//     ses_end(app, 0); sequential files closed
//     not in pipe mode -> exit 0 (the client starts the new session itself
//                         from the final text)
//     pipe mode        -> exec of a new runtime:
//                         program -l LANG -p [-b] [-m] [-u] [-s tamrol] app
//                         a failed exec is written on standard error and
//                         the process exits with code 1
//
// NOTES
// - After ses_end nothing of the session is left open and the client
//   channel is closed: a failed exec can neither be shown to the client
//   nor let the session go on (the end of "MENU" would end the session a
//   second time). The failure is therefore reported as a line on standard
//   error, named like the client would have shown it, and the process ends
//   with code 1.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/mem/mem.h"
#include "core/files/files.h"
#include "core/sys/sys.h"
#include "lang/parse/parse.h"
#include "lang/session/session.h"
#include "lang/session/session_internal.h"
#include "lang/session/startup.h"

namespace tmr {

namespace {

// The text of a failed exec, the way the session shows it.
void exec_failure(int code, char* out, int size) {
  const char* program = reb_options().program;
  if (code == ENOENT || code == ENOTDIR) {
    seterr(E_INVALID, program);
  } else if (code == E2BIG || code == EAGAIN || code == ENOMEM) {
    seterr(E_NOMEM, program);
  } else if (code == EACCES) {
    std::snprintf(out, static_cast<size_t>(size), "%s", get_mess(0, 3, 12));
    return;
  }
  char line[256];
  errtxt(line);
  std::snprintf(out, static_cast<size_t>(size), "%s", line);
}

}  // namespace

int reb_args(const char* lang, const char* app, int on_server, char* store, int room,
             char** argv, int max) {
  const RebOptions& o = reb_options();
  const char* words[12];
  int n = 0;
  words[n++] = o.program;
  words[n++] = "-l";
  words[n++] = lang != nullptr && lang[0] != 0 ? lang : "FRA";
  words[n++] = "-p";
  if (o.test) words[n++] = "-b";
  if (o.mono) words[n++] = "-m";
  if (o.mono_app) words[n++] = "-u";
  if (on_server != 0) {
    words[n++] = "-s";
    words[n++] = "tamrol";
  }
  words[n++] = app != nullptr ? app : "";
  if (n + 1 > max) return seterr(E_BOUNDS, "Reb");
  int used = 0;
  for (int i = 0; i < n; ++i) {
    int len = static_cast<int>(std::strlen(words[i])) + 1;
    if (used + len > room) return seterr(E_BOUNDS, "Reb");
    std::memcpy(store + used, words[i], static_cast<size_t>(len));
    argv[i] = store + used;
    used += len;
  }
  argv[n] = nullptr;
  return n;
}

int reb_i(CodeUnit* u, int i) {
  const InstrRec* ins = gtins(u, i);
  char app[256];
  int r = ses_text(u, ins->op1, app, sizeof app, kw_name(KW_STATEMENT, ST_REB));
  if (r < 0) return r;
  char lang[kMessLangMax + 1];
  std::snprintf(lang, sizeof lang, "%s", mess_lang());
  int on_server = fld_server(0)[0] != 0;
  ses_end(app, 0);  // closes the channels, writing what they hold
  if ((ses_mode() & kModePipe) == 0) sys_exit(0);

  char store[1024];
  char* argv[16];
  r = reb_args(lang, app, on_server, store, sizeof store, argv, 16);
  if (r >= 0) {
    raz_err();
    sys_exec(argv[0], argv);
  }
  char text[300];
  if (r >= 0) {
    exec_failure(err_syscode(), text, sizeof text);
  } else {
    errtxt(text);
  }
  msgbox(text);
  sys_exit(1);
}

}  // namespace tmr
