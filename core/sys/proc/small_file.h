// small_file.h - the whole of a small file read into a buffer: the texts
// of /proc and the name service's files, read with one open and a read or
// two instead of through a stream.
#pragma once

namespace tmr {

// Reads path into buf: at most cap - 1 bytes (cap >= 1), then terminated.
// Returns the bytes read (cap - 1: the file may hold more), or -1 with
// errno set when it cannot be opened or read.
int sys_read_small(const char* path, char* buf, int cap);

}  // namespace tmr
