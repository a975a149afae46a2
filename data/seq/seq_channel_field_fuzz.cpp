// seq_channel_field_fuzz.cpp - fields read from arbitrary file contents:
// the first four bytes choose the field separator, the record separator
// (two bytes) and the width of the fields and the encoding; the rest is
// the file. Every field must stay within its width.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/mem/mem.h"
#include "core/files/files.h"
#include "data/seq/seq_channel.h"
#include "tests/support/fuzz_setup.h"

namespace {

std::string g_path;

bool setup() {
  if (!tmr::testkit::fuzz_files() || tmr::ini_chan() < 0) return false;
  g_path = tmr::testkit::fuzz_folder("tmrchanfuzz") + "/in";
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = setup();
  if (!ready || size < 4) return 0;
  {
    std::ofstream out(g_path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 4), static_cast<std::streamsize>(size - 4));
  }
  if (tmr::opn_chan(g_path.c_str(), 0, "F", tmr::kChanRead) < 0) {
    tmr::raz_err();
    return 0;
  }
  tmr::SeqChan* c = tmr::chn_get(tmr::fnd_chan("F"));
  c->fld_sep = static_cast<char>(data[0]);
  c->rec_sep[0] = static_cast<char>(data[1]);
  c->rec_sep[1] = static_cast<char>(data[2]);
  c->fld_dft = c->rec_dft = 0;
  c->enc = (data[3] & 0x80) != 0 ? tmr::kEncByte : 0;
  int width = data[3] & 0x7F;
  std::vector<char16_t> out(static_cast<size_t>(width) + 1);
  for (size_t k = 0; k <= size; ++k) {
    int recend = 0;
    int r = tmr::rd_field("F", out.data(), width, &recend);
    if (r <= 0) break;
  }
  tmr::clo_chan("F");
  tmr::raz_err();
  std::remove(g_path.c_str());
  return 0;
}
