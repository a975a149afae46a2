// file_path.h - files and folders by path, for the rooms above the system
// layer: opening a stream, renaming, testing that a path exists, the
// current folder, making folders.
//
// NOTES
// - Every stream opened here is close-on-exec: commands never inherit it.
// - Failures keep errno for the caller (sys_errno); the functions that
//   return an error number map it with errsys and record the path as the
//   error's name.
#pragma once

#include <cstdio>

namespace tmr {

// Opens the file `path` with the C library's `mode` ("rb", "w", ...; the
// stream is close-on-exec). Returns the stream, or null with errno set.
std::FILE* sys_fopen(const char* path, const char* mode);

// Renames `old_path` to `new_path` (a file already named new_path is
// replaced). Returns 0; the system error (errsys) named by old_path.
int sys_rename(const char* old_path, const char* new_path);

// True when something exists at `path` (a file, a folder, ...).
bool sys_exists(const char* path);

// Writes the current folder into out (`size` bytes, terminated). Returns
// its length; the system error named "getcwd" when it cannot be read or
// does not fit (out is then empty).
int sys_cwd(char* out, int size);

// Resolves `path` to the absolute path it names, as the system would
// follow it: a relative path is taken from the current folder, "." and ""
// components are dropped, ".." goes up, and every symbolic link met is
// replaced by its target (a link whose target is missing included). The
// part of the path that does not exist yet is taken as written. Writes the
// result ("/" for the root) into out (`size` bytes). Returns its length;
// the system error named by the path when a component cannot be examined
// for another reason than its absence, when links loop (more than 40) or
// when the result does not fit.
int sys_resolve(const char* path, char* out, int size);

// Makes the folder `path` and its missing parents (mode 0777 less the
// umask). Returns 0 (also when it exists already); the system error named
// by the path.
int sys_mkdirs(const char* path);

}  // namespace tmr
