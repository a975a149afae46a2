// remote_file.h - the client side of the file server's requests: one
// function per request, each sending one message on the file server's
// channel and reading its answer.
//
// Request: a WireMessage whose code byte is 0 (a request to the server) or
// the server's file number (or archive slot), and whose body is a request
// code byte and its arguments: texts as WireStrings, numbers as 4 bytes
// big-endian, bytes as such; a body has at most 256 bytes. Answer: a
// status byte, bit 7 clear the result, bit 7 set error 256 - status (the
// client then asks for the error's text, request 6); some requests add
// data after a successful status.
//
//   server level (code byte 0)       on a file (code byte = file number)
//    1 select folder  text            1 close      -
//    2 open           text, mode      2 flush      -
//    3 open flags     text, 4, 4      3 eof        -
//    4 open pipe      command, mode   4 position   -        +4 on success
//    5 end of session -               5 read       n(4)     +count(4)+bytes
//    6 error text     -   +Text1      8 write      n(4)     n bytes follow
//    7 status         byte, text  always 5 bytes  12 seek   byte, 4
//    8 path           text  +Text1   13 lock       byte, 4, 4
//    9 folder check   byte, text
//   10 remove         text            archives: 14..18 (archive.h)
//   15 end a process  byte, pid(4)
//   16 open archive   text, text
//
// NOTES
// - A text that does not fit the body fails with error 50 named by the
//   request's routine: a cut name would open or remove another file.
// - A read answer whose count is above what was asked, or below 0, is
//   refused with error 50 and the channel dropped (clschn); a positive
//   status that is not a count is error 26.
#pragma once

#include <cstdint>

namespace tmr {

constexpr int kRmtBodyMax = 256;

// Reads one answer on channel c: the status (0..127), or after an error
// status s, the error text fetched with request 6 and error 256 - s
// recorded under it (returned negated); the read error.
int rmt_reply(int c);

// Appends a WireString of `text` at body[*at] (room kRmtBodyMax).
// 0; error 50 named `op` when it does not fit whole.
int rmt_put_text(uint8_t* body, int* at, const char* text, const char* op);

int rmt_init(int c, const char* folder);
int rmt_open(int c, const char* name, const char* mode);
int rmt_sopen(int c, const char* name, int flags, int perm);
int rmt_popen(int c, const char* command, const char* mode);
int rmt_stat(int c, int field, const char* name, int64_t* value);
int rmt_path(int c, const char* name, char out[256]);
int rmt_fldchk(int c, const char* folder);
int rmt_remove(int c, const char* name);
int rmt_close(int c, int file);
int rmt_flush(int c, int file);
int rmt_eof(int c, int file);
int rmt_tell(int c, int file, int64_t* pos);
int rmt_read(int c, int file, int n, void* buffer);
int rmt_write(int c, int file, const void* buffer, int n);
int rmt_seek(int c, int file, int whence, int64_t offset);
int rmt_lock(int c, int file, int mode, int64_t offset, int64_t length);
// Request 5: the server answers and ends. Returns the status.
int rmt_end(int c);

}  // namespace tmr
