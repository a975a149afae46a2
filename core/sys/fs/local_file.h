// local_file.h - local file operations and byte-range locks.
//
// The local side of the sequential-file operations: a table of open
// standard streams addressed by small file numbers (1..63; 0 is never
// handed out), the operations on them, the status of a file by name, and
// byte-range locks between processes. A file number is what a sequential
// slot, or a remote client of the file server, holds as its handle.
//
// Errors: every operation on a file number reports a system failure as the
// mapped errno (errsys) recorded with the entry's path as name, and returns
// it negated; a file number that is not open is error 26 named by the
// operation ("loc_close", "loc_fread", ...).
//
// Byte-range locks. A range (offset, length) of a file is never locked on
// its data bytes but on the same length at 2^32 + offset, so that locks
// never hinder reading or writing the data; one guard byte at 2^33, taken
// exclusively (waiting) around every lock operation, makes each
// test-then-lock atomic between processes. A holder keeps a shared lock on
// its range, which any exclusive attempt (lock or test, through any other
// open of the file, in this process or another) finds busy. The locks are
// open-file-description locks (F_OFD_SETLK): they belong to the open file,
// not to the process, so closing another descriptor of the same file does
// not release them; the system releases them when the file is closed or the
// process ends. A session proves that it is alive this way.
//
// NOTES
// - Every file opened here is close-on-exec: commands never inherit it.
// - Paths use "/"; a logical name is mapped by loc_path (core/files).
// - Locking needs a file open for reading and writing ("r+", "w+", "a+").
#pragma once

#include <cstdint>
#include <cstdio>

