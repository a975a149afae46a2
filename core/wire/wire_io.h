// wire_io.h - the wire primitives: bytes, longs, texts, blocks, status
// blocks, messages and values written and read on channels (channel.h).
// The byte layouts are in wire_format.h.
//
// Which stream each primitive uses:
//   reply stream, serving side (no flush): w_byte w_raw w_str w_stblk w_val
//   reply stream, requesting side (each sends the pending output first,
//     except r_str): r_byte r_raw r_str r_stblk r_val r_valb
//   request stream, requesting side: w_msg w_req w_reqv w_qstr (through the
//     output buffer when the slot has one); w_qraw w_qlblk w_qstblk w_qlen
//     w_qlong w_qsstr (send the pending output first, then write at once);
//     w_flush; run_srv
//   request stream, serving side: r_msg r_qraw r_qlong r_qlalloc r_qsstr
//
// Every primitive given a channel that is not open fails with error 26
// named by the primitive. Read failures are those of the kind's read
// function (channel.h): error 24 at a socket's or memory channel's end of
// stream. Readers check every length from the wire against the buffer they
// fill; a length they cannot follow fails with an error instead of reading
// or writing past the buffer.
//
// NOTES
// - r_valb leaves a binary in the shared scratch buffer: the value points
//   there until the next value is received.
// - After a failed read the stream may be out of step with the peer;
//   where a reader knows the size of what it refused it reads and drops
//   it, so the stream stays in step (r_stblk, r_msg, r_qsstr, r_val of a
//   binary or long text it cannot keep).
#pragma once

#include <cstdint>

#include "core/values/values.h"
#include "core/wire/wire_format.h"
#include "core/mem/mem.h"

