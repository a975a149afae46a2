// messages.h - the messages a session sends to its client: the body
// builder, the field designation and its two wire forms, the window stack,
// the display, box, editing and system encoders, and the client calls of
// class 18.
//
// Framing: each message is a WireMessage (code byte, 2-byte big-endian
// length, body) on the request stream of the client channel. A body starts
// with a class byte and a subtype byte: 14 display, 17 system, 18 call to
// the client; 14/1 carries a third byte (the operation). Field encodings
// inside a body:
//
//   byte, BE16, BE32        big-endian numbers
//   text                    WireString: BE16 UTF-8 bytes + 2, BE16 chars,
//                           the UTF-8 bytes (cut to the room left)
//   designation, level >= 2 the first four bytes of the FieldDesig text
//                           (zero-padded) and its field number as BE16
//   designation, level < 2  the designation text as a text, then the two
//                           numbers as BE16 when either is not 0
//
// Every encoder reads the protocol level of the client channel: below 2
// the old-client forms, from 2 the current ones.
//
// Client calls (one at a time):
//
//   cli_call --> body 18/n on the call channel (line mode for every call
//   but Report and Send) --> cli_arg* --> cli_endarg --> cli_rdlin* /
//   cli_rdint / cli_rdval --> cli_endcall
//
//   Line mode: argument lines collect in a 1024-byte block, each ended by
//   a newline; a full block leaves as a status block (0, BE32 length,
//   data); cli_endarg sends what is left, then an empty status block
//   (0, 0 0 0 0). Answer lines come back the same way.
//   Report and Send: each argument is a Text1 (a length byte and the
//   bytes). An empty argument travels as the Text1 of length 1 holding a
//   zero byte, so that a length byte 0 always starts the end block.
//
// NOTES
// - A host other than "#" (and not empty) gets a connection of its own to
//   server kind 5 on that host: 18/12 and the version lines first (their
//   answer lines read and dropped), then the call; cli_endcall sends 18/2
//   and the status byte there and closes it.
// - One thread: the window stack and the call state are process-wide.
#pragma once

#include <cstdint>

#include "core/values/values.h"

