// file_cut.h - making a file exactly n bytes long without risking its data.
//
// Used when a sequential channel is opened for writing at a position: the
// file keeps its first n bytes and writing goes on at n. A longer file is
// not truncated in place after a copy (a failure in between would lose
// the data): its first n bytes are copied into a new file of the same
// directory, made with a unique name from "openo.XXXXXX", which is written
// out to the disk and then renamed over the original, so that the
// original is replaced as a whole or not at all. A shorter file is
// extended with zero bytes appended in pieces of 1024.
//
// NOTES
// - The replacement takes the original's permission bits.
// - Tests make the n-th write of the copy fail (sys_file_cut_fault).
#pragma once

#include <cstdint>

namespace tmr {

// Makes the file at `path` exactly n bytes long (n >= 0), keeping its
// first min(n, size) bytes. Returns 0, or: the mapped system error named
// by the path when the file cannot be opened, read, written or replaced;
// error 57 named by the path when its size cannot be told; error 24 named
// by the path when the file gives fewer than n bytes while they are
// copied. On failure the file is as it was (an extension may have been
// partly written) and no temporary file is left.
int sys_file_cut(const char* path, int64_t n);

// Test support: the `nth` next write (from 1) of a copy made by
// sys_file_cut fails with errno `code`; nth 0 cancels.
void sys_file_cut_fault(int nth, int code);

}  // namespace tmr
