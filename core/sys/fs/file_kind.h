// file_kind.h - the kind of a file from its status mode bits.
//
// The local file layer gives a file's mode bits as status field 1
// (loc_stat, tmf_stat); callers above the system layer ask here what kind
// of file they describe instead of decoding them.
#pragma once

#include <cstdint>

namespace tmr {

// True when `mode` (status field 1 of a file) is that of a regular file;
// false for a directory, a FIFO, a device or a socket.
bool sys_mode_regular(int64_t mode);

}  // namespace tmr
