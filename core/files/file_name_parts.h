// file_name_parts.h - the parts of a logical name while it is worked on.
//
// Internal to the file-name and volume code: parsing into plain strings,
// the absolute-directory rule, and storing parts into a FileRef's pool.
//
// NOTES
// The parser is a pure function over the text, so that it can be tested and
// fuzzed alone; only storing into a FileRef can fail (pool room).
#pragma once

#include <optional>
#include <string>

#include "core/files/file_name.h"

namespace tmr {

struct NameParts {
  std::optional<std::string> server;
  std::optional<std::string> volume;
  std::optional<std::string> folder;
  std::optional<std::string> directory;
  std::string name;
  std::optional<std::string> suffix;
};

// Splits a name into its parts (a backslash counts as "/").
NameParts fn_split(const char* text);

// True when a rest of a name (after server and volume) is absolute: it
// starts with "/", has ":" as its second character, starts with "./" or
// "../", or is "." or "..".
bool fn_absolute_text(const std::string& text);

// True when a directory part makes the name absolute: present and empty, or
// absolute as a text. An absent directory is relative.
bool fn_absolute_dir(const std::optional<std::string>& directory);

// Clears the ref and stores the parts in its pool; the full name is left
// empty. Returns 0, or error 50 named by `what` when they do not fit (the
// ref is then clear).
int fn_store(FileRef& ref, const NameParts& parts, const char* what);

// As fn_store, and also writes the full name (fn_compose); error 50 named by
// `what` when the full name passes 255 characters.
int fn_make(FileRef& ref, const NameParts& parts, const char* what);

// The full name of the parts: server "@" [volume "%"] [folder "."]
// directory "/" name ["$" suffix]; an absent server is written as empty,
// empty volume, folder and suffix are left out, and the directory is taken
// as it is (no alias mapping).
std::string fn_compose(const NameParts& parts);

}  // namespace tmr
