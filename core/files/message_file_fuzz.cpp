// message_file_fuzz.cpp - fuzz target for the message-file readers: any
// bytes as a message file, indexed and looked up by slot (ini_mess,
// get_mess, nxt_mess), looked up by the start-up lookup, and each of its
// lines through the maximum-length prefix rule.
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "core/mem/mem.h"
#include "core/files/message_file.h"
#include "core/files/message_file_line.h"
#include "core/files/seq_file.h"
#include "core/files/volume.h"
#include "tests/support/test_support.h"
#include "tests/support/fuzz_setup.h"

namespace {

// A private folder holding lan/FZ for the whole run, removed at exit.
const std::string& tree() {
  static tmr::testkit::TempDir t("tmr_mess_fuzz_");
  static const std::string root = (t.mkdir("lan"), t.path());
  return root;
}

// Zones, volumes (TMRDIR = the private folder) and sequential files, once.
bool start_up() {
  using namespace tmr;
  if (!testkit::fuzz_memory(8192)) return false;
  static tmr::testkit::EnvGuard dir("TMRDIR", tree());
  inivol(nullptr);
  return testkit::fuzz_files();
}

// Every answer of the slot reader is a terminated text of at most 255.
void check(const char* text) {
  if (text != nullptr && std::strlen(text) > 255) std::abort();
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

  static const bool ready = start_up();
  if (ready && ini_mess("FZ") == 0) {
    const int chapters[] = {0, 1, 13, 14, 300};
    for (int c : chapters) {
      for (int n = 0; n < 4; ++n) check(get_mess(0, c, n));
    }
    get_mess(0, 0, 0);
    for (int i = 0; i < 64; ++i) {
      const char* line = nxt_mess(0);
      if (line == nullptr) break;
      check(line);
    }
  }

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
