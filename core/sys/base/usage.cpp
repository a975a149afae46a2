// usage.cpp - the usage request and the refusal of an unknown option.
#include "core/sys/base/usage.h"

#include <cstdio>
#include <cstring>

#include "core/sys/base/options.h"

namespace tmr {

// Only the first word counts: a later "-h", or a word such as "-hx", is not a usage request, and a
// null first word is none either.
bool opt_help(int argc, char* const argv[]) {
  if (argc < 2 || argv[1] == nullptr) return false;
  return std::strcmp(argv[1], "-?") == 0 || std::strcmp(argv[1], "-h") == 0;
}

int opt_refused(const char* program, int argc, char* const argv[], const char* optstring) {
  // Nothing is refused when getopt stopped past the last word, on a word not starting with '-', or
  // on a lone "-".
  if (opt_ind >= argc || argv[opt_ind] == nullptr) return 0;
  const char* word = argv[opt_ind];
  if (word[0] != '-' || word[1] == '\0') return 0;
  // opt_pos is taken as the letter's index only when it falls inside the word (for example 2 in
  // "-ab"); otherwise the letter just after '-' is used.
  int at = opt_pos >= 1 && opt_pos < static_cast<int>(std::strlen(word)) ? opt_pos : 1;
  char c = word[at];
  const char* letter = c == ':' ? nullptr : std::strchr(optstring, c);
  // A letter followed by ':' in optstring takes a value, so stopping on it means the value was
  // missing: with "o:" and the word "-o" the result is 2.
  if (letter != nullptr && letter[1] == ':') {
    std::fprintf(stderr, "%s : valeur manquante pour -%c\n", program, c);
    std::fflush(stderr);
    return 2;
  }
  std::fprintf(stderr, "%s : option inconnue -%c\n", program, c);
  std::fflush(stderr);
  return 1;
}

}  // namespace tmr
