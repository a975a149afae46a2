// descriptor.h - bare file descriptors.
//
// A few callers hold descriptors that are not streams: the sequential-file
// layer keeps one descriptor in reserve per free slot, so that a file can
// always be opened even when the process is near its descriptor limit.
#pragma once

namespace tmr {

// Opens `path` read-only (close-on-exec). Returns the descriptor, or the
// mapped error named by the path.
int sys_open_readonly(const char* path);

// Closes descriptor `fd`. Returns 0, or the mapped error named "sys_close"
// (the descriptor is gone in either case).
int sys_close(int fd);

}  // namespace tmr
