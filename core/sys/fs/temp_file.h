// temp_file.h - private temporary files.
//
// A temporary copy that only this process reads: made with mkstemp (mode
// 0600) in the temporary directory (TMPDIR, else /tmp), close-on-exec, and
// unlinked at once, so it disappears when its descriptor is closed and no
// other process can open it by name.
#pragma once

namespace tmr {

// Creates an unnamed temporary file whose name started with `prefix` (at
// most 16 characters used). Returns its descriptor (read and write), or
// the mapped system error named "sys_tmpfile".
int sys_tmpfile(const char* prefix);

}  // namespace tmr
