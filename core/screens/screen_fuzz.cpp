// screen_fuzz.cpp - fuzz target for the compiled-screen reader: any bytes
// as a compiled screen file, loaded (scr_load) and its records read
// (scr_read); every record of a screen that reads is walked.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/screens/screens.h"
#include "tests/support/fuzz_setup.h"
#include "tests/support/zone_unit.h"

namespace {

const std::string& folder() { return tmr::testkit::fuzz_folder("tmr_screen_fuzz_"); }

// Every number the image hands on lies within its pool.
void check(const tmr::CodeUnit* u, const tmr::ScreenImage& img) {
  auto node = [&](int n) {
    if (n < 0 || n > u->exp.count) std::abort();
  };
  for (int i = 0; i < img.field_count; ++i) {
    node(img.fields[i].pos.second);
    node(img.fields[i].formats);
    if (img.fields[i].actions > u->ins.count) std::abort();
  }
  for (int i = 0; i < img.block_count; ++i) {
    const tmr::ScrBlock& b = img.blocks[i];
    if (b.first_column < 0 || b.first_column + b.columns > img.column_count) std::abort();
    node(b.rows.second);
  }
  for (int i = 0; i < img.column_count; ++i) tmr::scr_name(u, img.columns[i].decl.name);
  for (int i = 0; i < img.text_count; ++i) node(img.texts[i].box);
  for (int i = 0; i < img.box_count; ++i) node(img.boxes[i].parent);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tmr;
  if (!testkit::fuzz_memory() || !testkit::fuzz_files() || size > 1 << 20) return 0;
  std::string path = folder() + "/s.msk";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  FileRef ref;
  if (fn_build(ref, "", (folder() + "/s$msk").c_str(), "", "", "", nullptr) < 0) return 0;
  CodeUnit* u = testkit::zone_unit();
  if (u == nullptr) return 0;
  ZoneHandle z = u->zone;
  if (scr_load(u, ref) == 0) {
    ScreenImage img;
    if (scr_read(u, z, &img) == 0) {
      check(u, img);
      scr_free(z, &img);
    } else if (img.fields != nullptr || img.boxes != nullptr) {
      std::abort();  // a refused screen leaves nothing behind
    }
    tmg_free(z);
  }
  raz_err();
  return 0;
}
