// seq_channel.h - sequential channels: the language's stream input and
// output.
//
// A process opens up to eight named channels at a time, each on a file
// (through the sequential-file layer, core/files/seq_file.h), on the runtime's
// own standard input and output (file name "*"), or on a TCP connection to
// a host and port. It reads and writes them as records of text fields
// (Rdseq, Wrseq) or as raw stored values (Getseq, Putseq), moves in them
// (Seek) and sets their separators and encoding (Iomode). The statements
// themselves are in seq_channel_exec.h; this header holds the table and
// the primitives they share with the remote-runtime layer and the
// built-ins tmrcio, tmrseek and tmrioa.
//
// Channels are named by at most 4 significant characters (zero-padded,
// compared as one 32-bit key). Default channels have blank names: " " the
// default read channel, "  " the default write channel, "   " the default
// read-write channel. Reads use "   " when it is open, else " "; writes
// "   " when it is open, else "  ".
//
// Each channel lives in a kept memory zone of its own in which its
// sequential file is opened, so that freeing the zone closes the file; the
// table is a slot table (core/mem/slot_table.h) of 8 entries.
//
// Session defaults (system variables of the class S, read at each use):
// `tmrifs` (94) the field separator, `tmrirs` (95) the record separator,
// `tmrium` (93) the encoding byte; `fstat` (41) receives the end-of-file
// flag of the last sequential read. A channel applies a session default
// until Iomode sets its own value.
//
// Encodings (the channel's byte, or the session's when the channel's is
// kEncSession):
//   10  writing: 8-bit, characters of 128 or more as "&#%d;"; reading UTF-8
//   50  8-bit both ways, one byte per character
//   122 writing: UCS-2 big-endian without terminator; reading refused (50)
//   other UTF-8 both ways (1 to 3 bytes per character)
//
// Errors: a channel name that is not open: 24 named by the name; all 8
// entries in use: 85 (empty name); the file errors of the sequential-file
// layer; reads and writes of the standard streams map the system error
// with the channel's name; Seek on the standard streams and a failed flush
// of the standard output: 57.
//
// NOTES
// - One thread: the table, the work buffer and the defaults are the
//   session's.
// - Channel positions are signed 32-bit (the position as the language sees
//   it); the files themselves may be larger.
#pragma once

#include <cstdint>

#include "core/mem/mem.h"

