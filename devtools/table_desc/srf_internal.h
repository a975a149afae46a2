// srf_internal.h - what the readers of a description source share.
#pragma once

#include <cstddef>
#include <string>

#include "devtools/table_desc/table_desc.h"

namespace tmr {

// A bounded reader over the source's bytes.
struct SrfReader {
  const char* p;
  const char* end;
  const char* path;   // names the source in the errors
  const char* begin;  // the source's first byte, to count lines
  const char* item = nullptr;  // where the last line or item read began
  std::string what;            // the item being read, as the errors name it

  // Error 19 named by the path, the line being read and its item
  // ("PATH ligne N (champ NOM : longueur)").
  int fail();
  // Error `number` named by `name`, then the path, line and item
  // ("NAME (PATH ligne N, cle K)").
  int fail_on(int number, const std::string& name);
  // "PATH ligne N" of the last line or item read.
  std::string place() const;
  // One line without its line end (CR LF or LF). Returns 1, 0 at the end of
  // the source, -1 when the line holds more than max characters (unless
  // long_ok: it is then cut to max).
  int line(std::string* out, int max, bool long_ok);
  // One item of a field line, up to a tab or the line end (the delimiter
  // consumed, given in *delim: '\t' or '\n'). Returns 1, 0 at the end of
  // the source, -1 for more than max characters.
  int field_item(std::string* out, int max, int* delim);
  // Passes the rest of the line and its line end.
  void skip_line();
  size_t left() const { return static_cast<size_t>(end - p); }
};

// "%d" of a text: optional blanks, sign and digits, the rest ignored.
// False when no digit comes or the value passes an int.
bool srf_number(const std::string& text, long* out);

// The key count line and the key lines into s->d.keys.
int srf_keys(SrfReader& r, SrfDesc* s);

}  // namespace tmr
