// remote.h - remote runtime sessions and cross-session calls: Optmrd
// starts another runtime (server kind 7) and drives it as an unattended
// client until it serves calls; Calliu and funciu call a label through the
// session's own client or in such a remote runtime; Execws and exe_wsreq
// serve those calls; Callws sends screens to a web-services server (kind
// 11). The bytes of a call are in call_codec.h.
//
// A remote runtime session:
//
//   Optmrd with a server
//     consrv(server, 7) --> opn_rrt(name, conn): the channel of that name
//     --> 17 start-up lines (RrtStart) --> rrt_loop(end node 115)
//   rrt_loop
//     RemCb in CliCb; each message of the remote runtime (r_msg) decoded
//     over the client nodes (cli_decode), the answers written back on the
//     connection; the message that reaches the end node ends the loop
//       end node 115  14/30: the remote runtime's Execws waits for calls
//       end node 176  19/1: the end of one call (its CallAns head)
//       end node 21   14/21: the remote runtime ends (rrt_close)
//     a failed read: error 130, the session torn down (rrt_down)
//     another failure: the session torn down, the error returned (Optmrd
//     and Calliu make it 129 named by the collected remote errors)
//   Optmrd without a server (rrt_close)
//     end request 0 0 0 0 2 4 51 --> rrt_loop(end node 21) --> rrt_down
//
//   state of a channel name:   free --Optmrd--> open --Optmrd without
//   server / failed loop / failed read--> free (rrt_down, which does
//   nothing the second time)
//
// NOTES
// - Lines 4 and 5 of RrtStart (user, password) reach the remote runtime
//   only; the protocol trace shows the password as a mask.
// - A remote runtime's request for a local file server (17/10) is refused
//   (length 0) unless the setting TMRRRTLFS is "1".
// - The peer's protocol level (its 18/12 version call) is kept in 0..66.
#pragma once

#include <cstdint>

#include "core/units/units.h"
#include "core/values/values.h"
#include "ui/decode/decode.h"
#include "ui/remote/call_codec.h"

