// channel.h - the client channel of a session: the start-up
// handshake (UiHandshake), the session's mode word and protocol level, the
// window stack whose first entry is the code byte of the requests, the
// local file server of the client's machine (ini_locfs, concli), and
// closing the channel at the end of the session. The opening of the
// session on it (ini_cli) is ui/messages' (client_session.cpp).
//
// Mode word bits: 1 the runtime starts its client itself (pipe), 2 started
// by the session launcher, 4 background task or connect-back.
//
//   mode 4 alone   background task: no start-up line is read; session kind
//                  3 (batch task); the client is the in-process default
//                  client (ui/decode/decode.h) on a memory channel at level
//                  66, which answers every message inside the send.
//   otherwise      the client's 17 start-up lines are read from standard
//                  input; line 16 not 0 adds bit 4 (connect-back: the
//                  in-process client as above); else the client channel is
//                  a descriptor channel (answers on 0, messages on 1) at
//                  the level of line 2, buffered by SIZREQ (1408).
//
// Start of an interactive session (ini_cli, ui/messages):
//
//   17 lines --> level --> 14/1/1 (code byte 1) --> 14/60 window 1 mode '9'
//   (one-byte answer) --> box "_ad1" --> title of window 1 (14/51, 14/50
//   below level 2) --> level > 5 and not bit 4: version exchange (18/12,
//   four argument lines, answer lines to the end)
//
// Protocol line (line 2, "150" and three characters): the sixth character
// above "9" gives its code as level; else the number from the fourth
// character on; above 66 -> 66; below 7 -> one less; a line too short or
// not numeric gives 0. Below 2 the old designation encoder is used.
//
// NOTES
// - A start-up line longer than 256 bytes is read to its line feed and cut,
//   so later lines never shift.
// - Pipe mode (bit 1) starts the client program through the launcher on
//   pipes (server kind 1 on slot ""), moves that channel onto descriptors
//   0 and 1, writes the client eight lines (language, user, password,
//   server, service, application, server user, server password), then
//   reads its 17 lines; the channel takes the level of line 2.
// - Nothing of the start-up lines is traced (lines 5 and 10 carry
//   passwords).
#pragma once

#include <cstdint>

#include "core/wire/wire.h"
#include "core/units/units.h"
#include "core/values/values.h"

