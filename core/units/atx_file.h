// atx_file.h - the archive files over the local file layer.
//
// The archive's data and index files are local files (core/sys/fs/local_file.h)
// addressed by their file numbers. These wrappers are what the archive
// reader and writer use, so that both reach the files, and lock them, the
// same way.
//
// Locks are the local file layer's byte-range locks (open-file-description
// locks, taken beyond the data): the writer holds bytes 0-11 of the data
// file while it changes the data file, and an index entry's 18 bytes while
// it changes that entry (atx_format.h). Both need files open for reading
// and writing.
#pragma once

#include <cstdint>

#include "core/files/files.h"

namespace tmr {

// Opens the local file of `ref` (its full name) with stream mode `mode`.
// Returns the file number, or the local file layer's error (a missing file
// read: error 20).
int atx_fopen(const FileRef& ref, const char* mode);

// Reads up to n bytes: the count read (fewer at the end), or error.
int atx_fread(int fn, void* buf, int n);

// Writes n bytes. 0 or error.
int atx_fwrite(int fn, const void* buf, int n);

// Moves to `offset` from the start (whence 0), the current position (1) or
// the end (2). 0 or error.
int atx_fseek(int fn, int64_t offset, int whence);

// The current position, or error.
int64_t atx_ftell(int fn);

// Writes out the stream's buffer. 0 or error.
int atx_fflush(int fn);

// The size of the file (the file is left at its end), or error.
int64_t atx_fsize(int fn);

// Lock mode 2 takes, 0 releases, 3 tests (leaving it free) the archive lock
// (bytes 0-11 of data file `fn`). Returns 1 done, 0 when the range is held
// through another open of the file, or error (loc_lock).
int atx_lock(int fn, int mode);

// The same for the index entry at byte `entry` of index file `fn`.
int ind_lock(int fn, int64_t entry, int mode);

}  // namespace tmr
