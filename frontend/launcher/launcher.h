// launcher.h - the session launcher: reads what a connection asks for,
// authenticates its user and starts the program of the requested server
// kind, answering the process id before the program runs.
//
// Three start modes, by the number of command-line words N:
//
//   N = 1 or 5   direct: the first byte on standard input (pipes from a
//                session), the program shares the standard descriptors
//   N = 2        command: one command text, run as words, not waited for
//   N = 7 or 8   daemon: the listener daemon's words (trace, socket twice,
//                listening socket, client description, service, desktop)
//
// Daemon mode, as a state machine:
//
//   read first byte --kind 0, 12+--> close, exit 0
//        |
//        +-- mode 0 --> read (ignore) credentials --kind not in TMRMODE0--> refusal 27
//        +-- mode 1 --> clsauth: credentials, PAM --refused--> refusal 1, count, exit 1
//        +-- mode 2 --> krbauth: token exchange --refused--> error status
//        +-- other  --> trace, exit 0
//        v
//   srvlaunch: start held at the gate -> answer pid -> open the gate
//                                      \-> answer fails: kill the child
//
// NOTES
// - A logon takes place when the launcher runs as root ("LocalSystem"):
//   the program then runs as the authenticated user. Otherwise the program
//   runs as the launcher's own user (its "own account"), but a classic
//   connection's password is still checked.
// - Security mode 0 is refused for every kind unless the setting TMRMODE0
//   lists the kind (numbers separated by blanks or commas).
// - The password never reaches a command line: a runtime (kind 7) gets the
//   scrambled password in its environment (TMRSRVPWD, read and removed at
//   its start); the user name is one argument word.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/sys/sys.h"

namespace tmr {

struct CredTexts;

// What a launch carries from the authentication to the start.
struct LaunchState {
  int trace_fd = 0;          // > 0: trace lines go there
  char own_account[256] = "";  // empty when a logon takes place
  int logged_on = 0;          // 1: `user` is the account to run as
  SysUser user;
  char desktop[129] = "";
  std::vector<std::string> args;  // the program's options, then the connection words
  std::vector<std::string> env;   // additions to its environment
};

LaunchState& lnc_state();

// Default option of a kind ("-b" for 1, "-c" for 7), or null.
const char* lnc_default_option(int kind);

// 1 when TMRMODE0 lists `kind`, else 0.
int lnc_mode0_allowed(int kind);

// Writes a trace line (printf form) when tracing.
void lnc_trace(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Writes the refusal answer (FF FF FF FF, N, code, text, zero; the text
// cut to 250 bytes) on descriptor fd. Returns 0; the write error recorded
// under "sndError".
int sndError(int fd, int32_t code, const char* text);

// Writes the pid answer on fd. Returns 0 or the write error.
int lnc_answer_pid(int fd, int32_t pid);

// The fatal end: "\r\n", "<first error's name> :", " <label>",
// "(<system code>)" when not 0, "\r\n" on standard error; exit code 1.
[[noreturn]] void errexit(const char* label);

// The start modes; each ends the process.
[[noreturn]] void goDirect(int n, char** args);
[[noreturn]] void dmnmode(int n, char** args);
[[noreturn]] void gocmd(char** args);

// Starts the program of `kind` on the standard descriptors (direct mode),
// answering on descriptor 1. Returns 0 or the error (refusal sent).
int stdstart(int kind, int mode);

// Starts the program of `kind` with lnc_state()'s options, environment and
// account, answering on socket `sock`. Returns 0 with *pid set, or the
// error (a refusal was sent when the start failed; a child whose answer
// could not be written was killed).
int srvlaunch(int kind, int sock, int mode, int* pid);

// The channel of a daemon-mode connection: a socket channel whose request
// stream is read from sock_in and whose reply stream is written on
// sock_out. Returns the channel number; the memory or channel error.
int lnc_channel(int sock_in, int sock_out);

// Reads the first byte of a connection from channel c's request stream
// into kind and mode. Returns 0 for a kind the daemon serves (1..11), 1
// for any other (the connection is then closed without an answer); the
// read error.
int lnc_read_head(int c, int* kind, int* mode);

// Replaces a password "CRYPT:..." of *cred by its clear text (left as it
// is when it cannot be unscrambled).
void cred_unscramble(CredTexts* cred);

// Splits the T bytes of a credential block after its T byte into *out
// (cred_split) and unscrambles its password. Returns 0; error 30
// "credsplit" when a length runs past the block (out all empty).
int credsplit(const uint8_t* body, int t, CredTexts* out);

// Classic authentication of daemon mode on connection channel c (launcher
// words args[0..n)). Returns 0 with lnc_state() filled; a refused logon
// ends the launcher.
int clsauth(int c, char** args, int n, int kind, int smd);

// Kerberos authentication of daemon mode on connection channel c. Returns
// 0 or the error (the client was told).
int krbauth(int c, char** args, int n, int kind, int smd);

// The own account: empty when the launcher runs as root, else its user's
// name. Returns 0 or the error.
int svcacct(const char* service);

}  // namespace tmr
