// fsq_internal.h - the file server's decoding cursor and operations
// (internal to servers/fsq).
#pragma once

#include <cstdint>

namespace tmr {

constexpr int kFsqTextSize = 1024;  // a decoded text and its terminator

// The arguments of the requests of one message body. A read that runs
// past the body clears `ok` and gives nothing.
struct FsqCursor {
  const uint8_t* body;
  int len;
  int at;
  bool ok;
  bool byte(int* out);
  bool long32(int32_t* out);
  bool text(char out[kFsqTextSize]);
};

// An operation: decodes its arguments from the cursor and writes its
// answer. Returns 0, or a negative number that ends the server (a write
// failure). A cursor left not ok makes the decoder answer error 30.
using FsqOp = int (*)(FsqCursor& cur, int handle);

// Writes a result byte (the low 8 bits). 0 or the write error.
int fsq_answer(int result);

// Decodes one message. 0, or negative: end the server.
int fsq_decode(int code, const uint8_t* body, int len);

// Closes the files the client opened and forgets them.
void fsq_files_reset();

int fsq_select(FsqCursor&, int);
int fsq_open(FsqCursor&, int);
int fsq_sopen(FsqCursor&, int);
int fsq_popen(FsqCursor&, int);
int fsq_end(FsqCursor&, int);
int fsq_errtext(FsqCursor&, int);
int fsq_stat(FsqCursor&, int);
int fsq_path(FsqCursor&, int);
int fsq_fldchk(FsqCursor&, int);
int fsq_remove(FsqCursor&, int);
int fsq_kill(FsqCursor&, int);
int fsq_close(FsqCursor&, int);
int fsq_flush(FsqCursor&, int);
int fsq_eof(FsqCursor&, int);
int fsq_tell(FsqCursor&, int);
int fsq_read(FsqCursor&, int);
int fsq_write(FsqCursor&, int);
int fsq_seek(FsqCursor&, int);
int fsq_lock(FsqCursor&, int);
int fsq_atx_open(FsqCursor&, int);
int fsq_atx_load(FsqCursor&, int);
int fsq_atx_pos(FsqCursor&, int);
int fsq_atx_head(FsqCursor&, int);
int fsq_atx_find(FsqCursor&, int);
int fsq_atx_tree(FsqCursor&, int);

}  // namespace tmr
