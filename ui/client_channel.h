// client_channel.h - the client channel of a session: opening it at
// start-up (ini_cli), the session's mode word and protocol level, and
// closing it at the end of the session.
//
// A session talks to its client over one channel, kept for the whole
// session. Three ways of opening it, by the start mode word:
//
//   mode 4 alone   background task: no start-up line is read; the
//                  session kind is 3 (batch task); the client is the
//                  in-process default client (default_client.h) on a
//                  memory channel at level 66, which answers every message
//                  inside the send.
//   bit 4 with others (connect-back), and the interactive modes (pipe,
//                  launcher): the start-up lines of the client
//                  (UiHandshake) are read from standard input first.
//
// NOTES
// - The interactive handshake is not built yet: a start other than the
//   background one fails with error 4 named "UiHandshake".
// - The steps of the opening that belong to the screen and message layers
//   (screen-driver table, window 1, box "_ad1", window title) are called
//   through CliOpenSteps; a step whose layer is not installed is passed
//   over.
#pragma once

#include <cstdint>

#include "core/units/code_unit.h"

namespace tmr {

constexpr int kCliLevelMax = 66;  // highest client protocol level

// Opens the client session (see above). The text arguments are the
// caller's buffers (255 or 256 bytes) already filled from the command line;
// a buffer that is not empty is never overwritten. `date` is the 3-byte
// storage of datesyst, `context` (256 bytes) that of tmrctx. `job` is
// stored and not called. Returns 1; error 4 "UiHandshake" for a start that
// needs the interactive handshake; the channel and zone errors.
int ini_cli(char* folder, int32_t* mode, char* client_host,
            int (*job)(CodeUnit* u, int i, int next), char* lang, char* user,
            char* password, uint8_t* date, char* context, char* server, char* service,
            char* srv_user, char* srv_password);

// The client channel's number, -1 before ini_cli and after the end.
int cli_chan();
// The session mode word kept by ini_cli (0 before).
int32_t cli_mode();
// The protocol level of the client channel (0 when none).
int cli_level();

// Steps of the opening owned by the screen and message layers.
struct CliOpenSteps {
  int (*scr_drv)(int level);           // builds the screen-driver table
  int (*win_open)(int window, int mode);  // opens a window (14/60)
  int (*box_open)(const char* name);   // opens a box ("_ad1")
  int (*win_title)(int window, const char* text);  // sends a window title
};
// Installs them (copied; null: none).
void cli_set_open_steps(const CliOpenSteps* s);

// Ends the client session without a text: message 14/21 with the end byte
// (code byte: the current window, 1), flush, close the channel. Returns 0
// (nothing to do when no channel is open) or the first error; the channel
// is closed in every case.
int cli_close(int end);

// Ends the client session with a final text (at most 254 bytes): message
// 14/25 with the text, 14 empty texts, "0" and an empty text; flush, close.
// Returns as cli_close.
int cli_bye(const char* text);

// Test support: forgets the channel and the mode without closing anything.
void cli_test_reset();

}  // namespace tmr
