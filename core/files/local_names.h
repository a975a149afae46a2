// local_names.h - local files reached by their logical names: each name
// is mapped to its local path (loc_path, volume.h) and the system layer's
// operation by path runs on it (core/sys/fs/local_file.h).
//
// NOTES
// - Errors are named by the local path, or by the logical name when it maps
//   to no path (an unknown volume letter); a removal's errors by the
//   logical name.
#pragma once

#include <cstdint>

namespace tmr {

// Checks that `folder` lies in a volume (fld_vol), then saves the system
// drive (loc_set_sysdrive). Returns 0, or error 73 named by the folder;
// error 27 named by it for a folder that leaves the installation from the
// root or a volume (vol_inside: "..", "/", a link out), looked for nowhere.
int loc_init(const char* folder);

// Returns 0 when `folder` lies in a volume, else error 73 named by it;
// error 27 as loc_init.
int loc_fldchk(const char* folder);

// Maps logical `name` to a local path and opens it with stream `mode`
// (loc_open_path). Returns the file number or the error.
int loc_open(const char* name, const char* mode);

// Maps `name` and opens it with the open flags `flags` (kOpen*) and the
// permission `perm` (kPerm*) (loc_sopen_path). Returns the file number or
// the error.
int loc_sopen(const char* name, int flags, int perm);

// Status field `field` of the file that logical `name` maps to, in *value
// (loc_stat_path). Returns 0 or the error.
int loc_stat(int field, const char* name, int64_t* value);

// Whether loc_stat's field 0 of `name` would be non-zero, with fewer
// system calls (loc_usable_path): 1, 0, or the error.
int loc_usable(const char* name);

// Removes the file that logical `name` maps to. Returns 0, or the mapped
// error named by the logical name.
int loc_remove(const char* name);

}  // namespace tmr