namespace tmr {

// ---- the field designation (designation.cpp) ---------------------------

// The runtime's field designation (18 bytes): a zero-ended text of 14
// bytes (from level 2 only its first four bytes travel: a window's number
// in byte 0; for a screen field the bytes the screen side puts there), the
// field number, a second number (old clients only).
struct FieldDesig {
  char text[14];
  int16_t number;
  int16_t second;
};
static_assert(sizeof(FieldDesig) == 18, "the designation record is 18 bytes");

constexpr int kDesigWire = 6;  // designation bytes from level 2 on

// The designation of window w (its number in byte 0, zeros elsewhere).
FieldDesig win_desig(int w);

// cli_desig: the current form (level 2 and above, and background): the
// first 4 text bytes as they are (builders zero-fill the designation, and
// a screen field's bytes carry 16-bit codes that may hold zero bytes) and
// the number as BE16 into out. Returns 6, or 0 when
// fewer than 6 bytes of room are left (nothing written).
int cli_desig(uint8_t* out, int room, const FieldDesig* d);
// cli_desig0: the old form: the text as a WireString, then the two numbers
// as BE16 when either is not 0. Returns the bytes written (0 when the text
// does not fit).
int cli_desig0(uint8_t* out, int room, const FieldDesig* d);
// The encoder of slot 15 of the screen-driver table, chosen by the start-up.
using DesigEncoder = int (*)(uint8_t* out, int room, const FieldDesig* d);
void set_desig_encoder(DesigEncoder e);
DesigEncoder desig_encoder();

// ---- the body builder (message_body.cpp) -------------------------------

constexpr int kUiMsgRoom = 1500;  // bytes of one message body

struct UiMsg {
  uint8_t b[kUiMsgRoom];
  int n = 0;
  bool full = false;  // a field did not fit (it was left out)
};

void msg_start(UiMsg* m, int cls, int subtype);
void msg_byte(UiMsg* m, int v);
void msg_w16(UiMsg* m, int v);
void msg_w32(UiMsg* m, int32_t v);
void msg_str(UiMsg* m, const char* text8);        // 8-bit text as a text
void msg_wstr(UiMsg* m, const char16_t* text);    // UCS-2 text as a text
void msg_desig(UiMsg* m, const FieldDesig* d);    // through slot 15
// Sends the body on the client channel with code byte `code` (w_req).
// Returns 0, error 24 "cli_msg" when no client channel is open, or the
// channel's error.
int msg_send(const UiMsg* m, int code);

// ---- windows (windows.cpp) ---------------------------------------------

// win_msg: message 14/60 (designation of the window, mode byte = mode
// character - '9' ('=' with parameter above 1: parameter + 3), below level
// 2 the previous window byte), then reads the client's one-byte
// acknowledgement. Returns 0 or a negative error.
int win_msg(int prev, int w, int param, int mode);
// win_open: win_msg with the current window as previous one, then '9', ';'
// and '=' put the window in front; other modes remove it. Returns 0 or the
// error of win_msg.
int win_open(int w, int param, int mode);
// win_close: removes the window, sends 14/20 (below level 2 also 14/22).
int win_close(int w);
// win_close0: 14/22 alone (BE32 window, byte 1): an old client's separate
// window closed.
int win_close0(int w);
// Called by win_msg with the window and the mode character sent (the box
// layer keeps it as the box's activation state); null: none.
using WinStateHook = void (*)(int w, int mode);
void win_set_state_hook(WinStateHook hook);
// win_title: 14/51 (14/50 below level 2) with the window's designation.
int win_title(int w, const char16_t* text);
int win_title8(int w, const char* text);

// ---- display texts (display.cpp) -----------------------------------------

int fld_txt51(const FieldDesig* d, const char16_t* text);
int fld_txt52(const FieldDesig* d, const char16_t* text);
int cli_help(const char16_t* text);                  // 14/1/3
// 14/1/87 and the long text as a block of a BE32 length and the UTF-8
// bytes (at most 1501) outside the message; nothing below level 2.
int cli_ltext(const FieldDesig* d, const char16_t* t1, const char16_t* t2,
              const char16_t* t3, const char16_t* longtext);
int cli_info(int key, int number, const char16_t* t1, const char16_t* t2);  // 14/1/71
// 14/34 with the code as code byte and in the body, then the two texts;
// nothing for code 0. Returns 1.
int cli_tsu(int code, const char* text17, const char* text33);
int cli_color(const FieldDesig* d, int pcolor);       // 17/67, level 2 and above
int cli_nap(const char* text);                        // 14/26 (254 bytes)

// ---- boxes, editing and system messages (boxes.cpp, system.cpp) ---------

// cli_box: 14/1/8 (kind + 8, default answer, text, title or empty, from
// level 2 the extra byte) and the dialog wait. Returns the integer of the
// typed value answered, or a negative error.
int cli_box(int kind, const char16_t* title, const char16_t* text, int dflt, int extra);
// 8-bit forms of the texts (the execution loop's boxes).
int cli_box8(int kind, const char* title, const char* text, int dflt, int extra);
// An error box (kind 2) with the text (256 characters), default answer 1.
// Returns 0 (or the channel's error).
int cli_errtxt(const char* text);
// The pending error's text (with " (" message 13/n ")" when n is not the
// last recorded error) in an error box; clears the error state. Returns 0.
int cli_err(int n);
// Lets the client edit `text` (254 characters, 8-bit): 17/18 with the mode
// byte (14/30 with the byte 4 below level 2), then the text. The answer's
// data (UTF-8) replaces the text. Returns the dialog's code (> 0); a code
// of 0 means the client is gone and raises the hang-up signal; a negative
// error otherwise.
int cli_edit(int mode, char* text);
// 17/5 and one signed byte: > 0 an interrupt is pending.
int cli_inter();
// 17/19 with at most 187 groups of four numbers; reads the signed group
// count c and 4c numbers, keeping at most `cap` (and 748) in values.
// Returns c, or a negative error (a negative count is error 30 "cli_blk").
int cli_blk(int groups, int32_t* values, int cap);
// The field-designation message 14/30 into buf (below level 2 a third byte:
// 2 when the designation has a second number, else 1). Returns its length.
int zon_msg(uint8_t* buf, int size, const uint8_t* desig);

// ---- client calls (client_call.cpp) -----------------------------------------

constexpr int kCallBlock = 1024;

// Starts a call (see the head). `keyword` is the statement's keyword
// number (Report 97, Send 158, Seldest 164, Selimp 163, Callocx 27,
// Callilog 120, Listimp 173, Getui 175, Callui 174, Askui 201). `host`
// null, empty or "#": the call runs on the client channel; another host:
// on a connection of its own to server kind 5 there. Returns 0, error 26
// named by the statement for another number, the connection's error
// (consrv), or the channel's error (the host's channel is then still the
// call channel: cli_endcall closes it).
int cli_call(const char* host, int keyword, const char* unused);
// The four version lines as arguments of the current call: "UIAction="
// SOH "SetTechnoVers", "Id=" SOH "7", then "Version=" SOH and characters
// 8 to 14 of the version text and "Protocol=" SOH "150" and `level` in
// three digits (Protocol before Version when `protocol_first`). Returns 0
// or cli_arg's error.
int cli_version_args(int level, bool protocol_first);
// One argument line. Line mode: a line of more than 1023 characters is
// error 50 "cli_arg" (nothing sent). Returns 0 or a negative error.
int cli_arg(const char* line);
// A large-text argument (its text converted to 8-bit).
int cli_argval(const TypedValue* v);
int cli_endarg();
// One answer line into buf (size bytes, terminated). Returns the line's
// length + 1 (> 0) while a line was read, 0 at the end, or a negative
// error.
int cli_rdlin(char* buf, int size);
// A BE16 answer into v as a 32-bit integer. Returns 0 or the read error.
int cli_rdint(TypedValue* v);
// A typed value, a byte, a BE16 count n and n bytes (dropped). Returns n
// or a negative error.
int cli_rdval(TypedValue* v);
// Ends the current call. On a connection of its own: 18/2 and the low
// byte of `status`, flush, the socket shut down and closed, the channel
// freed; nothing is sent on the client channel. Returns 0 or the write
// error (the channel is closed in every case).
int cli_endcall(int status);
// Test support: forgets the call state and the window stack.
void msg_test_reset();

// ---- the opening and the end of the client session (client_session.cpp) --
//
// The opening's steps that belong to the screen layers (screen-driver
// table, box "_ad1") are called through CliOpenSteps; a step whose layer is
// not installed is passed over.

// Opens the client session (drawn in ui/channel/channel.h). The text arguments are the
// caller's buffers (255 or 256 bytes) already filled from the command line;
// a buffer that is not empty is never overwritten (the date excepted).
// `date` is the 3-byte storage of datesyst, `context` (256 bytes) that of
// tmrctx. `job` is stored and not called. Returns 1; the errors of the
// handshake, of the channel and zone, and of the first messages.
int ini_cli(char* folder, int32_t* mode, char* client_host,
            int (*job)(CodeUnit* u, int i, int next), char* lang, char* user,
            char* password, uint8_t* date, char* context, char* server, char* service,
            char* srv_user, char* srv_password);

// Steps of the opening owned by the screen layers.
struct CliOpenSteps {
  int (*scr_drv)(int level);          // builds the screen-driver table
  int (*box_open)(const char* name);  // opens a box ("_ad1")
};
// Installs them (copied; null: none).
void cli_set_open_steps(const CliOpenSteps* s);

// Ends the client session with a final text (at most 254 bytes): message
// 14/25 with the text, 14 empty texts, "0" and an empty text; flush, close.
// Returns as cli_close.
int cli_bye(const char* text);

// Test support: forgets the channel, the mode, the opening steps and the
// messages' state (msg_test_reset) without closing anything.
void cli_test_reset();

}  // namespace tmr
