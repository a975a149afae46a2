// loc_table.h - one local table file (text or binary) open in the session:
// its state and the operations the two in-process drivers share.
//
// NOTES
// - Reads go forward only: first (rewind) and next. The read position is
//   kept apart from the write position: an insert always appends (seek to
//   the end), and the next read goes on where the last read stopped.
// - A table open for writing holds an exclusive lock on its file (byte
//   range lock of the system layer) from open to close, so two sessions
//   never interleave records or lose the binary table's record count; the
//   count is read only once the lock is held.
// - A table name is a plain name or the full name of its description
//   (folder, directory FIL, name): another directory, "/" in the name,
//   ".." or a backslash are refused before FIL/<name>.dat is built.
#pragma once

#include <cstdint>

#include "core/mem/mem.h"
#include "data/local_tables/tiv_format.h"

namespace tmr {

constexpr int kLocRead = 8;    // open flag: read
constexpr int kLocWrite = 4;   // open flag: write
constexpr int kLocTableNameMax = 255;

struct LocTable {
  int kind;                    // 0 text, 1 binary
  char name[kLocTableNameMax + 1];
  char path[256];              // logical full name of FIL/<name>.dat
  int fn;                      // local file number, 0 when closed
  int flags;                   // kLocRead | kLocWrite
  int32_t reclen;              // R
  uint8_t* rec;                // record image, R + 1 bytes
  int nfields;
  LocField* fields;            // binary tables: the field layout
  int32_t count;               // binary tables: the record count
  uint8_t* enc;                // binary tables: the encoding buffer
  int enclen;                  // its size (the largest encoded record + 1)
  int64_t rdpos;               // where the next read starts
  bool wrote;                  // the stream was last written
  int8_t counter;              // records read since the first
};

// Checks a table name and builds the logical name of FIL/<name>.dat into
// out (256 bytes); `folder` is the folder context ("" = the default).
// Returns 0; error 26 named by the name for an empty name, a directory
// other than FIL, "..", a backslash; the name-building errors.
int lt_path(const char* name, const char* folder, char out[256]);

// Opens table `name` of `kind` (0, 1) with the open flags (read 8, write
// 4; 0 = from the file's permissions), a record of reclen bytes and, for
// a binary table, its n fields (copied). Everything is allocated in
// `zone`. A table open for writing waits for the exclusive lock of its
// file (up to `wait_ms`), then (binary) reads the record count.
// Returns 0. Errors: 26 named by the name (bad name, bad record length or
// field layout); the open's mapped system error named by the path; 43
// named by the name when the lock is still held elsewhere after the wait;
// 19 named by the name for a binary file shorter than its count;
// memory errors. On failure nothing stays open.
int lt_open(LocTable* t, int kind, const char* name, int flags, int32_t reclen,
            const LocField* fields, int n, ZoneHandle zone, int wait_ms);

// Reads a record into t->rec: mode 0 first, 2 next (other modes: error 4
// named "rd_tif" / "rd_tiv"). Records whose final byte is 0 are skipped.
// Returns 0 found, 4 end of the table; error 19 named by the table for a
// stored length beyond the encoding buffer or a record that does not
// decode; read errors named by the table.
int lt_read(LocTable* t, int mode);

// Appends the record image `rec` (reclen bytes): text tables write it and
// LF; binary tables its encoded form (length, bytes, LF) and count it.
// Returns 0; error 27 named by the table when it is not open for writing;
// write errors named ".dat" / ".dt2".
int lt_insert(LocTable* t, const uint8_t* rec);

// Number of records: file size / (R + 1) for a text table (error named
// "nr_tif" when the size cannot be had), the count for a binary table.
int lt_count(LocTable* t, int32_t* out);

// Closes the table: a binary table open for writing first writes its
// count back into bytes 0-3; the lock goes with the file. Returns 0 or the
// first error (the file is closed in every case).
int lt_close(LocTable* t);

// Creates FIL/<name>.dat in `folder` empty (text) or with a zero count
// (binary), mode 0666 less the umask. Returns 0 or the error.
int lt_create(int kind, const char* name, const char* folder);
// Removes FIL/<name>.dat of `folder`. Returns 0 or the error.
int lt_drop(const char* name, const char* folder);
// Permission bits of FIL/<name>.dat: 4 read, 2 write, 1 execute; 0 when
// missing or a directory.
int lt_exists(const char* name);
// Renames FIL/<old>.dat to FIL/<new>.dat in `folder`, and for a text table
// FIL/<old>.lob too (its failure ignored). Returns 0 or the error.
int lt_rename(int kind, const char* old_name, const char* new_name, const char* folder);

struct CodeUnit;
// Duplicate check: reads every record and checks that the value of each of
// the `count` keys of the key list at `root` in u (key nodes, parts 114
// over field references 336: byte offset, length) occurs once. Returns 0;
// error 92 named by the first key whose value occurs twice; 26
// "lt_dupchk" for a key list that names nodes outside the unit or bytes
// outside the record; read errors.
int lt_dupchk(LocTable* t, const CodeUnit* u, int root, int count);

}  // namespace tmr
