// seq_file.h - sequential files.
//
// Every program reads and writes its plain files through sequential-file
// slots. A slot binds a logical file name (file_name.h) to an open file,
// local or held by the file server of another host, adds a 4096-byte buffer
// used either for read-ahead or for pending writes (never both), and belongs
// to a memory zone: freeing the zone closes its files.
//
// Slots are numbered 1..64; only 1..count are used, count (0..16) being
// configured by tmf_init. Each free slot keeps one operating-system
// descriptor open on the reserve path, so that a file can always be opened
// even when the process is close to its descriptor limit: claiming a slot
// closes its reserve, releasing it opens the reserve again.
//
// Errors: an invalid or free slot gives error 26 named after the operation;
// a full slot table error 60 named by the file's full name. A failed open
// frees the requesting zone unless it is the default zone, so an owner must
// not keep using a zone after a failed open.
//
// NOTES
// A name with a server part goes to that host's file server (connected
// with consrv for kind 6; its requests: remote_file.h).
#pragma once

#include <cstdint>

#include "core/files/file_name.h"
#include "core/mem/mem.h"

namespace tmr {

constexpr int kSeqSlotCount = 64;     // slot numbers 1..64
constexpr int kSeqSlotMaxCount = 16;  // most slots tmf_init allows
constexpr int kSeqBufferSize = 4096;

// Sets the number of usable slots to n (0..16, else error 50 with an empty
// name). New slots each open a reserve descriptor on the reserve path (the
// mapped system error named by the reserve path on failure; the slots opened
// by this call are closed again). Shrinking with a slot in use above n fails
// with error 60 (nothing changed) unless n is 0, which closes every open
// slot. Registers tmf_closez as the zone-freed hook. Also the setter of the
// system variable `tmrmso`.
int tmf_init(int n);

// The end of a session: closes every open slot as tmf_init(0) does (their
// buffers written, files marked for removal removed) and leaves the free
// slots' reserves to the end of the process, or to the exec of a restart
// (they are close-on-exec), which gives them back at once. The count stays:
// a slot freed here holds no reserve, and a later tmf_init sets the table
// as from that count. Nothing is returned.
void tmf_end();

// Sets the reserve path (at most 255 characters; longer is cut, which only
// makes the reserve open fail).
void tmf_resv(const char* path);

// Selects the session's file server: with a host, its file server, which
// checks the folder; without (null or empty), checks the folder locally
// (error 73 named by the folder). On success the default file-server
// channel is that server's channel (0: local).
int tmf_conn(const char* host, const char* folder);

// Opens the file with a stream mode ("r", "w", "a", optional "+", optional
// "b") in a slot owned by `zone`. Returns the slot number. Errors: 26
// "tmf_open" for a stale zone; 60 when no slot is free; the open's error.
// On failure the slot is released and the zone freed unless it is the
// default zone.
int tmf_open(ZoneHandle zone, const FileRef& ref, const char* mode);

// Wraps an open descriptor as a local file named `name` (its ref holds
// only a name of the first three characters; its full name is empty).
// The descriptor is taken over: it is closed on any failure. Failures as
// for tmf_open (error 26 "tmf_sopen" for a stale zone).
int tmf_sopen(ZoneHandle zone, int fd, const char* mode, const char* name);

// Opens a pipe reading the output of `command` (started as the local file
// layer starts commands: popenw32, words without a shell). A null
// host means the default file server, an empty host this machine. Needs two
// free slots while opening (error 60 otherwise). Failures as for tmf_open
// (error 26 "tmf_popen" for a stale zone).
int tmf_popen(ZoneHandle zone, const char* command, const char* mode,
              const char* host);

// Writes pending output and closes the file, removing it when marked
// (tmf_rmclose), and releases the slot. The file is closed and the slot
// released even when the pending output cannot be written. Returns 0 or the
// first error (write, close, remove, then release); a pipe's exit code is
// not passed on, its abnormal end is (error 25).
int tmf_close(int slot);

// Closes every slot owned by `zone` (errors are dropped). The zone-freed
// hook of the zone layer.
void tmf_closez(ZoneHandle zone);

// The position of the next byte to read or write, or error.
int64_t tmf_ftell(int slot);

// Moves to offset from the start (whence 0), the current position (1) or
// the end (2). A relative move inside the read-ahead does not touch the
// file. Returns 0 or error.
int tmf_fseek(int slot, int64_t offset, int whence);

// Byte-range lock between processes: mode 0 unlock, 2 lock, 3 test (leaves
// nothing locked). Returns 1 done, 0 when another process holds the range,
// or error. Leaves the file positioned at `offset`.
int tmf_lock(int slot, int mode, int64_t offset, int64_t length);

// Writes pending output and flushes the file. 0 or error.
int tmf_fflush(int slot);

// Reads one byte: 1, 0 at the end of the file, or error.
int tmf_getc(int slot, char* out);

// Puts back `byte` so that it is read next; only after a byte was read
// (error 26 "tmf_ungetc" otherwise). Returns 1 or error.
int tmf_ungetc(int slot, char byte);

// Reads up to n bytes: the count read (fewer at the end of the file), or
// error.
int tmf_fread(int slot, void* buffer, int n);

// Writes n bytes through the buffer. 0 or error.
int tmf_fwrite(int slot, const void* buffer, int n);

// Reads a line: at most `max` bytes, stopping after the delimiter (which is
// replaced by the terminator) or at the end of the file; `buffer` must hold
// max + 1 bytes. The count of bytes before the terminator goes to `count`
// when not null. Returns the status of the last read: 1 (a byte was read,
// or max bytes were stored), 0 the end of the file, or error. A line longer
// than max comes in pieces.
int tmf_uget(int slot, char* buffer, char delimiter, int max, int* count);

// Writes the text and then the delimiter byte. 0 or error (an invalid slot
// is reported as "tmf_uget").
int tmf_uput(int slot, const char* text, char delimiter);

// The operating-system path of the file on its host in `out` (256 bytes).
// Returns 1 when the file exists, 0 when not, or error (see loc_path).
int tmf_path(const FileRef& ref, char out[256]);

// Status field of a file (see the local file layer): the value, or error.
// Field 0 of a missing file is 0.
int64_t tmf_stat(const FileRef& ref, int field);

// Removes the file. 0 or error.
int tmf_remove(const FileRef& ref);

// Marks the slot's file for removal at close.
void tmf_rmclose(int slot);

// The owning zone (0 for an invalid or free slot); the full name of the file
// (null for an invalid or free slot); 1 when the slot number is 1..64 and
// the slot is in use, else 0.
ZoneHandle tmf_zone(int slot);
// The number of slots configured by tmf_init (0..16).
int tmf_count();
const char* tmf_name(int slot);
int tmf_valid(int slot);

// Runs the command line through /bin/sh and waits for it. Returns its exit
// code; error 25 named by the command when it ended abnormally (killed);
// the mapped system error named by the command when it cannot be run.
int sys_cmd(const char* command);

}  // namespace tmr
