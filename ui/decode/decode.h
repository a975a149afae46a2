// decode.h - what the runtime plays of the client itself: the client node
// tables that decode the messages a session sends, the active callback
// table, the default callbacks of background sessions. (The event wait
// that reads the client's answers, cli_wait, is in ui/channel.)
//
// Answer of the client (read by cli_wait on the reply stream):
//
//   WireValue | level > 64: count byte n, n WireValues |
//   L (1 byte below level 2, else BE16) | L bytes of body:
//     BE16 code (1024 subtracted from 1024 and above), then
//     level >= 2: when at least 6 bytes follow, designation (4 bytes and a
//                 BE16 field number), then the data
//     level < 2:  a zero-ended big-endian UCS-2 designation text; exactly 4
//                 bytes after it are the two designation numbers, else the
//                 data follows
//   codes 0 and 51 end the session (signal handler); 255, negative codes and
//   53/54 (web-service requests, served first) mean: send again and wait.
//
// A background session has no client program. Its client channel is a
// memory channel whose after-send callback (cli_recv) takes the message
// just sent and decodes it right away with cli_decode:
//
//   body bytes --> walk of the node graph from node 0 -----------------+
//                  node 0: class 14 -> node 14, 17 -> 17, 18 -> 18,     |
//                          19 -> 22, any other byte -> node 0 again     |
//                  class nodes: subtype -> leaf (14/1: third byte)      |
//                  each node reached with a callback set in CliCb:      |
//                    its decoder reads the fields, then the callback    |
//                  no callback: nothing is read, the next bytes are     |
//                    taken as codes again                               |
//                  leaves fall back to node 0 (14/21, 14/25: stop)  <---+
//
// The default callbacks (set_defcb) answer what a session waits for and
// drop the rest of the body for everything else: dialog boxes get "button 1" (a typed integer 0 and the
// answer code 1025), the window opening 14/60 gets 1, client calls (17/10,
// 18/11, 18/12) an empty status block after their argument blocks are
// read; everything else is dropped with the rest of the received buffer.
//
// NOTES
// - Every read of the decoding is checked against the body: a body cut
//   short reads zeros and never past its end.
// - Answers are written once: the runtime reads one copy, and a second
//   copy would be taken for the next answer by a stream peer.
// - A dialog answer carries the count byte 0 after the typed value when the
//   channel's level is above 64, as the event wait reads it at such levels.
#pragma once

#include <cstdint>

#include "core/values/values.h"

