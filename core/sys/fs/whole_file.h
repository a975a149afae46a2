// whole_file.h - reading a whole local file at once (attachments).
#pragma once

#include <string>

namespace tmr {

// Reads the file at `path` (an operating-system path) into *out. Returns
// its size; error 65 named by the path for a file larger than max_bytes;
// the mapped system error named by the path when it cannot be opened or
// read (a missing file: 20). *out is empty on failure.
int sys_read_whole(const char* path, std::string* out, int max_bytes);

}  // namespace tmr
