// volume.h - volumes, folders, directory aliases and local paths.
//
// The installation root is the value of the environment variable TMRDIR.
// A volume is a letter naming a root directory; the volumes file
// `tmrvolumes` of the installation root lists them, one a line:
//
//     A:/srv/tamrol/data
//
// (the letter, ":", the root directory). Lines whose second character is
// not ":" are ignored; at most 15 volumes are read (entries 1 to 15). When
// the file cannot be read the only volume is "0" with the installation root
// as its path. Entry 0 is the volume of the session's folder (fldusr).
// Paths use "/"; a backslash is read as "/" and a drive prefix ("D:") is
// dropped.
//
// The folder table lists the session's folder (entry 0) and its parent
// folders (entries 1 to 8), each with the server that holds it (empty for
// this machine); searches stop at the first empty name.
//
// Two directory aliases, keys "ECR" and "MEN": a directory part equal to a
// key is replaced by its value, or kept when the value is empty.
//
// Mapping a logical name to a local path (loc_path):
//   absolute directory:  directory/name.suffix
//   folder "!":          volume-or-root/directory/name.suffix
//   other folder:        volume-path/folder/directory/name.suffix, where a
//                        name without volume takes the first volume holding
//                        the folder's sessions file ".users" (fld_vol), else
//                        the installation root.
// Names are used exactly as spelled (case-sensitive).
#pragma once

#include <cstddef>
#include <string>

namespace tmr {

constexpr int kVolumeCount = 16;  // entry 0 + 15 from the volumes file
constexpr int kFolderCount = 9;   // entry 0 + 8 parent folders
constexpr int kAliasMax = 12;     // characters of an alias value

// Reads TMRDIR (at most 255 characters; unset: empty root) and the volumes
// file of the root; copies the root into `out` (256 bytes) when it is not
// null. Resets volume entry 0. Returns 0; error 50 "TMRDIR" for a value
// longer than 255 characters (the root is then empty, the volumes set up
// as for an unset TMRDIR).
int inivol(char* out);

// Fills volumes 1..15 from the contents of a volumes file (`size` bytes,
// need not be terminated); the root must be set (inivol). Returns the
// number of volumes read; a path longer than 255 characters skips its line.
// With no volume line the only volume is "0" with the root as its path.
int vol_load(const char* text, size_t size);

// The installation root (empty before inivol).
const char* vol_root();

// " (TMRDIR non defini)" when the environment names no installation root
// (TMRDIR unset or empty), else "": the programs append it to the failure
// an unset root causes, so that the reader learns what is missing.
const char* vol_rootnote();

// Volume entry i (0..15): its letter (0 when the entry is empty) and path
// ("" when empty). Out-of-range indexes give 0 and "".
char vol_letter(int index);
const char* vol_path(int index);

// Locates the session's folder: builds the name of its sessions file
// ".users" on `server` (null or empty: this machine); fails with error 73
// named by the folder when that file does not exist. Records the folder and
// its server as folder-table entry 0, selects the server as the session's
// file server (tmf_conn), and returns the index (1..15) of the volume whose
// path holds the file, after making it volume entry 0; 1 when none holds
// it. A folder name longer than 12 characters is error 50 named by the
// name (its first 64 characters and "..." when longer). Errors of the name
// building and of tmf_conn are passed on.
int fldusr(const char* folder, const char* server);

// Maps a logical name of this machine to a local path in `out` (256 bytes).
// Returns 1 when the path exists, 0 when not (out then holds the path, or is
// empty for an unknown volume letter), or error 50 named by the name when
// the path would pass 255 characters (out is then empty).
int loc_path(const char* logical_name, char out[256]);

// loc_path without the look at whether the path exists: 0 (out holds the
// path, or is empty for an unknown volume letter) or error 50 as loc_path.
// For callers whose next step on the path tells them anyway (the local
// names' open, status and removal, the session's reserve path).
int loc_map(const char* logical_name, char out[256]);

// The guard of every name that comes from outside a process (a client's
// request, a wire message, a file's contents, a folder given in the
// environment): 0 when the local `path`, followed as the system follows it
// (".." components, symbolic links, a relative path from the current
// folder), lies in the installation root or in one of the volumes, each of
// them followed the same way. Otherwise error 27 named by `name` (the
// path when null): a path that leaves them, an empty path, a path with a
// control character (bytes 1 to 31 and 127), a path that cannot be
// followed (a loop of links), or no installation at all (TMRDIR unset and
// no volume).
int vol_inside(const char* path, const char* name);

// The same guard narrowed to one folder: 0 when `path`, followed as
// vol_inside follows it, is the installation folder `area` ("tra", "log":
// the folder of that name under the installation root, followed too) or
// lies below it. Otherwise error 27 named by `name` (the path when null),
// for the same reasons as vol_inside.
int vol_within(const char* path, const char* area, const char* name);

// Maps logical `name` to its local path in `out` (loc_map) and checks it
// with vol_inside. Returns 0; loc_map's errors; error 27 named by `name`
// (out is then empty), also for an unknown volume letter.
int loc_guard(const char* name, char out[256]);

// Builds a name (fn_build with default directory `dir`, default suffix
// `suffix` and context `context`, no default volume or server) and checks
// it with loc_guard: for the tools whose folder and file names come from
// their command line. Returns 0, the errors of fn_build, or error 27.
int fn_guard(const char* dir, const char* name, const char* suffix, const char* context);

// The first volume (1..15) under whose path folder/.users exists; 0 when
// none.
int fld_vol(const char* folder);

// Where a folder without volume was looked for and is not an application:
// the folder's directory on each volume, then under the installation root,
// that exists but holds no ".users", each as "DIR/.users absent", joined
// by ", " (each directory once); empty when there is none.
std::string fld_nousers(const char* folder);

// Folder table. fld_set: entry 0..8 takes the name (at most 12 characters)
// and the server (at most 255; null counts as empty). Returns 0, or error 50
// named "fld_set" for a bad index or a text too long (entry unchanged).
int fld_set(int index, const char* name, const char* server);
const char* fld_name(int index);    // "" for an empty or bad entry
const char* fld_server(int index);  // "" for an empty or bad entry

// Directory aliases, index 0 "ECR", 1 "MEN"; other indexes are ignored.
// dir_get: copies the value, or the key when the value is empty, into
// `out` (at least 13 bytes); returns out ("" for a bad index).
char* dir_get(int index, char* out);
// dir_set: sets the value (null: empty). Returns 0, or error 50 named
// "dir_set" when the text passes 12 characters (value unchanged).
int dir_set(int index, const char* text);
// dir_map: writes the mapped directory into `out` (at least 256 bytes, the
// directory being at most 255 characters) and returns the end of the
// output (its terminator).
char* dir_map(const char* directory, char* out);

}  // namespace tmr
