// file_name_fuzz.cpp - logical names from arbitrary bytes: parsing,
// building, path mapping and short names must stay within their buffers.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/mem/mem.h"
#include "core/files/file_name.h"
#include "core/files/volume.h"

using namespace tmr;

static void check_ref(const FileRef& ref) {
  for (const char* p : {ref.server, ref.volume, ref.folder, ref.directory, ref.name, ref.suffix}) {
    if (p == nullptr) continue;
    if (p < ref.pool || p >= ref.pool + kFileRefPool) std::abort();
    if (std::strlen(p) > static_cast<size_t>(ref.pool + kFileRefPool - p - 1)) std::abort();
  }
  if (std::strlen(ref.full) > kFileNameMax) std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  const char* t = text.c_str();  // stops at the first zero byte
  FileRef ref;
  fn_parse(ref, t);
  check_ref(ref);
  fn_build(ref, "TRT", t, "tmr", "APP", "A", nullptr);
  check_ref(ref);
  fn_build(ref, t, "P", "", t, t, t);
  check_ref(ref);
  char out[kFileNameMax + 1];
  loc_path(t, out);
  if (std::strlen(out) > kFileNameMax) std::abort();
  fn_short(out, t);
  fn_nosfx(ref, out, sizeof out);
  raz_err();
  return 0;
}