namespace tmr {

constexpr int kCliLevelMax = 66;  // highest client protocol level
constexpr int kCliLineMax = 256;  // bytes kept of a start-up line

// The start-up values the handshake fills (the caller's buffers).
struct CliStart {
  char* lang;
  uint8_t* date;       // 3 bytes, big-endian day number
  char* context;
  char* server;
  char* service;
  char* folder;
  char* user;
  char* password;
  char* srv_user;
  char* srv_password;
  char* local_host;    // locfshost (256)
  int32_t* local_port;
  int32_t* local_switch;
};

// The start-up handshake: reads the lines (unless the mode word is exactly
// 4), opens the client channel. Returns the final mode word, or a negative
// error.
int UiHandshake(int32_t mode, const CliStart* s);

// The level of a protocol line (see above).
int cli_proto_level(const char* line);

// Reads one start-up line from descriptor `fd` into line (kCliLineMax + 1
// bytes): up to its line feed (not kept), longer lines cut. Returns the
// bytes kept, or -1 at the end of the input before any byte.
int cli_read_line(int fd, char* line);

// The client channel's number, -1 before ini_cli and after the end.
int cli_chan();
// The session mode word kept by ini_cli (0 before).
int32_t cli_mode();
// The protocol level of the client channel (0 when none).
int cli_level();
// The session setting of start-up line 13 (0 when not given).
int32_t cli_setting();

// The session mode word kept by the opening (ini_cli, ui/messages).
void cli_set_mode(int32_t mode);
// The client channel's number (the handshake opens it; -1: none).
void cli_set_chan(int c);
// The session setting of start-up line 13.
void cli_set_setting(int32_t v);
// Keeps the local file server's start-up values (locfshost, locfsqport,
// locfsqon).
void cli_set_locfs(const char* host, int32_t port, int32_t on);
// True when the last handshake chose the old designation form (level
// below 2, not connect-back): ini_cli puts that encoder in force.
bool cli_old_desig();

// Sends the last message of the session (code byte `code`, n bytes of
// body), flushes and closes the channel. Returns 0 (nothing to do when no
// channel is open) or the first error; the channel is closed in every case.
int cli_end(int code, const uint8_t* body, int n);

// ---- window stack (window_stack.cpp) -------------------------------------

constexpr int kWinStack = 100;

// The current window (the first entry), 0 when none.
int win_cur();
// Sets the first entry (the start-up sets it to 1).
void win_setcur(int w);
// win_push: w to the front (moving it when present; the oldest falls off a
// full stack); win_pop: w removed when present.
void win_push(int w);
void win_pop(int w);
// Entry i of the stack (0 past the used ones).
int win_at(int i);
void win_reset();

// ini_locfs: registers locfshost (42), locfsqport (43), locfsqon (44).
// Returns 0 (a registration error is recorded and passed over).
int ini_locfs();
// The local connector of the server "#" (see local_server.cpp): 17/10 with
// the current window as code byte, a length byte n (0: error 50
// "concli"), n bytes starting with the port (BE16, unless locfsqport is
// set), a TCP connection to locfshost. Returns 0 with both handles set to
// the socket, or a negative error.
int concli(ChanHandle handles[2]);

// Ends the client session without a text: message 14/21 with the end byte
// (code byte: the current window), flush, close the channel. Returns 0
// (nothing to do when no channel is open) or the first error; the channel
// is closed in every case.
int cli_close(int end);

// ---- the event wait (event_wait.cpp): the client's answers, laid out in
// ui/decode/decode.h ----

constexpr int kCliAnswerMax = 4096;  // answer body bytes kept (the rest is dropped)

// Sends the request (when len > 0, with byte 0 of desig as code byte) and
// reads the client's answer (see above). desig (18 bytes) is cleared and
// filled from the answer; data (size bytes) receives the data length as
// BE16 and the data when it fits (size below 2: nothing). Returns the
// answer code (>= 0), or the error of a failed read or write (errsys with
// an empty name for a system failure). Codes 0 and 51 do not return.
int cli_wait(const uint8_t* req, int len, TypedValue* value, uint8_t* desig, uint8_t* data,
             int size);
// The dialog wait: through the dialog loop when one is set (cli_set_dlg),
// else cli_wait until an answer other than a served call.
int cli_dlg(const uint8_t* msg, int len, TypedValue* value, uint8_t* desig, uint8_t* data,
            int size);
// One signed byte of the reply stream, or the read error.
int cli_rdbyte();
// The web-service request server of codes 53 and 54 (null: the request is
// dropped).
using WsReqFn = int (*)(int code, const uint8_t* body, int len);
void cli_set_wsreq(WsReqFn fn);
// The dialog loop cli_dlg waits through (the screen layer sets it: the key
// dispatch with no input context; null: the plain wait, cli_wait).
using DlgFn = int (*)(const uint8_t* msg, int len, TypedValue* value, uint8_t* desig, uint8_t* data,
                      int size);
void cli_set_dlg(DlgFn fn);

// The answer reader of cli_wait: reads one answer from the reply stream of
// channel `chan` (at the channel's level) and fills value, desig and data
// as cli_wait does, the answer code (after the -1024 rule; 53 and 54 are
// served first) into *code. Returns 0 or the read error (an answer body
// above kCliAnswerMax bytes is read whole and cut).
int cli_rdans(int chan, TypedValue* value, uint8_t* desig, uint8_t* data, int size, int* code);

}  // namespace tmr
