// dir_reader.h - reading the entries of a directory.
//
// A directory is listed one entry at a time: dir_open, then dir_read until
// it returns 0 (the end of the listing), then dir_close. Each entry gives
// its name and, when asked, whether it is a directory and its last
// modification time. "." and ".." are listed like any other entry.
//
// NOTES
// - An entry is described as it is, never through a symbolic link: a link
//   to a directory is not a directory here (lstat), so a walk built on this
//   reader never descends through a link.
// - The end of the listing is not an error: dir_read returns 0 and records
//   nothing. Only a real failure of the listing is a negative result, so a
//   caller can never mistake a failed read for the end of a directory.
// - An entry that disappears between the listing and the look at its kind
//   or time (removed meanwhile) is passed over: it is no longer there.
// - The handle and its descriptor are the caller's until dir_close; the
//   descriptor is close-on-exec.
#pragma once

#include <cstdint>

namespace tmr {

struct DirHandle;  // opaque: the open listing and the directory's path

constexpr int kDirPathMax = 1023;   // longest directory path
constexpr int kDirNameMax = 255;    // longest entry name

// dir_open flags.
constexpr int kDirNoFollow = 0x1;   // refuse a path whose last part is a link

// Opens the listing of directory `path` ("/" separates; a trailing "/" is
// allowed). With kDirNoFollow a symbolic link as the last part of the path
// is refused as not being a directory. Returns the handle, or null with the
// error recorded and named by the path: 19 when the path is not a
// directory (or is a refused link); 50 when the path is longer than
// kDirPathMax; 31 when the handle cannot be allocated; the mapped system
// error (errsys) when the path cannot be examined or opened (a missing
// path: 20). Nothing stays open on failure.
DirHandle* dir_open(const char* path, int flags = 0);

// Reads the next entry: its name into `name` (`size` bytes with the
// terminator), and when not null, into *is_dir 1 for a directory (not a
// link to one) else 0, and into *mtime the last modification time in
// seconds since 1 January 1970. Returns the name's length + 1; 0 at the
// end of the listing (name empty, nothing recorded); or a negative error:
// 31 named by the entry's name when the name does not fit in `size`; 26
// "dir_read" for a null handle or buffer; the mapped system error named by
// the directory's path when the listing or the look at an entry fails.
// After an error the listing may not go on.
int dir_read(DirHandle* h, char* name, int size, int* is_dir, int64_t* mtime);

// Ends the listing and frees the handle (null is allowed). Returns 0, or the
// mapped system error named by the path when closing fails (the handle is
// freed in every case).
int dir_close(DirHandle* h);

// The path the handle was opened with ("" for null).
const char* dir_path(const DirHandle* h);

// ---- test support ----

// Makes the reading of entries fail with errno `code` after `skip` more
// entries are read, once; `code` 0 cancels. For tests of the callers'
// handling of a failed listing.
void dir_read_fault(int skip, int code);

}  // namespace tmr
