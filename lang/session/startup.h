// startup.h - the runtime engine's start-up: the command line, the start
// settings, the fixed sequence of initialisation steps, the start-up error,
// the signal handling of a session and the small pieces of state that the
// start-up owns (search order reset, stack of running units, the system
// variables it declares).
//
// The program `tamrol` (lang/tamrol/main.cpp) installs the services of the
// rooms that link above this one (user interface, tables) with
// start_set_services and calls tamrol_main, which never returns:
//
//   options -> memory -> registry -> channels -> volumes -> client
//   -> sequential files -> loader -> sessions layout -> servers -> folder
//   -> messages -> keywords -> classes -> system variables -> evaluator
//   -> screens -> executors -> Reb -> signals -> sessions files
//   -> start-up files -> folder sessions file -> table servers
//   -> run "MENU" -> end of session
//
// Every step that fails before "MENU" runs ends the process with the
// start-up error (start_err): an end box sent on standard output, one
// acknowledgement byte read from standard input, exit code 1; a background
// task, with no client to read the frame, also writes its text as a line on
// standard error. A failure of "MENU" itself is shown in an error box and
// the session ends normally; a background task then exits with code 1, so
// that a batch caller tells the failure from a normal end.
//
// Services of other rooms are optional members of StartServices: a step
// whose service is not installed is passed over and noted (start_skipped),
// never reported as done; a step the command line asked for (-k, -v) fails
// instead with error 4 named by the missing service.
//
// Exit codes: 0 normal end, -v, Reb outside pipe mode; 1 usage text,
// start-up error, or a background task whose MENU failed; for a signal the flag of its row (3 end or hang-up, 1
// termination), 128 + the signal for an interrupt; a crash signal ends the
// process by that signal.
#pragma once

#include <cstdint>

#include "core/wire/wire.h"
#include "core/units/units.h"
#include "core/values/values.h"
#include "lang/builtins/builtins.h"
#include "lang/calls/calls.h"
#include "lang/vars/vars.h"

