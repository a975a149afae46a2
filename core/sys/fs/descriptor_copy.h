// descriptor_copy.h - a second descriptor of an open file.
//
// NOTES
// - The sequential-file layer holds one descriptor per free slot on the
//   same file; copying one it already holds costs no lookup of the path.
// - Included directly, apart from fs.h, so that only its users depend on it.
#pragma once

namespace tmr {

// Another descriptor (close-on-exec) of the file open on `fd`. Returns it,
// or the mapped error named by `name` (the path fd was opened on).
int sys_dup_fd(int fd, const char* name);

}  // namespace tmr
