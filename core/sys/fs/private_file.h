// private_file.h - files only their owner may read: created with mode 0600.
//
// Files that hold a secret (the connection files with their password
// block) are opened here, so that no other account of the machine can read
// them, whatever the process's umask.
#pragma once

namespace tmr {

// Opens `path` for writing, created when missing and emptied when present,
// with the permissions of its owner only (read and write, mode 0600; an
// existing file gets that mode too). The descriptor is close-on-exec.
// Returns it; the mapped system error named by the path when the file
// cannot be opened or its mode set (nothing stays open then).
int sys_create_private(const char* path);

}  // namespace tmr
