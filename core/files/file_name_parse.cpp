// file_name_parse.cpp - splitting a logical name into its parts.
//
// server@volume%folder.directory/name$suffix, every part optional:
//   1. server: the text before the first "@";
//   2. volume: in the rest, the text before the first "%", unless the rest
//      is absolute;
//   3. folder: unless the rest is absolute, the text before the first "."
//      after the rest's first character (the dot is dropped);
//   4. directory: the text up to the last "/" (without it); a rest that is
//      only "/" gives "/", a drive "X:" alone gives "X:/", and "X:/" stays;
//   5. name: the remainder; the text after its first "$" is the suffix.
//
// NOTES
// A backslash anywhere counts as "/".
#include <cstring>

#include "core/files/file_name_parts.h"

namespace tmr {

bool fn_absolute_text(const std::string& t) {
  if (t.empty()) return false;
  if (t[0] == '/') return true;
  if (t.size() >= 2 && t[1] == ':') return true;
  if (t.compare(0, 2, "./") == 0 || t.compare(0, 3, "../") == 0) return true;
  return t == "." || t == "..";
}

bool fn_absolute_dir(const std::optional<std::string>& directory) {
  if (!directory) return false;
  return directory->empty() || fn_absolute_text(*directory);
}

// Splits the directory off `rest`, leaving the name (and suffix) in it.
static std::optional<std::string> split_directory(std::string& rest) {
  if (rest == "/") {
    rest.clear();
    return std::string("/");
  }
  if (rest.size() == 2 && rest[1] == ':') {
    std::string drive = rest + "/";
    rest.clear();
    return drive;
  }
  if (rest.size() == 3 && rest[1] == ':' && rest[2] == '/') {
    std::string drive = rest;
    rest.clear();
    return drive;
  }
  size_t slash = rest.rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  std::string directory = rest.substr(0, slash);
  rest.erase(0, slash + 1);
  return directory;
}

NameParts fn_split(const char* text) {
  NameParts p;
  std::string rest = text ? text : "";
  for (char& c : rest) {
    if (c == '\\') c = '/';
  }
  size_t at = rest.find('@');
  if (at != std::string::npos) {
    p.server = rest.substr(0, at);
    rest.erase(0, at + 1);
  }
  if (!fn_absolute_text(rest)) {
    size_t pct = rest.find('%');
    if (pct != std::string::npos) {
      p.volume = rest.substr(0, pct);
      rest.erase(0, pct + 1);
    }
  }
  if (!fn_absolute_text(rest) && rest.size() > 1) {
    size_t dot = rest.find('.', 1);
    if (dot != std::string::npos) {
      p.folder = rest.substr(0, dot);
      rest.erase(0, dot + 1);
    }
  }
  p.directory = split_directory(rest);
  size_t dollar = rest.find('$');
  if (dollar != std::string::npos) {
    p.suffix = rest.substr(dollar + 1);
    rest.erase(dollar);
  }
  p.name = rest;
  return p;
}

char* fn_parse(FileRef& ref, const char* text) {
  if (fn_store(ref, fn_split(text), text) < 0) return nullptr;
  return ref.name;
}

}  // namespace tmr
