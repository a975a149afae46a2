// message_file_fuzz.cpp - fuzz target for the message-file readers: any
// bytes as a message file, looked up by the start-up lookup, and each of its
// lines through the maximum-length prefix rule.
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "core/error.h"
#include "core/message_file.h"
#include "core/message_file_line.h"

namespace {

// A private folder holding lan/FZ for the whole run, removed at exit.
struct Tree {
  std::filesystem::path dir;
  Tree() {
    std::random_device rd;
    dir = std::filesystem::temp_directory_path() /
          ("tmr_mess_fuzz_" + std::to_string(rd()) + "_" + std::to_string(rd()));
    std::filesystem::create_directories(dir / "lan");
  }
  ~Tree() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

const std::string& tree() {
  static Tree t;
  static const std::string root = t.dir.string();
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tmr;
  if (size > 65536) return 0;
  std::string path = tree() + "/lan/FZ";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  const int numbers[] = {0, 1, 2, 7, 100, -1, -2, -40};
  for (int n : numbers) {
    char out[256];
    std::memset(out, 0x55, sizeof out);
    err_mess(out, n, "FZ", tree().c_str());
    if (std::memchr(out, '\0', sizeof out) == nullptr) std::abort();
  }

  // Each line (cut at 255, as the readers keep it) through the prefix rule.
  std::string text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, std::min<size_t>(end - start, 255));
    char out[256];
    mess_text(out, line.c_str());
    if (std::strlen(out) > 255) std::abort();
    start = end + 1;
  }
  raz_err();
  return 0;
}
