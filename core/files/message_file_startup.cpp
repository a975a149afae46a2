// message_file_startup.cpp - the start-up message lookup (`err_mess`),
// which serves the earliest failures, before memory zones, volumes and
// sequential files exist.
//
// NOTES
// The file "<dir>/lan/<lang>" is read with the C library's streams. The
// language code comes from outside (the -l option): it is checked before it
// becomes part of a path, so "/" or ".." can never lead elsewhere.
// A chapter shorter than the number asked for answers "Err. No " as a
// missing file does: the next chapter's form-feed line is never an answer.
#include <cstdio>
#include <cstring>

#include "core/mem/mem.h"
#include "core/files/message_file.h"
#include "core/files/message_file_line.h"
#include "core/sys/sys.h"

namespace tmr {

namespace {

char* not_found(char* out, int number) {
  std::snprintf(out, kMessLineMax + 1, "Err. No %d", number);
  return out;
}

// Reads one line (at most 255 characters kept, the rest skipped) without
// its line feed. Returns false at the end of the file or on a read error.
bool next_line(std::FILE* f, char line[kMessLineMax + 1]) {
  int n = 0;
  int c;
  while ((c = std::fgetc(f)) != EOF && c != '\n') {
    if (n < kMessLineMax) line[n++] = static_cast<char>(c);
  }
  line[n] = '\0';
  return !(c == EOF && (n == 0 || std::ferror(f)));
}

}  // namespace

char* err_mess(char* out, int number, const char* lang, const char* dir) {
  if (lang == nullptr || lang[0] == '\0') lang = "FRA";
  if (!mess_lang_ok(lang)) {
    seterr(E_BOUNDS, "err_mess");
    return not_found(out, number);
  }
  char path[kMessLineMax + 1];
  int len = std::snprintf(path, sizeof path, "%s/lan/%s", dir != nullptr ? dir : "", lang);
  if (len < 0 || len >= static_cast<int>(sizeof path)) return not_found(out, number);
  std::FILE* f = sys_fopen(path, "rb");
  if (f == nullptr) return not_found(out, number);

  const int chapter = number < 0 ? kMessChapterSignal : kMessChapterError;
  const long long line_no = number < 0 ? -static_cast<long long>(number) : number;
  char line[kMessLineMax + 1];
  bool found = false;
  int at = 0;  // chapter of the next line
  while (at < chapter && next_line(f, line)) {
    if (mess_is_break(line)) ++at;
  }
  if (at == chapter) {
    long long i = 0;
    while (next_line(f, line) && !mess_is_break(line)) {
      if (i++ == line_no) {
        found = true;
        break;
      }
    }
  }
  std::fclose(f);
  if (!found) return not_found(out, number);
  // The answer: the line with its line feed replaced by "!".
  size_t n = std::strlen(line);
  if (n > kMessLineMax - 1) n = kMessLineMax - 1;
  std::memcpy(out, line, n);
  out[n] = '!';
  out[n + 1] = '\0';
  return out;
}

}  // namespace tmr