namespace tmr {

constexpr int kSeqChanCount = 8;       // slots 1..8
constexpr int kChanNameLen = 4;     // significant characters of a name
constexpr int kChanWorkSize = 4096; // bytes of the conversion work buffer
constexpr int kChanPathMax = 255;   // characters of a file name or host:port

// Open modes of opn_chan.
constexpr int kChanRead = 1;       // Openi: "r"
constexpr int kChanWrite = 2;      // Openo: "a" (position < 0) or "w"
constexpr int kChanReadWrite = 3;  // Openio: "r+"
constexpr int kSeqChanSocket = 4;     // Opsock: TCP connection to host:port

// Encoding bytes.
constexpr int kEncNcr = 10;        // 8-bit with "&#%d;" above 127
constexpr int kEncByte = 50;       // 8-bit
constexpr int kEncUcs2 = 122;      // UCS-2 big-endian (writing only)
constexpr int kEncSession = 255;   // the session's encoding (tmrium)

// The default channel names.
constexpr const char* kChanDftRead = " ";
constexpr const char* kChanDftWrite = "  ";
constexpr const char* kChanDftBoth = "   ";

// Properties of gt_chaprop.
constexpr int kChanPropPos = 1;
constexpr int kChanPropFile = 2;
constexpr int kChanPropRemote = 3;

// One open channel (a block of its own zone).
struct SeqChan {
  ZoneHandle zone;    // the channel's zone; freeing it closes the file
  char name[5];       // as given, 4 significant bytes, zero-padded
  char fld_sep;       // own field separator (0: none)
  char rec_sep[2];    // own record separator (0: none)
  uint8_t fld_dft;    // 1: the session's field separator applies
  uint8_t rec_dft;    // 1: the session's record separator applies
  uint8_t enc;        // encoding byte, kEncSession for the session's
  int32_t file;       // sequential-file slot, 0 = standard input / output
  int32_t sock;       // the same slot for a socket channel, else 0
  int32_t pos;        // opening position + bytes read or written since
  int32_t remote;     // 1 + the connection (core/wire channel number) of a
                      // remote runtime, 0 for none
};

// ---- table (seq_channel_table.cpp) ----

// Creates the channel table and the work buffer; called once at session
// start. A later call starts an empty table again (channels still open are
// forgotten, not closed: close them first) with a new work buffer. Returns
// 0; error 85 when no slot table can be registered, 31 when the work
// buffer cannot be had.
int ini_chan();

// The slot (1..8) of the open channel called `name` (first 4 characters),
// 0 when none is open under that name (or the table is not made).
int fnd_chan(const char* name);

// The channel of slot 1..8, null for a free or invalid slot.
SeqChan* chn_get(int slot);

// The channel called `name`, or null with error 24 named by the name.
SeqChan* chn_find(const char* name);

// Closes the channel called `name` when it is open. Returns 0 when no such
// channel is open, 1 when it was closed, or the error of cl_iof.
int clo_chan(const char* name);

// Frees the channel's zone (closing its file) and releases slot 1..8.
// Returns 0; error 26 "cl_iof" for a slot that is not in use; 50 "cl_iof"
// for a channel holding a remote connection (closed by the remote-runtime
// layer only). Nothing changes on failure.
int cl_iof(int slot);

// Property of a channel: kChanPropPos the position, kChanPropFile the
// file slot, kChanPropRemote the remote connection; 0 for another
// property, a slot outside 1..8 or a free slot.
int32_t gt_chaprop(int slot, int prop);

// The first three characters of the channel's name into out (4 bytes,
// terminated); empty for a free or invalid slot. Returns out.
char* gt_chanam(int slot, char out[4]);

// The slot of channel number n: n < 0 gives 0; n > 1 gives n - 1; 0 and 1
// give the slot of "   " when it is open, else that of " " (n = 0) or "  "
// (n = 1) (0 when that is not open either).
int cio_slot(int n);

// The default read channel ("   " when open, else " ") and the default
// write channel ("   " when open, else "  ").
const char* chn_dft_read();
const char* chn_dft_write();

// ---- opening (seq_channel_open.cpp) ----

// Opens the channel `name` on `file` in `mode` (kChanRead .. kSeqChanSocket).
// `pos` is the opening position (modes 1 to 3; negative in mode 2 means
// append) or the port (mode 4, where `file` is the host). The file name
// "*" opens the standard input and output (position 0). In mode 2 a
// position n >= 0 leaves the file exactly n bytes long, open for writing at
// n: a shorter file is extended with zero bytes; a longer one is cut by
// copying its first n bytes to a temporary file of the same directory that
// then replaces it, so that a failure at any step leaves the original
// file as it was.
// The caller closes any channel of that name first (clo_chan).
// Returns 0. Errors: 85 (empty name) when all 8 entries are in use; 31 for
// memory; 50 named by the file name for a mode outside 1..4, a name or
// host:port longer than 255 characters, or a negative position in modes 1
// and 3; 57 named by the path when the size of a file opened at a position
// cannot be told; the sequential-file layer's and tcpopn's errors. On
// failure the entry stays free and nothing stays open.
int opn_chan(const char* file, int32_t pos, const char* name, int mode);

// ---- remote runtimes (seq_channel_remote.cpp) ----
//
// A remote-runtime channel reads and writes the connection `conn` itself
// (request stream: w_qraw, r_qraw, w_flush); Seek on it is error 57, and
// cl_iof refuses it (50 "cl_iof") until rrt_drop clears its connection.

// Opens channel `name` on the connection `conn` to a remote runtime.
// Returns the slot (1..8). Errors: 126 named by the name when a channel
// of that name is open (file, socket or remote: nothing of it changes);
// 85 when all 8 entries are in use; 31 for memory; 26 "opn_rrt" for a
// connection number outside the channel table.
int opn_rrt(const char* name, int conn);

// The connection of the remote runtime on channel `name`, -1 when the
// name holds no channel or a channel without remote runtime.
int rrt_conn(const char* name);

// Clears the remote connection of channel `name` and closes the channel
// (the connection itself is the caller's to close). Returns 0 (nothing to
// do when the name holds no channel), or cl_iof's error.
int rrt_drop(const char* name);

// The slot of the channel that holds connection `conn` and its name into
// out (5 bytes, terminated); 0 (out empty) when none does.
int rrt_chan(int conn, char out[5]);

// ---- reading and writing (seq_channel_io.cpp) ----

// Reads one byte of the channel: 1 (and *out), 0 at the end of the file,
// or error (24 named by the name for a channel that is not open; the file
// layer's errors; the standard input's system error with the name). Each
// byte read adds 1 to the position.
int rd_byte(const char* name, char* out);

// Reads up to n bytes: the count read (0 at the end of the file), or
// error as rd_byte. The count is added to the position.
int rd_bytes(const char* name, void* buf, int n);

// Writes n bytes: through the socket slot when set, else the file slot,
// else the standard output. Returns 0 or error; n is added to the position
// on success.
int wr_bytes(const char* name, const void* buf, int n);

// Writes `len` UCS-2 characters of `text` in the channel's encoding (no
// terminator). Returns 0 or error.
int wr_text(const char* name, const char16_t* text, int len);

// Writes the channel's record separator (nothing when it is empty).
int wr_recend(const char* name);

// Writes the channel's field separator (nothing when it is empty).
int wr_fldsep(const char* name);

// Writes out the channel's pending output: the socket slot, else the file
// slot, else the standard output (its failure: error 57). 0 or error.
int flu_chan(const char* name);

// Seek: whence 0 from the start, 1 from the current position, 2 from the
// end. An offset 0 from the current position only flushes (flu_chan).
// Otherwise the position becomes the file's position. Returns 0; error 24
// named by the name for a channel that is not open; 57 (empty name) on the
// standard streams; the file layer's errors.
int sk_chan(const char* name, int whence, int32_t offset);

// Reads one text field into out (room for max + 1 characters; the output
// is terminated). Fields end at the field separator (consumed, not
// stored), at the record separator (consumed; *recend is set to 1), at
// the end of the file, or - without a field separator - after max
// characters (fixed-width fields). Characters beyond max are dropped up to
// the field's end. Returns 1 when a separator, a record end or the width
// ended the field, 0 when the end of the file did; error 24 for a channel
// that is not open, 50 named by the name when its encoding is 122 or a
// UTF-8 sequence is longer than 3 bytes, the read errors.
int rd_field(const char* name, char16_t* out, int max, int* recend);

// ---- session defaults (seq_channel_session.cpp) ----

// The session's field separator (0 when empty), record separator (2
// bytes, 0 where empty) and encoding byte, read from tmrifs, tmrirs and
// tmrium of the class S; a missing class or variable gives the initial
// value (none, "\n", 0). Never fail.
char chn_ses_fs();
void chn_ses_rs(char out[2]);
int chn_ses_enc();

// Sets fstat (41) of the class S to `value` (0 or 1). Returns 0 or the
// store's error.
int chn_set_fstat(int value);

// The session code stored by Setcod (0 until set).
int32_t ses_code();

}  // namespace tmr