namespace tmr {

constexpr int kCliNodes = 177;   // node rows 0..176
constexpr int kCliArcs = 770;    // arcs 0..769

// Node numbers the default callbacks and other readers rely on.
constexpr int kCliNodeRoot = 0;
constexpr int kCliNode14 = 14;     // class 14
constexpr int kCliNode17 = 17;     // class 17
constexpr int kCliNode18 = 18;     // class 18
constexpr int kCliNode14_1 = 19;   // 14/1
constexpr int kCliNode14_21 = 21;  // 14/21, end of session
constexpr int kCliNode19 = 22;     // class 19
constexpr int kCliNode14_60 = 28;  // 14/60, window opening
constexpr int kCliNode17_10 = 43;  // 17/10, local server request
constexpr int kCliNode14_25 = 157; // 14/25, end of session with a text
constexpr int kCliNode17_5 = 38;   // 17/5, interrupt poll
constexpr int kCliNode14_2 = 91;
constexpr int kCliNode17_16 = 140;
constexpr int kCliNode17_17 = 23;
constexpr int kCliNode17_19 = 159;
constexpr int kCliNode18_1 = 32;
constexpr int kCliNode18_5 = 158;

// A text (or an n-byte block) of a decoded message: its bytes inside the
// body (UTF-8 for texts) and, for texts, the character count sent.
struct CliText {
  const uint8_t* p;
  int bytes;
  int chars;
};

constexpr int kCliNums = 16;
constexpr int kCliTexts = 17;
constexpr int kCliOut = 748;  // numbers a 17/19 or 17/17 callback answers

// The fields a node's decoder read, in order: the numbers (b, w, l), the
// texts and blocks (t, n), the designation (d), a typed value (v), the
// numbers of 17/19 (c); extra values that some decoders derive for the
// callback (the box pair of 14/1/8, 10..14, the pair of 14/1/43, the two
// halves of 14/1/22's last byte, the "&" label of 14/1/20).
struct CliFields {
  int nnum;
  int32_t num[kCliNums];
  int ntext;
  CliText text[kCliTexts];
  int has_desig;
  uint8_t desig[4];
  int desig_no;
  const uint8_t* val;  // the WireValue's bytes (type, size code, field)
  int val_len;
  const uint8_t* list;  // 17/19: the numbers as BE16
  int list_count;
  int32_t pair[2];
  char label[1600];     // 14/1/20 (UTF-8, zero-ended)
  // What the callback answers (17/17: out[0..1]; 17/19: out[0..4g)).
  int32_t out[kCliOut];
};

// The decoding state of one body (the request cursor of the client tables).
struct CliCursor {
  const uint8_t* body;
  int len;
  int pos;
  int chan;      // the channel answers are written on (reply stream)
  int code;      // the message's code byte
  int stop;      // set by a callback that drops the rest of the body
  CliFields f;   // the fields of the node being served
};

// A node's callback: receives the cursor (after the node's decoder read
// its fields into cur->f; the cursor then stands after them) and the node
// number. It does the node's work and may drop the rest of the body
// (cr_drop). Its result is the answer of the nodes that answer (17/5 one
// byte, 14/2, 14/60 and 17/16 one byte, 18/1 and 18/5 BE16, 17/19 the
// group count), which their decoder writes once on the cursor's channel.
// A negative result ends the decoding.
using CliCallback = int (*)(CliCursor* cur, int node);

// The active callback table, indexed by node number (null: empty slot).
extern CliCallback CliCb[kCliNodes];

// Copies a table of kCliNodes callbacks into CliCb.
void cpy_cbtab(const CliCallback* table);

// Installs the default callback table into CliCb.
void set_defcb();

// The node reached from node `node` by byte `c` (-1 when none: the node
// has no arc for it), and the node's fallback (-1: stop).
int cli_arc(int node, int c);
int cli_fallback(int node);

// Decodes body[0..len) (len 0: up to its first zero byte) with the client
// nodes and the active callbacks, answers on channel `chan`'s reply stream,
// `code` being the message's code byte. Returns 0, or the negative result
// that ended the decoding (-1 after the end-of-session messages).
int cli_decode(int chan, int code, const uint8_t* body, int len);

// The after-send callback of the in-process client channel: reads the
// message just sent from the channel's request stream and decodes it.
// Returns 0 or a read error (the end of decoding after an end-of-session
// message is not an error).
int cli_recv();

// Whether a 17/10 decoded with its slot set starts the local file server
// and relays its report (on, the default), or runs the slot's callback
// like any other node (off: a remote runtime's request, which the
// remote-session callbacks refuse). Returns the previous setting.
int cli_set_relay(int on);

// The channel cli_recv serves (set by the client channel's opening).
void dfc_set_chan(int chan);

// Readers of the cursor: 0 (and nothing read) when too few bytes remain.
int cr_byte(CliCursor* c);
int cr_short(CliCursor* c);   // 2 bytes, big-endian, signed
int32_t cr_long(CliCursor* c);
// Skips a WireString (2-byte byte count + 2, 2-byte character count, the
// bytes); the part beyond the body is not read.
void cr_skipstr(CliCursor* c);
// Skips n bytes (at most to the end).
void cr_skip(CliCursor* c, int n);
// Drops the rest of the body: the decoding of this body ends.
void cr_drop(CliCursor* c);

}  // namespace tmr
