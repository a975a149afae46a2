// error_line.cpp - the error line shown after a chain of failures
// (`errtxt`), the same line with the system's reason (`errline`) and the
// first error's name (`errnam`).
//
// NOTES
// The line is "name : " + the text of the first error (message n of the
// error chapter of message slot 0) + "( code )" for the system errors 23 and
// 25, then, for a name recorded in UCS-2, " : ", a line feed and the name in
// UTF-8; at most 255 characters. This file is kept apart from the error
// routine so that recording errors never depends on message files.
// The state is read before the message lookup, which may itself record a
// read error.
#include <cstdio>
#include <cstring>

#include "core/mem/mem.h"
#include "core/files/message_file.h"
#include "core/text/text.h"
#include "core/sys/sys.h"

namespace tmr {

namespace {

constexpr int kLineMax = 255;
constexpr int kCodeRoom = 249;  // the code is added only to a shorter line

// Appends text to out (holding len characters), within kLineMax.
void add(char* out, int& len, const char* text) {
  while (len < kLineMax && *text != '\0') out[len++] = *text++;
  out[len] = '\0';
}

}  // namespace

void errtxt(char out[256]) {
  out[0] = '\0';
  int len = 0;
  char name[256];
  std::strcpy(name, err_name());
  char16_t namew[256];
  const char16_t* nw = err_namew();
  int k = 0;
  for (; k < kLineMax && nw[k] != 0; ++k) namew[k] = nw[k];
  namew[k] = 0;
  const int32_t first = err_first();
  const int32_t code = err_syscode();

  if (name[0] != '\0') {
    add(out, len, name);
    add(out, len, " : ");
  }
  if (first != 0) {
    add(out, len, get_mess(0, kMessChapterError, first));
    if ((first == E_SYSTEM || first == E_SYSCODE) && len < kCodeRoom) {
      char text[32];
      std::snprintf(text, sizeof text, "( %2d )", static_cast<int>(code));
      add(out, len, text);
    }
  }
  if (namew[0] != 0) {
    add(out, len, " : ");
    add(out, len, "\n");
    wtou8(out + len, namew, kLineMax + 1 - len, nullptr);
  }
}

void errline(char* out, int size) {
  if (size <= 0) return;
  char line[256];
  errtxt(line);
  int32_t first = err_first();
  // Without a message file the text is empty: the number stands for it.
  int len = static_cast<int>(std::strlen(line));
  while (len > 0 && (line[len - 1] == ' ' || line[len - 1] == ':')) line[--len] = '\0';
  if (first != 0 && get_mess(0, kMessChapterError, first)[0] == '\0')
    std::snprintf(line + len, sizeof line - static_cast<size_t>(len), "%sErreur %d", len > 0 ? " : " : "",
                  static_cast<int>(first));
  int code = err_syscode();
  bool from_system = first == E_SYSTEM || first == E_SYSCODE || first == errno_to_error(code);
  if (code != 0 && first != 0 && from_system) {
    std::snprintf(out, static_cast<size_t>(size), "%s: %s", line, sys_reason(code));
  } else {
    std::snprintf(out, static_cast<size_t>(size), "%s", line);
  }
}

void errnam(char out[256]) {
  const char* name = err_name();
  if (name[0] != '\0') {
    std::strncpy(out, name, kLineMax);
    out[kLineMax] = '\0';
    return;
  }
  out[0] = '\0';
  wtou8(out, err_namew(), kLineMax + 1, nullptr);
}

}  // namespace tmr