namespace tmr {

// ---- the remote error list (rrt_errors.cpp) ----

constexpr int kRrtErrsSize = 256;  // characters of rrt_errs' output

// Starts an empty list (freeing the previous one). 0 or error 31.
int rrt_errs_new();
// Frees the list (nothing when there is none).
void rrt_errs_free();
// Appends {number, text A, text B} (a list is made when there is none).
// 0, or error 31 "optmrd_trap_errors" when memory fails.
int rrt_err(int num, const char16_t* a, const char16_t* b);
// The entries collected.
int rrt_errn();
// Writes each entry as text A, ":", a line feed, text B and a line feed
// into out, passing over an entry that would not fit; terminated.
// Returns the characters written.
int rrt_errs(char16_t out[kRrtErrsSize]);

// ---- the remote-session callbacks (rem_callbacks.cpp) ----

// The remote callback table, rebuilt by rrt_cbtab.
extern CliCallback RemCb[kCliNodes];
// Rebuilds RemCb.
void rrt_cbtab();
// With `record` 1, the message box 14/1/8 (node 65) first records its two
// texts as a remote error (text A its second text, B its first, number 0),
// then is answered as always; 0 puts the plain answer back.
void rrt_cbbox(int record);
// The default choice of a message box of type t and kind k.
int rrt_boxchoice(int t, int k);
// Writes an answer in the client's answer format on connection `conn`:
// the value (null: the empty value), no further value, length 2, code +
// 1024; flushed. 0 or the write error.
int rrt_answer(int conn, TypedValue* v, int code);
// The answer of code 7 with the empty value (callbacks that have nothing
// to give while a remote call runs).
int rrt_empty7(CliCursor* cur, int);
// The trace level of remote sessions' protocol.
constexpr int kRrtTrace = 2;
// An answer's code on the wire: its number plus this base.
constexpr int kRrtCodeBase = 1024;

// ---- the session (rrt_session.cpp) ----

// The 17 start-up lines. Null texts take their defaults (the session's
// folder, messname, tmrusr, password).
struct RrtStart {
  const char16_t* app;
  const char16_t* lang;
  const char16_t* user;
  const char16_t* password;
};

// Writes the 17 lines on channel `name` and flushes it. 0 or the write
// error.
int rrt_lines(const char* name, const RrtStart* lines);

// Connects to `server` (kind 7), opens channel `name` on the connection
// and writes the 17 lines, then runs rrt_loop with end node 115. Returns
// 0 with the remote runtime waiting for calls. Errors: 126 (name) when the
// name holds a channel; consrv's; 85, 31 of the channel table; 130 (empty
// name) when the connection could not be read; 129 named by the remote
// errors when the loop failed otherwise. On failure nothing stays open.
int rrt_open(const char* name, const char* server, const RrtStart* lines);

// The communication loop on the remote runtime of channel `name` up to a
// message that reaches `end` (see above). Returns 0; 131 (name) when the
// name holds no remote runtime; 130 (empty name) for a failed read; the
// decoding's error. On failure the session is torn down.
int rrt_loop(const char* name, int end);

// Closes the remote runtime of channel `name`: end request, loop to its
// closing message, teardown. Returns 0, or 131 (name) when the name holds
// no remote runtime.
int rrt_close(const char* name);

// Tears the session of channel `name` down: the channel closed and its
// name freed, the connection shut down and freed. A second call, or a
// name without remote runtime, does nothing. Keeps the error state.
void rrt_down(const char* name);

// Optmrd (212): op1 the server (0: close), op2 the list of texts
// (application, language, user, password; a leading integer passed over),
// op3 the channel: an identifier, or with variant 1 an expression (a text,
// 4 characters count). Errors: 26 "Optmrd" without a channel; 10 "Optmrd"
// for an operand that is not a text; rrt_open's and rrt_close's.
int optmrd_i(CodeUnit* u, int i);

// ---- calls (calliu.cpp, wsreq.cpp) ----

// The body of Calliu and funciu: `result` (null: none wanted), the field
// operand (0: none; a variable of a screen of this session, whose field's
// designation goes with a call through the session's client; a remote
// runtime gets the designation of no field), the target node, the first
// argument node, the channel name (null or empty: the target's second
// operand when it has one, else the session's client). Returns 0 or an
// error: 131 (channel) without remote runtime, 129 named by the remote
// errors, 130 when the remote runtime's connection is lost, 30 for an
// answer out of bounds, 10, zon_ref's errors for the field (7, 6, 55),
// the wire errors.
int exe_calliu(TypedValue* result, CodeUnit* u, int field, int target, int args,
               const char* channel);

// Calliu (196): op1 the field, op2 the target, op3 the arguments, variant
// the channel identifier. Without a channel, does nothing when the
// session's client speaks a level below 65.
int calliu_i(CodeUnit* u, int i);

// funciu (87): the result of the call (node: oper the field, first the
// target, second the arguments, vtype the channel identifier). Without a
// channel, the integer 0 without calling when the session's client speaks
// a level below 65. A binary result points into a buffer that holds it
// until the next call gives a binary result.
int funciu_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

// Serves one call on the session's client channel: `code` 53 (no result)
// or 54, `part` the request's target part (len bytes, starting with the
// target's WireString). Returns the reading error, else the call's.
int exe_wsreq(int code, const uint8_t* part, int len);

// Execws (195): the dialog (key_loop without input context) waits on the
// client, which sends calls meanwhile (served by exe_wsreq from the event
// wait); an answer that is no call is error 4, unless a key handler makes
// it 53 or 54 (mkstat 1024 + code): then calls are served without end on
// the target of that answer, each reading its own blocks and taking the
// code of the first, until the client channel fails (its error, or 24
// "Execws").
int execws_i(CodeUnit* u, int i);

// Callws (202): op1 the texts L1, L2 (sent) and L3 (the server), op2 the
// three screen classes (input, input, output), op3 the optional texts T1,
// T2, T3 (a node whose operand, first and second argument they are).
// Sends the fields of the first two screens to the web-services server
// (kind 11) named L3 and stores its answer into the fields of the third.
// Errors: 69 "Callws" for fewer than three screens; 10 "Callws" for an
// optional operand, 70 "Callws" for an operand of the list that is not a
// text; 4 (name) for a field variable of more than one dimension; the
// server's error number named by its message; 30 "Callws" for an answer
// out of its format; consrv's and the wire errors. The fields of the
// third screen change only when the whole answer was accepted.
int callws_i(CodeUnit* u, int i);

// Takes the answer of a web-services server: `head` its head body (from
// 19 1 on, hlen bytes), `outs` its outputs block (olen bytes, without its
// length). The header's error, when not 0, is returned named by its
// message. Otherwise the entries fill `vars` in order, one entry per
// element, each stored at the entry's index. Every entry is checked first:
// error 30 "Callws" for a head out of its format, an index beyond its
// variable or more entries than elements, and nothing is stored then;
// ca_head_get's, ca_outs' and the store's errors.
int ws_fill(const uint8_t* head, int hlen, const uint8_t* outs, int olen, VarDesc* const* vars,
            int nvars);

// Stores the room's executors and funciu's evaluator, and makes exe_wsreq
// the event wait's server of calls (remote_reg.cpp). Returns 0 or the
// first error.
int rrt_reg();

}  // namespace tmr