namespace tmr {

constexpr int kLocCount = 64;       // entries; 1..63 can be open
constexpr int kLocPathMax = 255;    // longest path kept in an entry
constexpr int kSysDriveMax = 15;    // longest system drive kept

// Entry kinds.
constexpr int kLocFree = 0;
constexpr int kLocFile = 1;
constexpr int kLocPipe = 2;

// Lock modes.
constexpr int kLockRelease = 0;  // unlock the range
constexpr int kLockTake = 2;     // lock the range (any mode but 0 and 3)
constexpr int kLockTest = 3;     // test the range, leaving it free

// Offsets of the lock ranges and of the guard byte.
constexpr int64_t kLockBase = int64_t{1} << 32;
constexpr int64_t kLockGuard = int64_t{1} << 33;

// Open flags of loc_sopen, as the file-server requests carry them.
constexpr int kOpenRdonly = 0x0000;
constexpr int kOpenWronly = 0x0001;
constexpr int kOpenRdwr = 0x0002;
constexpr int kOpenAppend = 0x0008;
constexpr int kOpenCreat = 0x0100;
constexpr int kOpenTrunc = 0x0200;
constexpr int kOpenExcl = 0x0400;
constexpr int kOpenText = 0x4000;    // no effect on Linux
constexpr int kOpenBinary = 0x8000;  // no effect on Linux
// Permission bits of loc_sopen: without kPermWrite the new file is read-only.
constexpr int kPermRead = 0x0100;
constexpr int kPermWrite = 0x0080;

// Saves the system drive (environment variable SYSTEMDRIVE, at most 15
// characters, empty when unset); loc_init (core/files) calls it.
void loc_set_sysdrive();

// The system drive saved by loc_init ("" before, and normally on Linux).
const char* loc_sysdrive();

// The operations on local files by path. The logical names are mapped to
// paths above this layer (core/files: loc_open, loc_sopen, loc_stat,
// loc_remove), which give the name each error is recorded under.

// Opens `path` with stream `mode` ("r", "w" or "a", optionally followed by
// "+" and "b"/"t", which are passed over). Returns the file number; the
// mapped error named by err_name (a missing file read: error 20); error 26
// named by err_name for another mode; error 29 named by err_name when all
// 63 entries are in use.
int loc_open_path(const char* path, const char* err_name, const char* mode);

// Opens `path` with the open flags `flags` (kOpen*) and the permission
// `perm` (kPerm*) for a created file; the stream's mode is "w" when the
// flags truncate, "a" when they append, else "r" or "w" by the access
// mode, followed by "+" for reading and writing. Returns the file number
// or the error as loc_open_path.
int loc_sopen_path(const char* path, const char* err_name, int flags, int perm);

// Wraps the open descriptor `fd` as a stream with `mode`, under `name`.
// Returns the file number; on failure `fd` is closed and the error is
// named by `name` (error 26 for a refused mode, 29 when the table is full).
int loc_fdopen(const char* name, int fd, const char* mode);

// Opens a pipe reading the output of `command` (popenw32). Returns the
// file number, or the error of popenw32 (error 29 named by the command when
// the table is full; the command is then not started).
int loc_popen(const char* command, const char* mode);

// Closes file number `fn`; the entry is freed in every case. For a file: 0
// or the mapped error. For a pipe: the command's exit code (0 when the
// command could not be waited for because it is gone: ECHILD); error 25
// named by the command when it ended abnormally (by a signal).
int loc_close(int fn);

// Stores the stream's position in *pos. Returns 0 or the error.
int loc_ftell(int fn, int64_t* pos);

// Moves the stream: `whence` 0 from the start, 1 from the current
// position, 2 from the end (another value: error 26). Returns 0 or error.
int loc_fseek(int fn, int whence, int64_t offset);

// Writes out the stream's buffer. Returns 0 or the error.
int loc_fflush(int fn);

// Non-zero when the stream has met the end of the file; 0 otherwise (also
// for a file number that is not open, with error 26 recorded).
int loc_feof(int fn);

// Reads up to `n` bytes into `buf`: one byte is read as a single character.
// Returns the count read (0 at the end, short near it), or the error when
// the stream reports one; n < 0 is error 26.
int loc_fread(int fn, int n, void* buf);

// Reads the bytes before the next `delim` into `out`, at most `max` of them
// (max >= 0; no terminator is added); the delimiter is consumed, not stored,
// and nothing is read once max bytes are stored. The count stored goes to
// *stored. Returns 1 when the delimiter or the max-th byte ended the read, 0
// when the end of the file came first, or the error the stream reports (the
// bytes read before it are stored and counted); max < 0 is error 26. The
// stream moves exactly as the same bytes read one by one with loc_fread.
int loc_fgetline(int fn, char delim, int max, char* out, int* stored);

// Writes `n` bytes of `buf`. Returns 0 or the error; n < 0 is error 26.
int loc_fwrite(int fn, const void* buf, int n);

// Writes out the stream's buffer and then the file's data to the disk
// (fsync). Returns 0 or the error.
int loc_fsync(int fn);

// Writes out the stream's buffer, cuts the file to `size` bytes and puts
// the stream at `size`. Returns 0 or the error (size < 0: error 26).
int loc_ftrunc(int fn, int64_t size);

// Reads up to n bytes at `offset` straight from the file, past the
// stream's buffer and without moving the stream. Returns the count read
// (short at the end of the file) or the error.
int loc_pread(int fn, int64_t offset, int n, void* buf);

// Writes the n bytes of `buf` at `offset` straight to the file, past the
// stream's buffer and without moving the stream (the stream must hold no
// bytes of that range: a writer by position reads by position too).
// Returns 0 or the error; n < 0 or offset < 0 is error 26.
int loc_pwrite(int fn, int64_t offset, const void* buf, int n);

// The file's size in *size, its stream's buffer written out first.
// Returns 0 or the error.
int loc_fsize(int fn, int64_t* size);

// What tells one state of a file from another: the file itself (device,
// inode), its size, and its last change and status change in nanoseconds.
// Two equal stamps of one file show that nothing was written to it in
// between, up to the clock's step (a write in the same step of the
// system's file clock as the stamp, which keeps the size, is not seen).
struct LocStamp {
  int64_t dev = 0, ino = 0, size = -1, mtime_ns = 0, ctime_ns = 0;
  bool operator==(const LocStamp&) const = default;
};

// The stamp of file `fn` in *stamp, its stream's buffer written out first.
// Returns 0 or the error.
int loc_fstamp(int fn, LocStamp* stamp);

// Applies lock `mode` to the range (offset, length) of file `fn`: 0
// releases it, 3 tests it (leaving it free), any other mode locks it. The
// stream is first positioned at `offset` (through the stream, so its
// buffer stays consistent), and stays there. Returns 1 done, 0 busy (the
// range is held through another open of the file, in this process or
// another), or an error: 26 named "loc_lock" for a length below 1 or a
// range outside 0..2^32; the mapped error named by the path for a failed
// seek or lock (a file not open for reading and writing: error 25).
int loc_lock(int fn, int mode, int64_t offset, int64_t length);

// Status field `field` of the file at `path`, in *value: 1 mode bits, 2
// serial number, 3 device, 4 device of a special file, 5 link count, 6
// owner, 7 group, 8 size, 9 last access time, 10 last data change time,
// 11 last status change time (times in seconds since 1970); 0 and any
// other field: 0 for a directory, else 4 readable + 2 writable + 1
// executable (by this process). A missing file gives 0 for field 0; every
// other failure is the mapped error named by err_name (a missing file:
// error 20). Returns 0 or the error.
int loc_stat_path(int field, const char* path, const char* err_name, int64_t* value);

// Whether field 0 of loc_stat_path would be non-zero: 1 when the file at
// `path` is there, is not a directory, and this process may read, write
// or execute it; 0 when not. The access checks stop at the first one
// granted. Errors as loc_stat_path's.
int loc_usable_path(const char* path, const char* err_name);

// Removes the file at `path`. Returns 0, or the mapped error named by
// err_name.
int loc_remove_path(const char* path, const char* err_name);

// The first free entry number 1..63, or 0 when every entry is in use.
int loc_free();

// The lock primitive on descriptor `fd` for the range (kLockBase + offset,
// length): takes the guard byte at kLockGuard exclusively (waiting), then
// mode 0 releases the range; mode 3 tries to take it exclusively (without
// waiting) through a second open of the file and releases it at once; any
// other mode does the same and then takes it shared through `fd`; the
// guard is released. Returns 0; -1 with the saved system code EAGAIN when
// the range is busy, -1 with the saved system code set to the errno of any
// other failure. Offsets are not checked here (loc_lock checks them).
int loc_lockf(int fd, int mode, int64_t offset, int64_t length);

// The stream of file number `fn`, or null when it is not open.
std::FILE* loc_stream(int fn);

// The kind of entry `fn` (kLocFree for a number out of range).
int loc_kind(int fn);

}  // namespace tmr
