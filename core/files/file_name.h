// file_name.h - logical file names.
//
// A file is named independently of where an installation keeps it:
//
//     server@volume%folder.directory/name$suffix
//
// server    host whose file server holds the file (empty: this machine);
// volume    one letter naming a root directory of the installation
//           (see volume.h);
// folder    an application folder, or "!" for the system folder (the
//           installation root);
// directory a path inside the folder ("/" separates; a backslash is read
//           as "/");
// suffix    becomes the file's extension.
//
// A directory is absolute when it is empty but present, starts with "/",
// has ":" as its second character (a drive form, kept for compatibility and
// mapped without its drive), or starts with "./" or "../" (or is "." or
// ".."); an absolute name takes no volume and no folder.
//
// NOTES
// A FileRef keeps its parts in a small pool of its own. Copying a FileRef
// (constructor, assignment, fn_copy) re-points the parts into the copy's
// pool, so a copy never refers to another FileRef's memory. Do not copy one
// with memcpy.
// A part or a full name that does not fit is an error (50), never cut: a
// cut name would silently designate another file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tmr {

constexpr int kFileRefPool = 254;   // bytes of the part pool
constexpr int kFileNameMax = 255;   // characters of a full name (and a path)
constexpr int kFolderNameMax = 12;  // characters of a folder name

struct FileRef {
  // Each points into `pool` (zero-terminated), or is null when the part is
  // absent. A present part may be empty.
  char* server = nullptr;
  char* volume = nullptr;
  char* folder = nullptr;
  char* directory = nullptr;
  char* name = nullptr;
  char* suffix = nullptr;
  uint8_t used = 0;            // pool bytes taken
  char pool[kFileRefPool] = {};
  char full[kFileNameMax + 1] = {};  // canonical full name (fn_build)

  FileRef() = default;
  FileRef(const FileRef& other);
  FileRef& operator=(const FileRef& other);
};

// Empties the ref: every part absent, pool and full name empty.
void fn_clear(FileRef& ref);

// Stores a copy of `text` in the ref's pool and returns it. Fails, returning
// null with error 50 named by the text, when the text is longer than n - 1
// characters or does not fit in the pool's remaining room; the pool is left
// as it was.
char* fn_put(FileRef& ref, const char* text, size_t n);

// Clears the ref and parses `text` into its parts (the full name is left
// empty). Returns the name part (present, possibly empty), or null with
// error 50 when the parts do not fit in the pool (the ref is then clear).
char* fn_parse(FileRef& ref, const char* text);

// Builds a ref and its full name from `name`, taking what the name lacks
// from the defaults:
//   directory  the default directory (when not empty); a default directory
//              starting with "!" names a directory of the system folder;
//   server, volume, folder
//              from `context` ("server@volume%folder"), else the default
//              server (null: none) and the first letter of the default
//              volume; a name starting with "!" takes the context "sys";
//   suffix     the default suffix (when not empty).
// The directory goes through the directory aliases (volume.h). A folder
// without server takes its server from the folder table. An empty folder is
// searched for in the folder table: the first folder holding the file is
// taken (result 1), else the session's folder (result 0). With a folder
// given (or none, for an absolute directory) the result is 2. Null texts
// count as empty.
// Errors: 50 named by the name when a part or the full name does not fit
// (the ref is then clear); errors of the path mapping of a searched folder
// are passed on.
int fn_build(FileRef& ref, const char* default_dir, const char* name,
             const char* default_suffix, const char* context,
             const char* default_volume, const char* default_server);

// Copies `src` into `dst`, its parts re-stored in dst's pool. Returns 0.
int fn_copy(FileRef& dst, const FileRef& src);

// Copies the full name up to its first "$" (the suffix dropped) into `out`,
// at most n - 1 characters, and returns `out`. n must be at least 1.
char* fn_nosfx(const FileRef& ref, char* out, size_t n);

// The short name of a process for messages: the folder, "." and the name
// when the name's folder differs from the session's folder (folder-table
// entry 0), else the name alone. Writes at most 255 characters and a
// terminator. Returns 0, or error 50 when `name` cannot be parsed (out is
// then empty).
int fn_short(char out[kFileNameMax + 1], const char* name);

// Renames a file (operating-system paths). Returns 0, or the mapped system
// error recorded with the old path as name.
int fn_rename(const char* old_path, const char* new_path);

}  // namespace tmr
