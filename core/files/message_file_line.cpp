// message_file_line.cpp - the rules of message files that need no file:
// language codes (`mess_lang_ok`) and the maximum-length prefix of a line.
//
// NOTES: the digits are read without overflow: any value above 255 counts
// as 255, the size of the answer.
#include "core/files/message_file_line.h"

#include "core/files/message_file.h"

namespace tmr {

bool mess_lang_ok(const char* code) {
  if (code == nullptr) return false;
  int n = 0;
  for (; code[n] != '\0'; ++n) {
    char c = code[n];
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok || n == kMessLangMax) return false;
  }
  return n > 0;
}

char* mess_text(char* out, const char* line) {
  int d = 0;
  int max = 0;
  while (line[d] >= '0' && line[d] <= '9') {
    if (max <= kMessLineMax) max = max * 10 + (line[d] - '0');
    ++d;
  }
  const char* text = line;
  if (line[d] == '\t') {
    text = line + d + 1;
    if (max == 0 || max > kMessLineMax) max = kMessLineMax;
  } else {
    max = kMessLineMax;
  }
  int i = 0;
  for (; i < max && text[i] != '\0'; ++i) out[i] = text[i];
  out[i] = '\0';
  return out;
}

}  // namespace tmr
