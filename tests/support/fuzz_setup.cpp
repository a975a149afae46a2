// fuzz_setup.cpp - the set-up fuzz targets share.
#include "tests/support/fuzz_setup.h"

#include "core/files/seq_file.h"
#include "core/wire/channel.h"
#include "core/wire/wire_io.h"
#include "tests/support/temp_dir.h"

namespace tmr::testkit {

bool fuzz_memory(int kb) {
  static const bool ready = Ini_malloc(kb, kZoneBackSystem) == 0;
  return ready;
}

bool fuzz_comms() {
  static const bool ready = inicom(nullptr, nullptr) >= 0;
  return ready;
}

bool fuzz_files() {
  static const bool ready = [] {
    tmf_resv("/dev/null");
    return tmf_init(4) == 0;
  }();
  return ready;
}

const std::string& fuzz_folder(const char* tag) {
  static TempDir dir(tag);
  return dir.path();
}

ZoneHandle fuzz_channel(int c, int32_t ident) {
  ZoneHandle z = tmg_new(nullptr, nullptr);
  if (z == 0) return 0;
  int idx[2];
  if (alccbuf(z, idx, 2) < 0 ||
      crechn(c, ident, z, kChanMemory, idx[1], idx[1], idx[0], idx[0], 0, nullptr) < 0) {
    tmg_free(z);
    return 0;
  }
  return z;
}

bool fuzz_feed(int c, const uint8_t* data, size_t size) {
  int n = static_cast<int>(size);
  return w_raw(c, data, n) >= 0 && w_qraw(c, data, n) >= 0;
}

}  // namespace tmr::testkit
