// wiring.cpp - the services the program hands to the start-up.
//
// Each room that links above the language runtime adds its entry points
// here as it builds them; until then the member stays null and the
// start-up lists the step it passes over (start_skipped).
//
// NOTES
// - The client's error boxes are not built yet: until they are, errors the
//   execution loop and the start-up show go to the message box of the
//   system layer (a line on standard error), so that a background task's
//   failures are seen by whoever started it.
#include "lang/tamrol/wiring.h"

#include <cstdio>

#include "core/mem/error.h"
#include "core/files/message_file.h"
#include "core/sys/message_box.h"
#include "data/startup_file.h"
#include "lang/exec/exec_loop.h"
#include "lang/session/session.h"
#include "lang/session/startup.h"
#include "ui/client_channel.h"

namespace tmr {

namespace {

// The pending error as one line on standard error, or the text of error n
// when nothing is pending any more; clears the state.
int show_error(int n) {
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

int show_text(const char* text) { return msgbox(text); }

}  // namespace

void tamrol_wire() {
  StartServices start{};
  start.ini_cli = ini_cli;
  start.apl_ini = apl_start;
  start.acc_mother = acc_mother;
  start.exec_rooms = seq_rooms;
  start_set_services(&start);

  SessionServices session{};
  session.cli_close = cli_close;
  session.cli_bye = cli_bye;
  ses_set_services(&session);

  ExecClient client{};
  client.cli_err = show_error;
  client.cli_errtxt = show_text;
  exec_set_client(&client);
  apl_set_reporter(show_error);
}

}  // namespace tmr
