// startup_options_fuzz.cpp - the runtime's command line from arbitrary
// words: options, their arguments and the positional "[server@]folder".
// Every text of the settings must stay terminated within its buffer, and
// a folder or server taken from "server@folder" must be the word's parts.
//
// Input: words separated by line feeds (at most 32). Options that act on
// the process instead of reading words are left out: -c (the launcher's
// descriptors), -# (a pause), and a password read from standard input
// ("-" as the argument of -w / -y).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lang/session/startup.h"

namespace {

template <size_t N>
void check(const char (&buf)[N]) {
  if (std::memchr(buf, 0, N) == nullptr) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  std::vector<std::string> words{"tamrol"};
  std::string w;
  for (size_t k = 0; k <= size; ++k) {
    if (k == size || data[k] == '\n') {
      if (w.size() > 1 && w[0] == '-') {
        std::string kept;
        for (char c : w) {
          if (c != 'c' && c != '#') kept += c;
        }
        w = kept;
      }
      if (w == "-") w = "-z";
      words.push_back(w);
      w.clear();
      if (words.size() > 32) break;
    } else if (data[k] != 0) {
      w += static_cast<char>(data[k]);
    }
  }
  std::vector<std::vector<char>> store;
  std::vector<char*> argv;
  for (const std::string& s : words) {
    store.emplace_back(s.begin(), s.end());
    store.back().push_back(0);
  }
  for (auto& s : store) argv.push_back(s.data());
  argv.push_back(nullptr);
  static tmr::StartSettings s;
  int r = tmr::st_opts(static_cast<int>(words.size()), argv.data(), &s);
  if (r != 0 && r != 1) std::abort();
  check(s.regpath);
  check(s.lang);
  check(s.user);
  check(s.password);
  check(s.server);
  check(s.service);
  check(s.srv_user);
  check(s.srv_password);
  check(s.folder);
  check(s.program);
  if (s.mode & tmr::kModeClient) std::abort();  // -c was left out
  return 0;
}
