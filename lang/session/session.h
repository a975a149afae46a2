// session.h - statements that act on the session as a whole (Run, Pmt,
// Edi, Additm, Addmen, Men, Nap, Reb), the end of a session and the
// built-in tmrpam.
//
// A session ends exactly once (ses_end): after "MENU" returns, on Reb, on
// a signal or hang-up; the start-up failure has its own end message
// (startup.h start_err). Ending releases, in this order: the debugger, a
// client call on a separate channel, every open table, every table-server
// connection, the session's sessions-file records; then the client session
// is closed, with a final text or without.
//
//   running --ses_end--> ended --exit--> (process gone)
//      |                   ^
//      +--Reb: ses_end ----+--> exec of a new runtime (pipe mode only);
//                               a failed exec is reported on standard
//                               error and the process exits with code 1
//
// Services of other rooms (client messages, boxes, screen pages, tables,
// debugger) are members of SessionServices; a statement that needs a
// missing one fails with error 4 named by the service, and ses_end passes
// over the releases whose layer is not there (nothing of it is open).
#pragma once

#include <cstdint>

#include "core/units/units.h"
#include "core/values/values.h"

namespace tmr {

// Services of the user-interface, table and debugger layers.
struct SessionServices {
  // Ends the client session: without a text (14/21 with the end byte), or
  // with a final text (14/25); both flush and close the client channel.
  int (*cli_close)(int end);
  int (*cli_bye)(const char* text);
  // Shows a display text (14/26).
  int (*cli_nap)(const char* text);
  // Lets the client edit `text` (254 characters); flag 1 for Pmt.
  int (*cli_edit)(int flag, char* text);
  // Sends the message (when len > 0) and waits for the client's answer;
  // the answer's body after its code goes to `answer` with a 2-byte length
  // in front. Returns the answer code or a negative error.
  int (*cli_dlg)(const uint8_t* msg, int len, TypedValue* value, uint8_t* desig,
                 uint8_t* answer, int size);
  // The field-designation message 14/30 into buf; its length.
  int (*zon_msg)(uint8_t* buf, int size, const uint8_t* desig);
  // Ends a client call made on a separate channel.
  int (*cli_endcall)(int status);
  // The menu hook after an Additm/Addmen item was sent.
  int (*menu_hook)(int32_t position, int32_t key, int32_t menu);
  // Boxes: list (slot, code) pairs; restore after a nested run.
  int (*box_list)(uint8_t* out);
  int (*box_restore)(const uint8_t* list);
  // Screen pages: release (page or 0, free flag, key or 0).
  int (*pg_rel)(int page, int free, int key);
  // Web-service requests from the menu wait.
  int (*exe_wsreq)(int code, const uint8_t* body, int len);
  // Tables: release every open table; disconnect every table server;
  // clear the data servers' formula caches.
  int (*lib_fils)();
  int (*fsrfin)();
  int (*fsrclr)();
  // Debugger off.
  int (*dbg_sw)(int on);
};

// Installs the services (copied; null: none).
void ses_set_services(const SessionServices* s);
const SessionServices& ses_services();

// Remembers Reb's start options (the program path, cut to 254 characters,
// and the flags -b, -m, -u). Returns 0.
int ini_reb(const char* program, int test, int mono, int mono_app);

// The session mode word (startup.h kModePipe...) as ini_cli left it.
void ses_set_mode(int32_t mode);
int32_t ses_mode();

// Ends the session (see above) with the final text `text` (null: none) and
// the end byte. Without a text, or in pipe mode, the client session ends
// without text. A second call does nothing and returns 0. Returns the
// client layer's result (0 when it is not there).
int ses_end(const char* text, int end);

// 1 once the session has ended.
int ses_ended();

// ses_end(null, 0), then exit code 0.
[[noreturn]] void ses_exit();

// Executors (the executor contract of lang/exec/exec_table.h).
int run_i(CodeUnit* u, int i);     // Run (22)
int edt_i(CodeUnit* u, int i);     // Pmt (44) and Edi (46)
int checkin_i(CodeUnit* u, int i);  // Checkin (214)

// Claims this session's record of the installation's sessions file (the
// whole range with -m) and fills it: this process in its process list, the
// folder's session number, host, address, connection, start time, folder
// and user; the servers started before are written with it. Does nothing
// when the session holds its record already. Returns 0; error 67 named by
// the kind's message when no record is free; the claim's errors. A field
// that cannot be written only clears the error state.
int checkin();
int reb_i(CodeUnit* u, int i);     // Reb (45)
int additm_i(CodeUnit* u, int i);  // Additm (53) and Addmen (156)
int men_i(CodeUnit* u, int i);     // Men (33)
int nap_i(CodeUnit* u, int i);     // Nap (170)

// Stores the session statements' executors in the executor table (after
// ini_exec). Returns 0 or the first error.
int ses_reg();

// Builds Reb's argument list for restarting on `app`: the program path,
// "-l", the language, "-p", each remembered flag ("-b", "-m", "-u"), "-s"
// "tamrol" when `on_server` is not 0, and `app`; pointers into `store`
// (room bytes), ended by a null in argv (at most max entries). Returns the
// argument count, or error 50 "Reb" when they do not fit.
int reb_args(const char* lang, const char* app, int on_server, char* store, int room,
             char** argv, int max);

// The menu item message of Additm/Addmen into buf (room bytes) for a
// client of protocol level `level`. Returns its length, or error 50 when
// it does not fit.
int men_item(uint8_t* buf, int room, int level, int addmen, int32_t n, int32_t x,
             int32_t p, int32_t m, const char* text);

// tmrpam (128): a copy of the last menu answer value.
int tmrpam_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

}  // namespace tmr

// The rest of the room's public interface.
#include "lang/session/startup.h"
#include "lang/session/startup_launcher.h"
