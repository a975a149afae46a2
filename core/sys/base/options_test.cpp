// options_test.cpp - option parsing and command-line splitting.
#include "core/sys/base/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tmr {
namespace {

struct GetoptCase {
  std::vector<std::string> words;  // argv[1..]
  const char* optstring;
  std::string expected;            // "letter=arg;" per option, then "|" index
};

std::string run_getopt(const GetoptCase& c) {
  std::vector<std::string> store = {"prog"};
  store.insert(store.end(), c.words.begin(), c.words.end());
  std::vector<char*> argv;
  for (auto& s : store) argv.push_back(s.data());
  argv.push_back(nullptr);
  opt_reset();
  std::string out;
  for (int guard = 0; guard < 20; ++guard) {
    opt_arg = nullptr;
    int r = getopt(static_cast<int>(store.size()), argv.data(), c.optstring);
    if (r == -1) break;
    out += static_cast<char>(r);
    if (opt_arg != nullptr) out += "=" + std::string(opt_arg);
    out += ";";
  }
  return out + "|" + std::to_string(opt_ind);
}

TEST(Getopt, Cases) {
  const GetoptCase cases[] = {
      {{"-a", "-b", "x", "-c"}, "ab:c", "a;b=x;c;|5"},
      {{"-bx"}, "ab:c", "b=x;|2"},
      {{"-ab", "y"}, "ab:c", "a;b=y;|3"},
      {{"-abx", "y", "z"}, "ab:c", "a;b=y;|3"},     // x of -abx passed over
      {{"-ac", "file"}, "ab:c", "a;c;|2"},          // grouped, then a word
      {{"-a", "-z", "-c"}, "ab:c", "a;|2"},         // unknown ends at -z
      {{"-a", "app", "-c"}, "ab:c", "a;|2"},        // a word ends parsing
      {{"-"}, "ab:c", "|1"},                        // "-" alone
      {{"--", "-a"}, "ab:c", "|1"},                 // no "--" convention
      {{"-:"}, "a:b", "|1"},                        // ":" is never a letter
      {{"-a", "-b"}, "ab:c", "a;|2"},               // b without its word
      {{}, "ab:c", "|1"},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (auto& w : c.words) joined += w + " ";
    EXPECT_EQ(run_getopt(c), c.expected) << joined;
  }
}

TEST(SplitArgs, Cases) {
  struct Case {
    const char* line;
    int max;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"a \"b c\" d", 10, {"a", "b c", "d"}},
      {"  a\t b  ", 10, {"a", "b"}},
      {"'x y' z", 10, {"x y", "z"}},
      {"ab\"c d", 10, {"ab\"c", "d"}},          // quote inside a word kept
      {"\"\" a", 10, {"", "a"}},                // empty quoted word
      {"\"open to the end", 10, {"open to the end"}},
      {"\"a\"b", 10, {"a", "b"}},               // closing quote ends the word
      {"'it\"s' x", 10, {"it\"s", "x"}},        // other quote inside
      {"a b c d", 2, {"a", "b"}},
      {"", 10, {}},
      {"   ", 10, {}},
  };
  for (const auto& c : cases) {
    std::string line = c.line;
    char* words[16] = {};
    int n = split_args(line.data(), words, c.max);
    std::vector<std::string> got(words, words + n);
    EXPECT_EQ(got, c.words) << c.line;
  }
}

}  // namespace
}  // namespace tmr
