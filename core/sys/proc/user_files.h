// user_files.h - the name of a user id read from the password file itself,
// where the system's name service would answer from that file anyway.
//
// NOTES
// - The C library's lookup (getpwuid_r) reads the name-service
//   configuration, probes the name-service cache daemon and loads its
//   modules before it reads /etc/passwd: about twenty system calls and a
//   window of the library's code at every session's start. When the
//   configuration names "files" first for passwd (no action after it), no
//   cache daemon listens and /etc/passwd holds a plain entry of the id, the
//   library would return that entry's name: it is read here directly.
// - Every other case is left undecided, and the caller asks the library:
//   no configuration, passwd not first looked up in files or named twice,
//   an action after "files", a cache daemon, the id absent, or any line
//   before the entry the library could read differently (leading blanks,
//   "+" or "-" entries, a user id that is not plain digits, a line too long).
#pragma once

namespace tmr {

struct UserFiles {
  const char* nsswitch;      // the name-service configuration
  const char* passwd;        // the password file
  const char* cache_socket;  // the cache daemon's socket: present = undecided
};

// The system's own paths.
extern const UserFiles kSystemUserFiles;

// Writes the name of user id `uid` into out (`size` bytes, cut and
// terminated) when the files decide it. Returns the name's length (0 for an
// empty name), or -1 when undecided (out is then empty).
int files_user_name(const UserFiles& files, unsigned uid, char* out, int size);

}  // namespace tmr
