// options.cpp - the command-line option parser and the command-line splitter.
//
// NOTES
// - getopt never permutes the words and never answers "?": the first word
//   that is not an option, or an unknown option, ends the parsing and stays
//   where it is, so the caller takes the remaining words from opt_ind on.
#include "core/sys/base/options.h"

#include <cstring>

namespace tmr {

int opt_ind = 1;
int opt_pos = 1;
const char* opt_arg = nullptr;

void opt_reset() {
  opt_ind = 1;
  opt_pos = 1;
  opt_arg = nullptr;
}

static void next_word(int step) {
  opt_ind += step;
  opt_pos = 1;
}

int getopt(int argc, char* const argv[], const char* optstring) {
  if (opt_ind >= argc || argv[opt_ind] == nullptr) return -1;
  const char* word = argv[opt_ind];
  if (word[0] != '-') return -1;
  // A stale position (the caller changed opt_ind) is brought back inside.
  if (opt_pos < 1 || opt_pos > static_cast<int>(std::strlen(word))) opt_pos = 1;
  char c = word[opt_pos];
  if (c == '\0' || c == ':') return -1;
  const char* letter = std::strchr(optstring, c);
  if (letter == nullptr) return -1;

  bool more = word[opt_pos + 1] != '\0';
  if (letter[1] == ':') {
    if (opt_pos == 1 && more) {
      opt_arg = word + 2;
      next_word(1);
    } else {
      if (opt_ind + 1 >= argc || argv[opt_ind + 1] == nullptr) return -1;
      opt_arg = argv[opt_ind + 1];
      next_word(2);
    }
    return static_cast<unsigned char>(c);
  }
  if (more) {
    ++opt_pos;
  } else {
    next_word(1);
  }
  return static_cast<unsigned char>(c);
}

static bool is_blank(char c) { return c == ' ' || c == '\t'; }

int split_args(char* line, char** words, int max) {
  int count = 0;
  char* p = line;
  while (count < max) {
    while (is_blank(*p)) ++p;
    if (*p == '\0') break;
    if (*p == '"' || *p == '\'') {
      char quote = *p++;
      words[count++] = p;
      while (*p != '\0' && *p != quote) ++p;
    } else {
      words[count++] = p;
      while (*p != '\0' && !is_blank(*p)) ++p;
    }
    if (*p == '\0') break;
    *p++ = '\0';
  }
  return count;
}

}  // namespace tmr