namespace tmr {

// ---- reply stream, serving side (wire_reply_write.cpp) ----

// One byte. 0 or the write error.
int w_byte(int c, int byte);
// n bytes. 0 or the write error.
int w_raw(int c, const void* bytes, int n);
// A Text1 of `text` (8-bit, zero-terminated). 0, the write error, or error
// 50 "w_str" for a text longer than 255 bytes (nothing written).
int w_str(int c, const char* text);
// A StatusBlock: for n below 0 only the status byte (n's low 8 bits); else
// status 0, the 4-byte n and n bytes. 0 or the write error.
int w_stblk(int c, const void* data, int n);
// The value as a WireValue (counted form for "}" and "|" items, wire_value.h)
// encoded in a 1503-byte area; an empty value is the two bytes 0 0.
// Returns 0, the write error, pk_val's error, or error 50 "w_val" when the
// value does not fit the area (nothing written).
int w_val(int c, TypedValue* v);

// ---- reply stream, requesting side (wire_reply_read.cpp, wire_value_io) -

// One byte into *byte (0..255). 0 or the read error.
int r_byte(int c, uint8_t* byte);
// Exactly n bytes. 0 or the read error.
int r_raw(int c, void* buffer, int n);
// A Text1 into `buffer` (kText1Size bytes), terminated. Does not send the
// pending output first. Returns the length, or the read error.
int r_str(int c, char* buffer);
// A StatusBlock into `buffer` (size bytes). Returns the data length (0 for
// an empty block or a length of 0 or below); for a status s other than 0,
// s - 256 (-255..-1: the byte as signed for s >= 128, and never a positive
// number that could be taken for a length); the read error. A block longer
// than `size` is read whole, in pieces of at most `size` bytes each into
// the start of the buffer (which then holds the last piece), and fails
// with error 50 (empty name).
int r_stblk(int c, void* buffer, int size);
// A WireValue into v. Type byte 0: returns 0, v unchanged. "}": the UTF-8
// text becomes v's text (381). "|": the bytes are copied into v's binary
// buffer, whose capacity is v->integer; only capacity - 4 bytes are kept
// when more came, and the buffer's 4-byte length holds the kept count
// (380). Other types: the stored field, loaded with ld_val. Returns v's
// type code; the read error; ld_val's errors (the field was read whole);
// error 26 "r_val" for a binary into a value without a buffer of at least
// 4 bytes (the bytes are read and dropped). A type byte or size code
// without a field, or a count that does not fit its size code, fails with
// error 30 "r_val" and breaks the channel (clschn): its stream can no
// longer be followed.
int r_val(int c, TypedValue* v);
// As r_val, except a binary stays in the shared scratch buffer after its
// 4-byte length and v is loaded from there as type 380 with the size code
// sizcod(380, n + 4) (rounded up, so the whole binary is kept).
int r_valb(int c, TypedValue* v);

// ---- request stream, requesting side (wire_request_write.cpp) ----

// A WireMessage (code, n, body): through the output buffer when the slot's
// capacity is above 0 (head and body buffered one after the other), else
// written at once. 0, the write error, or error 50 "w_msg" for n outside
// 0..32767 (nothing written).
int w_msg(int c, int code, int n, const void* body);
// w_msg, then, when it succeeded and the channel has an after-send
// callback, run_srv's result; else w_msg's result.
int w_req(int c, int code, const void* body, int n);
// w_msg, then each of the `count` blocks (blocks[i], lens[i] bytes) with
// w_qraw, then run_srv when nothing failed. The first error is returned.
// On an unbuffered slot with nothing pending, a request of at most 4096
// bytes in all leaves in one write (the bytes are the same).
int w_reqv(int c, int code, const void* body, int n, int count,
           const void* const* blocks, const int* lens);
// Runs the after-send callback when there is one, after sending the
// pending output (the in-process server must find the whole request).
// 0, the write error, or the callback's negative result.
int run_srv(int c);
// A Text1, buffered like w_msg. 0, the write error, or 50 "w_qstr" for a
// text longer than 255 bytes (nothing written).
int w_qstr(int c, const char* text);
// Each sends the pending output first, then writes: n raw bytes; a Block
// (nothing at all for n below 0); a StatusBlock as w_stblk. 0 or the
// write error.
int w_qraw(int c, const void* bytes, int n);
int w_qlblk(int c, const void* data, int n);
int w_qstblk(int c, const void* data, int n);
// Not buffered (the pending output is sent first): a Block (n below 0:
// error 50 "w_qlen"); a Long; a Text2 (more than 1022 bytes: error 50
// "w_qsstr", nothing written). 0 or the write error.
int w_qlen(int c, const void* data, int n);
int w_qlong(int c, int32_t number);
int w_qsstr(int c, const char* text);
// Sends the pending bytes of slot c in one write; the pending count is 0
// afterwards, also on error. 0 (nothing pending: nothing written) or the
// write error.
int w_flush(int c);

// ---- request stream, serving side (wire_request_read.cpp) ----

// A WireMessage: the code byte into *code, the signed length into *len,
// the body into `body` (size bytes), terminated. A length of 0 gives an
// empty terminated body (size >= 1); a negative length is given back as it
// is and the body is not touched. Returns 0; the read error; error 50
// "r_msg" when the body and its terminator do not fit `size`: the first
// size - 1 bytes are kept (terminated), the rest read and dropped.
int r_msg(int c, int* code, int* len, void* body, int size);
// n bytes into `buffer`; with a null buffer n bytes are read and dropped
// in pieces of at most 255. 0 or the read error.
int r_qraw(int c, void* buffer, int n);
// A Long into *out. 0 or the read error.
int r_qlong(int c, int32_t* out);
// A Block into a block of n bytes allocated in `zone` (*out; null for
// n = 0) and its length into *len. Returns 0; the read error; error 50
// "r_qlalloc" for a negative length; the memory error of the zone (the
// stream is then out of step).
int r_qlalloc(int c, ZoneHandle zone, void** out, int32_t* len);
// A Text2 into `buffer` (kText2Size bytes), terminated. Returns the length;
// the read error; error 50 "r_qsstr" for a length above 1023 (the bytes
// are read and dropped).
int r_qsstr(int c, char* buffer);

// ---- request bodies (wire_string.cpp) ----

// Writes a WireString of the 8-bit text in UTF-8 into buf (room bytes):
// the UTF-8 bytes are bounded by room - 4 the way atou8 bounds them (room -
// 5 bytes and a terminator, which the count does not include). Returns the
// bytes used (4 + the UTF-8 bytes); 0 when room is below 5 (nothing
// written).
int put_str(uint8_t* buf, int room, const char* text);
// The same from UCS-2.
int put_wstr(uint8_t* buf, int room, const char16_t* text);

}  // namespace tmr