namespace tmr {

// ---- start settings ----------------------------------------------------

// Bits of the start mode word.
constexpr int32_t kModePipe = 1;        // -p: the runtime starts its client itself
constexpr int32_t kModeClient = 2;      // -c: started by the session launcher
constexpr int32_t kModeBackground = 4;  // -a (and -v): background task

constexpr int kStartOsUserMax = 256;

// What the command line gave (fixed buffers; longer values are cut to the
// size less one).
struct StartSettings {
  int32_t mode;            // start mode word; the session's after ini_cli
  uint8_t test;            // -b test mode
  uint8_t mono;            // -m single-user runtime
  uint8_t mono_app;        // -u single-user application
  uint8_t fixed_mem;       // -g the zones' own heap
  uint8_t kerberos;        // -k
  uint8_t version;         // -v
  char regpath[256];       // -e registry path below HKEY_LOCAL_MACHINE/Software/
  char lang[255];          // -l language ("" = "FRA")
  char user[255];          // -o application user (tmrusr)
  char password[255];      // -w application password (password)
  char server[255];        // -r server, or the part before "@" of the argument
  char service[256];       // -s service
  char srv_user[256];      // -x server user
  char srv_password[256];  // -y server password
  char folder[255];        // the application folder
  char client_host[256];   // from the -c arguments
  char program[255];       // argv[0], for Reb
  char os_user[kStartOsUserMax];  // the operating-system user
  char instdir[256];       // the installation directory (inivol)
};

// The settings of this process. Checkin reads from them what the start-up
// keeps for it: the background flag (mode & kModeBackground), the
// single-user flag (mono) and the client host (its first 31 characters).
extern StartSettings start_cfg;

// Option letters of the command line.
extern const char kStartOptions[];  // "abce:gkl:mo:pr:s:uvw:#:x:y:z?"

// Environment variables that may hold the passwords instead of the command
// line (read when -w / -y is not given, then removed from the environment).
constexpr const char* kEnvPassword = "TMRPWD";
constexpr const char* kEnvSrvPassword = "TMRSRVPWD";

// Reads the options and the positional argument of argv into *s (which it
// clears first), the way the command line is described in the usage text:
// -# n sleeps n seconds at once; -z is ignored; -w / -y "-" read the
// password as one line from standard input; without -w / -y the
// environment variables above are read. Password arguments are wiped from
// argv once copied (so /proc/<pid>/cmdline no longer shows them), and the
// password variables are removed from the environment.
// With -c the words after the options are the launcher's arguments
// (startup_launcher.h inicli): the client host and the service come from
// them.
// Returns 0; 1 when the usage text is to be printed (an unknown option,
// more than one positional argument, -c arguments that fail).
int st_opts(int argc, char** argv, StartSettings* s);

// Prints the usage text on standard output (`program` in its first line)
// and flushes it.
void st_usage(const char* program);

// The start-up error: sends on standard output the end box with the text
// (the first error's name formatted "%s :" when one is recorded, " %s" with
// `text`, "(%d)" with the saved system code when not 0), reads one byte
// from standard input, sends the end of session (0, 0, 3, 14, 21, 0), shuts
// the socket behind standard output down, frees the Kerberos credentials
// and exits with code 1.
[[noreturn]] void start_err(const char* text);

// Builds the start-up error frame for `text` (the whole text already
// formatted) into out (room bytes). Returns its length, or 0 when it does
// not fit.
int st_errframe(uint8_t* out, int room, const char* text);

// The whole program: settings, start-up sequence, "MENU", end of session.
// Never returns.
[[noreturn]] void tamrol_main(int argc, char** argv);

// ---- services of other rooms ----------------------------------------------

// The interrupt check of the execution loop, given to the client layer.
using IntCheck = int (*)(CodeUnit* u, int i, int next);

// The client session's opening (ini_cli of the user-interface room):
// folder, mode word (in/out), client host, interrupt check, language,
// user, password, datesyst storage (3 bytes), tmrctx storage (256), server,
// service, server user, server password (text buffers of 255/256 bytes,
// filled only when empty). Returns 1 or a negative error.
using IniCliFn = int (*)(char* folder, int32_t* mode, char* client_host, IntCheck job,
                         char* lang, char* user, char* password, uint8_t* datesyst,
                         char* tmrctx, char* server, char* service, char* srv_user,
                         char* srv_password);

struct StartServices {
  // Server slots and connections: the user and password of a named server,
  // the connection service, the default server's user and password, the
  // authentication mode (2 after Kerberos).
  int (*srvusr)(const char* name, const char* user, const char* password);
  void (*set_svc)(const char* service);
  int (*setdusr)(const char* user);
  int (*setdpw)(const char* password);
  void (*setauth)(int mode);
  // Kerberos (-k): package information, logon of `user` with `password`
  // when user is not null (background tasks), outbound credentials.
  // 0 or a negative error. krb_free frees the credentials.
  int (*krb_start)(const char* user, const char* password);
  void (*krb_free)();
  // User interface.
  LocalConnector concli;   // reaches the server "#" on the client's machine
  IniCliFn ini_cli;
  int (*ini_locfs)();
  int (*ini_ter)();
  int (*ini_msk)();
  int (*ini_calc)();
  KindResolver scr_resolver;  // kind 5 (screens)
  KindHook scr_hook;
  // Tables and their servers.
  int (*fsrtrs)(const char* setting);  // TMRTRS, null when unset
  int (*ini_filvar)();
  int (*fsrint)();
  KindResolver tbl_resolver;  // kinds 6 and 7 (tables)
  KindHook tbl_hook;
  // Common areas, symbol locks and language messages.
  int (*lan_ini)(int entries);
  int (*ini_com)();
  // The accessor of tmrtms (the message table's name); null: plain storage.
  VarAccessor acc_tmrtms;
  // Start-up files: runs the "APL" files (environment variable named).
  int (*apl_ini)(const char* env_name);
  // The accessor of tmrmother (the parent folders, start-up files' layer);
  // null: tmrmother is plain storage.
  VarAccessor acc_mother;
  // Registers the executors and the session state of the rooms above this
  // one (sequential channels...), once the executor table exists.
  int (*exec_rooms)();
  // Diagnostic system variables.
  int (*ini_diag)();
  // XML handler labels (tmrsax): element i's label into out (256 bytes);
  // set it from text. 0 or a negative error.
  int (*sax_get)(int i, char* out);
  int (*sax_set)(int i, const char* text);
};

// Installs the services (copied; null puts every member back to null).
void start_set_services(const StartServices* s);
const StartServices& start_services();

// The steps passed over because their service is not there, in the order
// met, as a text of step numbers and names ("1 srvusr, 12 fsrtrs, ...").
const char* start_skipped();

// ---- search order and running units ------------------------------------------

// The class numbers of V and S made at start-up (0 before).
int st_cls_v();
int st_cls_s();

// Resets the search order of unqualified names (list 0) to [current S
// instance, 1015, current V instance, 1018, 1017], makes the current V
// instance the declaration class and bumps the symbol generation. Returns
// 0 or the error of an empty kind list.
int rst_dft();


// ---- the start-up's system variables ---------------------------------------

// Storage of the plain ones.
extern uint8_t sv_datesyst[3];      // datesyst: 3-byte big-endian day number
extern char sv_tmrctx[256];         // tmrctx
extern char sv_tmrusr[256];         // tmrusr
extern char sv_password[256];       // password
extern int32_t sv_tmrses;           // tmrses

// io_tmr: the accessor of tmrmbm (69), tmrmpr (70), tmrmda (19), maxmem
// (48), tmrmso (27) and the client output buffer (14), chosen by the
// variable's keyword number; write: an index other than 0 is error 8, a
// value that is not an integer error 10, else the variable's setter.
int io_tmr(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work);

// actihgup (90): two processes run on the end signal (0) and the hang-up
// (1). Index 0 or 1 (else error 8); write takes text (else error 10).
int acc_hgup(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work);
// The process named for signal 0 or 1 ("" when none).
const char* st_hgup(int signo);

// tmrrob (68, directory aliases "ECR" and "MEN") and tmrsax (119, XML
// handler labels, served by the XML layer's getter and setter when
// installed).
int acc_rob(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work);

// ---- signals -------------------------------------------------------------------

// Installs the session's signal handling (0 and 15 caught, 1 and 2 caught
// unless ignored, crash signals caught) and empties actihgup.
void st_signals();

// The session's signal callback (run at the signal safe point): rolls an
// open transaction back, runs the actihgup process for the end and hang-up
// signals when the flag asks for it, shows the signal's text unless the
// flag says not to, ends the session and exits (see the exit codes above).
[[noreturn]] void sig_hnd_rt(int flag, int signo);

}  // namespace tmr
