// loc_table.h - one local table file (text or binary) open in the session:
// its state and the operations the two in-process drivers share.
//
// NOTES
// - Reads go forward only: first (rewind) and next. The read position is
//   kept apart from the write position: an insert always appends (seek to
//   the end), and the next read goes on where the last read stopped.
// - A writer holds the exclusive lock of its file (byte range lock of the
//   system layer) from its first record after a commit to its next commit
//   or rollback (outside a transaction: to its close), so two sessions
//   never interleave records or lose the binary table's record count; the
//   count and the size are read again once the lock is held.
// - Commits. The file only grows by appending, so a commit is a size: a
//   writer's records count once they lie below the committed end. While a
//   writer has appended anything, FIL/<name>.mrk (the commit mark,
//   tiv_format.h) holds the committed size and count; a commit writes the
//   records out (and syncs them), then the mark, then (binary) the count
//   in bytes 0-3. Readers read the committed records only: a binary table
//   the count of bytes 0-3, a text table the size of the file or the
//   mark's size when the mark exists. A writer that opens the file and
//   finds a mark left (the lock proves its writer gone) cuts the file back
//   to it. Outside a transaction a writer commits at close; inside one
//   (lt_trbegin .. lt_trend) at the transaction's end, and a rollback cuts
//   the file back to the committed end. A table closed inside a
//   transaction with records not committed keeps its file and lock until
//   the end (or until it is opened again in this session).
// - The sync of a commit is skipped when the setting TMRNOSYNC is set.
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
  int32_t* elems;              // and the element size of each field
  int32_t count;               // binary tables: the record count
  uint8_t* enc;                // binary tables: the encoding buffer
  int enclen;                  // the largest encoded record + 1 (the
                               // buffer has 4 bytes more: a read takes
                               // the next record's length along)
  int64_t rdpos;               // where the next read starts
  bool has_ahead;              // binary tables: the stored length of the
  int32_t ahead;               // record at rdpos was read with the record
                               // before it (the stream then stands 4 bytes
                               // past rdpos), and is this
  bool wrote;                  // the stream was last written
  bool at_end;                 // the stream stands at `size` after this
                               // writer's own appends, nothing else done
                               // to it since: an insert needs no seek
  int8_t counter;              // records read since the first
  int wait_ms;                 // how long a writer waits for the lock
  bool locked;                 // the writer holds the lock
  // Writer holding the lock: the file as written and as committed.
  int64_t size;                // end of the file
  int64_t csize;               // end of the committed records
  int32_t ccount;              // binary: committed record count
  bool dirty;                  // records appended since the last commit
  bool marked;                 // the commit mark exists (made by this writer)
  char mark[256];              // logical full name of FIL/<name>.mrk
  // Reader: what the last first read found committed.
  int64_t limit;               // text: end of the committed bytes
  int32_t left;                // binary: committed records not read yet
};

// Checks a table name and builds the logical name of FIL/<name>.dat into
// out (256 bytes); `folder` is the folder context ("" = the default).
// Returns 0; error 26 named by the name for an empty name, a directory
// other than FIL, "..", a backslash; the name-building errors.
int lt_path(const char* name, const char* folder, char out[256]);

// The same for the file of suffix `suffix` beside it (FIL/<name>.<suffix>).
int lt_file(const char* name, const char* folder, const char* suffix, char out[256]);

// Opens table `name` of `kind` (0, 1) with the open flags (read 8, write
// 4; 0 = from the file's permissions), a record of reclen bytes and, for
// a binary table, its n fields (copied). Everything is allocated in
// `zone`. A writer's inserts wait up to `wait_ms` for the lock of the file.
// Returns 0. Errors: 26 named by the name (bad name, bad record length or
// field layout); the open's mapped system error named by the path; 19
// named by the name for a binary file shorter than its count; memory
// errors. On failure nothing stays open.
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
// The first record after a commit takes the lock (lt_take). Returns 0;
// error 27 named by the table when it is not open for writing; 43 named
// by the table when another writer keeps the lock past the wait; write
// errors named ".dat" / ".dt2" (the record written in part is cut off).

// Takes the lock of a writer (waiting up to its wait), cuts off what a
// writer that is gone left beyond its commit, and reads the count and the
// size again. Returns 0; error 43 named by the table; the system errors.
int lt_take(LocTable* t);
int lt_insert(LocTable* t, const uint8_t* rec);
int lt_insert(LocTable* t, const uint8_t* rec);

// Number of records: file size / (R + 1) for a text table (error named
// "nr_tif" when the size cannot be had), the count for a binary table.
int lt_count(LocTable* t, int32_t* out);

// Closes the table. A writer first commits (outside a transaction; a
// failed commit cuts the file back to the last commit) and removes its
// mark; the lock goes with the file. Inside a transaction a writer with
// records not committed hands its file over to the transaction, which
// commits or rolls it back at its end. Returns 0 or the first error (the
// table is closed in every case).
int lt_close(LocTable* t);

// Commits the records t appended (written out and synced; binary: the
// mark, then the count), then lets the lock go. Returns 0; the write or
// sync error named by the table (nothing is committed then, the lock is
// kept).
int lt_commit(LocTable* t);

// Cuts the records t appended since its last commit off the file, then
// lets the lock go. Returns 0 or the error named by the table.
int lt_rollback(LocTable* t);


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
