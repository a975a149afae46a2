// registry.h - the configuration registry and its copy into the environment.
//
// A registry holds named values under keys reached by a textual path such
// as "HKEY_LOCAL_MACHINE/Software/Tamrol/Tamrol/TMRDIR" (the last element
// is the value name). On Linux the registry is a directory tree:
//
//   root                  $TMRREG, else /etc/tamrol/registry
//   key                   a directory below the root (the root keys
//                         HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT,
//                         HKEY_CURRENT_USER, HKEY_USERS are directories
//                         of the root)
//   values of a key       the file "values" of the key's directory, one
//                         value a line, kept in file order:
//       NAME=text         a string
//       NAME%=text        an expandable string: each %VAR% is replaced by
//                         the environment variable VAR when it is set
//       NAME:TYPE=data    another type: TYPE is dword, qword, binary,
//                         multi or none (never copied as a string)
//       # ...             a comment; empty lines are passed over
//
// NOTES
// - Key elements and value names are matched without regard to ASCII case
//   (an exact match is tried first), as the registry's names are.
// - Key elements "", "." and ".." are refused: a path never leaves the root.
// - A value name holds neither "=" nor ":"; the text is the rest of the line
//   (a carriage return before the line feed is dropped).
// - A values file larger than kRegFileMax bytes, or with a line of another
//   form, cannot be read (the key's values are a registry failure).
#pragma once

#include <cstddef>

namespace tmr {

// Value types, numbered as the registry numbers them.
constexpr int kRegNone = 0;
constexpr int kRegString = 1;    // NAME=
constexpr int kRegExpand = 2;    // NAME%=
constexpr int kRegBinary = 3;    // NAME:binary=
constexpr int kRegDword = 4;     // NAME:dword=
constexpr int kRegMulti = 7;     // NAME:multi=
constexpr int kRegQword = 11;    // NAME:qword=

constexpr size_t kRegValueMax = 256;       // regval's result buffer
constexpr size_t kRegFileMax = 1 << 20;    // largest values file read
constexpr size_t kRegDirMax = 1024;        // longest key directory path

// An open key: the path of its directory.
struct RegKey {
  char dir[kRegDirMax];
};

// One value of a values file, pointing into the parsed bytes (not
// terminated: `name_len` and `data_len` give the lengths).
struct RegValue {
  const char* name;
  size_t name_len;
  int type;
  const char* data;
  size_t data_len;
};

// Opens the key that `path` names: its first element must be one of the
// four root keys (exact), every further element up to the last "/" a
// sub-key. Returns the value name (the text after the last "/", inside
// `path`) and fills `key`; null when the root is unknown, a key does not
// exist (or is refused), or the directory path does not fit.
const char* regkey(const char* path, RegKey* key);

// Reads the value `path` names as text into a static buffer of
// kRegValueMax bytes (overwritten by each call): a string is copied, an
// expandable string expanded. Null on any failure (no key, no such value,
// another type, a value or expansion that does not fit). Records nothing.
const char* regval(const char* path);

// Converts the raw value `raw` of type `type` into `out` (`size` bytes): a
// string is copied, an expandable string expanded with the current
// environment. Returns 0 when done; a positive count (the bytes, with the
// terminator, that the result needs) when it does not fit in `size` (out
// then holds nothing useful); -1 with the saved system code EINVAL for any
// other type.
int regstr(const char* raw, int type, size_t size, char* out);

// Parses the next value line of a values file held in buf[0..len), starting
// at *pos (comments and empty lines are passed over). Returns 1 with the
// value in `out` and *pos moved past its line, 0 at the end of the bytes,
// -1 for a line of another form (*pos then at that line). Records nothing.
int reg_next(const char* buf, size_t len, size_t* pos, RegValue* out);

// Copies the values of key "HKEY_LOCAL_MACHINE/Software/" + `subpath`
// ("Tamrol/Tamrol" when `subpath` is null or empty) into the environment,
// in file order: a variable already set keeps its value, except PATH, which
// the registry replaces; expandable strings are expanded. Returns 0, also
// when the key does not exist (nothing copied); -1 when the values cannot
// be read, a value is of another type than string (saved system code
// EINVAL), or a variable cannot be set; variables set so far stay set.
// Runs once at start-up, before anything reads the environment.
int regenv(const char* subpath);

}  // namespace tmr
