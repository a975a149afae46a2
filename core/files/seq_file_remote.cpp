// seq_file_remote.cpp - the remote side of the sequential-file operation
// table: files held by the file server of another host (remote_file.h).
#include <cstring>

#include "core/files/remote_file.h"
#include "core/files/seq_file_ops.h"
#include "core/mem/mem.h"
#include "core/text/text.h"
#include "core/wire/wire.h"

namespace tmr {

namespace {

constexpr int kMaxInt = 0x7fffffff;

// Appends v as a 4-byte wire integer and advances *at by 4. A value outside the signed 32-bit
// range, such as an offset of 2^31, gives E_BOUNDS named by op and writes nothing. The caller must
// leave room for four bytes.
int put_long(uint8_t* body, int* at, int64_t v, const char* op) {
  if (v < -kMaxInt - 1 || v > kMaxInt) return seterr(E_BOUNDS, op);
  wire_put32(body + *at, static_cast<int32_t>(v));
  *at += 4;
  return 0;
}

// Sends body on channel c with code byte `handle` and reads the answer.
int request(int c, int handle, const uint8_t* body, int n) {
  int r = w_req(c, handle, body, n);
  return r < 0 ? r : rmt_reply(c);
}

// A request whose body is only the code byte, sent with the file handle as its code byte.
int simple(int c, int handle, int code) {
  uint8_t b = static_cast<uint8_t>(code);
  return request(c, handle, &b, 1);
}

// A request naming no file (handle 0): the code byte, then one encoded text. If the text does not
// fit, nothing is sent.
int one_text(int c, int code, const char* text, const char* op) {
  uint8_t body[kRmtBodyMax];
  body[0] = static_cast<uint8_t>(code);
  int at = 1;
  int r = rmt_put_text(body, &at, text, op);
  return r < 0 ? r : request(c, 0, body, at);
}

// The same as one_text with two texts. If the first text fails, the second is not encoded and
// nothing is sent.
int two_texts(int c, int code, const char* a, const char* b, const char* op) {
  uint8_t body[kRmtBodyMax];
  body[0] = static_cast<uint8_t>(code);
  int at = 1;
  int r = rmt_put_text(body, &at, a, op);
  if (r >= 0) r = rmt_put_text(body, &at, b, op);
  return r < 0 ? r : request(c, 0, body, at);
}

}  // namespace

// Encodes a wire string: a 16-bit field holding the byte length plus 2, a 16-bit character count,
// then the UTF-8 bytes. For "abc" the fields hold 5 and 3, and *at grows by kWireStringHead + 3.
int rmt_put_text(uint8_t* body, int* at, const char* text, const char* op) {
  if (text == nullptr) text = "";
  int room = kRmtBodyMax - *at;
  // Converted into a room large enough for any text that could fit, then
  // checked whole: nothing is ever cut.
  char utf8[4 * kRmtBodyMax + 8];
  int count = 0;
  size_t len = strlen(text);
  if (len > static_cast<size_t>(kRmtBodyMax)) return seterr(E_BOUNDS, op);
  int bytes = atou8(utf8, text, sizeof utf8, &count);
  // A character count that differs from the input length means that not every character was
  // converted. That, or a string larger than the room left, gives E_BOUNDS and leaves *at
  // unchanged.
  if (count != static_cast<int>(len) || kWireStringHead + bytes > room) return seterr(E_BOUNDS, op);
  wire_put16(body + *at, bytes + 2);
  wire_put16(body + *at + 2, count);
  memcpy(body + *at + kWireStringHead, utf8, static_cast<size_t>(bytes));
  *at += kWireStringHead + bytes;
  return 0;
}

// A status byte with the high bit clear is returned as it is (0..127). A set high bit triggers a
// code-6 request for the server's error text, read only when its status is not negative. The first
// status is then recorded as an error, named by that text, which may be empty.
int rmt_reply(int c) {
  uint8_t status = 0;
  int r = r_byte(c, &status);
  if (r < 0) return r;
  if ((status & 0x80) == 0) return status;
  uint8_t six = 6;
  char text[kText1Size] = "";
  r = w_req(c, 0, &six, 1);
  uint8_t st2 = 0;
  if (r >= 0) r = r_byte(c, &st2);
  if (r >= 0 && static_cast<int8_t>(st2) >= 0) r = r_str(c, text);
  if (r < 0) return r;
  return seterr(server_status_error(status), text);
}

int rmt_init(int c, const char* folder) { return one_text(c, 1, folder, "rmt_init"); }
int rmt_open(int c, const char* name, const char* mode) {
  return two_texts(c, 2, name, mode, "rmt_open");
}
int rmt_popen(int c, const char* command, const char* mode) {
  return two_texts(c, 4, command, mode, "rmt_popen");
}
int rmt_remove(int c, const char* name) { return one_text(c, 10, name, "rmt_remove"); }

int rmt_sopen(int c, const char* name, int flags, int perm) {
  uint8_t body[kRmtBodyMax];
  body[0] = 3;
  int at = 1;
  int r = rmt_put_text(body, &at, name, "rmt_sopen");
  // Checks the room for both integers first, so put_long never writes past the body.
  if (r >= 0 && at + 8 > kRmtBodyMax) r = seterr(E_BOUNDS, "rmt_sopen");
  if (r >= 0) r = put_long(body, &at, flags, "rmt_sopen");
  if (r >= 0) r = put_long(body, &at, perm, "rmt_sopen");
  return r < 0 ? r : request(c, 0, body, at);
}

// Reads its answer directly as five raw bytes: a signed status and a 4-byte value. *value is set
// even when the status is negative, and stays 0 when the exchange itself fails.
int rmt_stat(int c, int field, const char* name, int64_t* value) {
  *value = 0;
  uint8_t body[kRmtBodyMax];
  body[0] = 7;
  body[1] = static_cast<uint8_t>(field);
  int at = 2;
  int r = rmt_put_text(body, &at, name, "rmt_stat");
  if (r >= 0) r = w_req(c, 0, body, at);
  uint8_t ans[5];
  if (r >= 0) r = r_raw(c, ans, 5);
  if (r < 0) return r;
  int st = static_cast<int8_t>(ans[0]);
  *value = wire_get32(ans + 1);
  // The status request carries no text: the error is recorded here, named
  // by the file, so that it is never lost.
  if (st < 0) return seterr(server_status_error(ans[0]), name);
  return st;
}

// After a non-negative status the server sends the path as a string, which is read into out.
int rmt_path(int c, const char* name, char out[256]) {
  out[0] = '\0';
  int st = one_text(c, 8, name, "rmt_path");
  if (st < 0) return st;
  int r = r_str(c, out);
  return r < 0 ? r : st;
}

int rmt_fldchk(int c, const char* folder) {
  uint8_t body[kRmtBodyMax];
  body[0] = 9;
  body[1] = 0;
  int at = 2;
  int r = rmt_put_text(body, &at, folder, "rmt_fldchk");
  return r < 0 ? r : request(c, 0, body, at);
}

int rmt_close(int c, int file) { return simple(c, file, 1); }
int rmt_flush(int c, int file) { return simple(c, file, 2); }
int rmt_eof(int c, int file) { return simple(c, file, 3); }
int rmt_end(int c) { return simple(c, 0, 5); }

// Only status 0 is followed by the 4-byte position. Any other status is returned with *pos left at
// 0.
int rmt_tell(int c, int file, int64_t* pos) {
  *pos = 0;
  int st = simple(c, file, 4);
  if (st != 0) return st;
  uint8_t b[4];
  int r = r_raw(c, b, 4);
  if (r < 0) return r;
  *pos = wire_get32(b);
  return 0;
}

// A status of 0 is followed by a 4-byte count and then that many data bytes, so any other status
// is refused. A count of 0 reads nothing more.
int rmt_read(int c, int file, int n, void* buffer) {
  if (n < 0) return seterr(E_INVALID, "rmt_read");
  uint8_t body[5] = {5};
  wire_put32(body + 1, n);
  int st = request(c, file, body, 5);
  if (st < 0) return st;
  if (st != 0) return seterr(E_INVALID, "rmt_read");
  uint8_t b[4];
  int r = r_raw(c, b, 4);
  if (r < 0) return r;
  int32_t count = wire_get32(b);
  if (count < 0 || count > n) {
    clschn(c);  // the bytes that follow cannot be placed: the stream is lost
    return seterr(E_BOUNDS, "rmt_read");
  }
  if (count > 0 && (r = r_raw(c, buffer, count)) < 0) return r;
  return count;
}

// The code, the count and the data go out as one request; the data block is left out when n is 0.
int rmt_write(int c, int file, const void* buffer, int n) {
  if (n < 0) return seterr(E_INVALID, "rmt_write");
  uint8_t body[5] = {8};
  wire_put32(body + 1, n);
  const void* blocks[1] = {buffer};
  int lens[1] = {n};
  int r = w_reqv(c, file, body, 5, n > 0 ? 1 : 0, blocks, lens);
  return r < 0 ? r : rmt_reply(c);
}

// An offset beyond 32 bits fails here with E_BOUNDS before anything is sent; rmt_lock's offset and
// length are limited the same way.
int rmt_seek(int c, int file, int whence, int64_t offset) {
  uint8_t body[6] = {12, static_cast<uint8_t>(whence)};
  int at = 2;
  int r = put_long(body, &at, offset, "rmt_seek");
  return r < 0 ? r : request(c, file, body, at);
}

int rmt_lock(int c, int file, int mode, int64_t offset, int64_t length) {
  uint8_t body[10] = {13, static_cast<uint8_t>(mode)};
  int at = 2;
  int r = put_long(body, &at, offset, "rmt_lock");
  if (r >= 0) r = put_long(body, &at, length, "rmt_lock");
  return r < 0 ? r : request(c, file, body, at);
}

// Positional, in SeqOps field order.
const SeqOps kSeqRemoteOps = {rmt_open, rmt_popen, rmt_close, rmt_flush,  rmt_tell,
                              rmt_read, rmt_write, rmt_seek,  rmt_stat,   rmt_path,
                              rmt_fldchk, rmt_lock, rmt_remove};

}  // namespace tmr
