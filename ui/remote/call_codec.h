// call_codec.h - the bytes of a cross-session call: the request
// (CallReq), the answer (CallAns) and the large form of binaries and long
// texts (LobForm). One owner for these layouts: the caller (Calliu, funciu,
// Callws) and the server (exe_wsreq) both build and read them here.
//
// All numbers big-endian.
//
//   LobForm     "|" (380) or "}" (381), the byte 4, n (4 bytes), n bytes
//               (a text's UTF-8 bytes)
//   CallValue   a WireValue in its counted form (wire_value.h), a LobForm
//               for binaries; the empty value is the two bytes 0 0
//
//   CallReq     target   WireString "PREFIX.PROC:LABEL" (<= 255 chars)
//               Block    descriptor: W (2), W words; per argument 4 words
//                        (element count, values sent, size code, storage
//                        type); a peer at level <= 64 sends 3 (no type)
//               Block    values: V (2), V CallValues in argument order
//     (Block = a 4-byte length, then the bytes)
//
//   CallAns     head     WireMessage code 0, body (<= 1504 bytes):
//                        19 1 | 1 0 0 0 0 0 (no field) | error (2) |
//                        line (2) | WireString process | failed (1) |
//                        WireString message
//               Block    result: one CallValue (0 0 without result)
//               Block    outputs: count (2), per changed element:
//                        argument (2), index (2), CallValue
//
// NOTES
// - Every reader is given the bytes it may read and checks every length,
//   count and index against them and against the limits below; a broken
//   block is error 30 named by the reader, never a read past its end.
// - A WireString is taken by its byte count; its character count is only
//   what the peer says it sent.
#pragma once

#include <cstdint>

#include "core/mem/mem.h"
#include "core/values/values.h"

namespace tmr {

constexpr int kLobBinary = '|';
constexpr int kLobText = '}';
constexpr int kLobSizeCode = 4;       // the size-code byte of a LobForm
constexpr int kCallTargetMax = 255;   // characters of a target
constexpr int kCallHeadMax = 1504;    // bytes of a CallAns head body
constexpr int kCallArgsMax = 64;      // arguments of one call
constexpr int kCallElemsMax = 32767;  // elements of one argument
constexpr int kCallTextMax = 1504;    // bytes kept of a head's texts
constexpr int kCallBlockMax = 64 << 20;  // bytes of a descriptor, values or answer block
constexpr int kCallLevelTyped = 64;     // a peer above this level sends 4 words per argument

// A growable byte buffer in a zone (kept memory of a call's zone).
struct CallBuf {
  ZoneHandle zone;
  uint8_t* p;
  int len;
  int cap;
};

// Starts an empty buffer in `zone`. Returns 0 or error 31.
int cb_init(CallBuf* b, ZoneHandle zone);
// Appends n bytes; a 2-byte or 4-byte big-endian number. 0 or error 31
// (50 "cb_put" past 1 GiB); nothing appended on failure.
int cb_put(CallBuf* b, const void* bytes, int n);
int cb_put16(CallBuf* b, int v);
int cb_put32(CallBuf* b, int32_t v);

// Appends the LobForm of a binary (380) or long text (381). Returns the
// bytes appended; error 10 "put_lob" for another type, 50 for a text
// whose UTF-8 form passes 1 GiB, 31.
int put_lob(CallBuf* b, TypedValue* v);

// Appends a CallValue: the empty value as 0 0, a binary as its LobForm,
// anything else as its counted WireValue. Returns the bytes appended, or
// pk_val's and put_lob's errors.
int put_callval(CallBuf* b, TypedValue* v);

// Reads one CallValue from p (len bytes) into v (a binary points into p,
// as ld_val leaves it). *used gets the bytes taken. Returns 0; error 30
// "get_callval" for an item cut short or a negative count; ld_val's errors.
int get_callval(const uint8_t* p, int len, TypedValue* v, int* used);

// A WireString at p (len bytes): its UTF-8 bytes (*text, *bytes). Returns
// the bytes taken (4 + bytes), or error 30 "get_wstr" when it is cut.
int get_wstr(const uint8_t* p, int len, const uint8_t** text, int* bytes);

// One argument of a call.
struct CallArg {
  int count;    // elements the server declares
  int sent;     // values sent for it
  int sizcode;  // size code
  int type;     // storage type (0: from the first value, old peers)
};

// Reads a descriptor block (without its 4-byte length): `words` 3 or 4 per
// argument. Fills args[0..n) and returns n. Error 30 "call_desc" for a
// block cut short, a word count that is not a multiple, more than
// kCallArgsMax arguments, an element count outside 1..kCallElemsMax, more
// values sent than elements, or a type that is not a storage type.
int call_desc(const uint8_t* p, int len, int words, CallArg* args);

// Checks a values block (without its 4-byte length) against the
// arguments: V must be the sum of the values sent. Gives the offset of the
// first value in *first. Returns V, or error 30 "call_vals".
int call_vals(const uint8_t* p, int len, const CallArg* args, int nargs, int* first);

// The head of a CallAns from its error number on.
struct CallHead {
  int err;
  int line;
  int failed;
  char proc[kCallTextMax + 1];  // UTF-8, terminated
  char msg[kCallTextMax + 1];
};

// Writes a whole CallAns head body (from 19 1 on) into buf (room bytes).
// Texts are UTF-8 (cut at a character to fit kCallHeadMax). Returns its
// length, or error 50 "ca_head" when room is below 20.
int ca_head_put(uint8_t* buf, int room, const CallHead* h);

// Reads a CallAns head from its error number on (p, len bytes). Returns
// the bytes taken, or error 30 "ca_head" when it is cut short.
int ca_head_get(const uint8_t* p, int len, CallHead* h);

// Reads an outputs block (without its 4-byte length): calls fn for each
// entry in order with its argument number, index and value; fn's negative
// result stops with it. Returns the entry count, or error 30 "ca_outs"
// for a block cut short, get_callval's errors.
using CallOutFn = int (*)(void* ctx, int arg, int index, TypedValue* v);
int ca_outs(const uint8_t* p, int len, CallOutFn fn, void* ctx);

}  // namespace tmr
