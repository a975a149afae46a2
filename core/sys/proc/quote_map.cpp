// quote_map.cpp - quote marks of command texts sent to a session launcher.
//
// NOTES
// - A launcher receives a command as one word enclosed in double quotes, so
//   the double quotes of the command travel as single quotes and its single
//   quotes as "#'". A "#" right before a double quote would read back as the
//   mark of a single quote and be lost; mapping towards the launcher keeps
//   such a double quote as it is, which mapping back copies unchanged.
#include "core/sys/proc/command_pipe.h"

namespace tmr {

namespace {

// Appends c to out when there is room for it and a terminator.
bool put(char*& o, char* end, char c) {
  if (o + 1 >= end) return false;
  *o++ = c;
  return true;
}

}  // namespace

char* qt_map(const char* text, char* out, size_t size, int direction) {
  if (size == 0) return nullptr;
  char* o = out;
  char* end = out + size;
  bool ok = true;
  for (const char* p = text; *p != '\0' && ok; ++p) {
    char c = *p;
    if (direction == 0) {
      if (c == '"') {
        ok = put(o, end, (p > text && p[-1] == '#') ? '"' : '\'');
      } else if (c == '\'') {
        ok = (o + 2 < end) && put(o, end, '#') && put(o, end, '\'');
      } else {
        ok = put(o, end, c);
      }
    } else {
      if (c == '#' && p[1] == '\'') {
        ok = put(o, end, '\'');
        ++p;
      } else if (c == '\'') {
        ok = put(o, end, '"');
      } else {
        ok = put(o, end, c);
      }
    }
  }
  *o = '\0';
  return ok ? o : nullptr;
}

}  // namespace tmr
