// trace_file.h - creation of protocol trace files.
//
// A trace file holds what a process exchanges with its peers; it is private
// to the user that runs the process. It is opened here, in the system layer,
// because that takes open flags the standard stream functions cannot give.
//
// NOTES
// - The file is created with mode 0600 and opened with O_NOFOLLOW: a
//   symbolic link at the path is refused, never followed. An older regular
//   file at the path is replaced (truncated) and set to mode 0600.
#pragma once

#include <cstdio>

namespace tmr {

// Opens `path` for writing and reading (as "w+"): created with mode 0600 or
// truncated; a symbolic link or anything but a regular file is refused, as
// is an older file whose mode cannot be set to 0600. Returns the stream, or
// null on any failure (nothing is recorded in the error state: trace
// failures are silent, and nothing is left open).
std::FILE* trace_fopen(const char* path);

// Opens `path` for appending, as the data servers keep their traces and
// logs: created with mode 0600, an older regular file kept and set to
// 0600; a symbolic link at the path or anything but a regular file is
// refused. Returns the descriptor, or -1 on any failure (nothing recorded,
// nothing left open).
int trace_open_append(const char* path);

// The process id, for the names of trace files.
long trace_pid();

}  // namespace tmr
