// volume_fuzz.cpp - volumes files from arbitrary bytes: every volume kept
// must fit its entry, and mapping names over them must fit a path.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/mem/mem.h"
#include "core/files/file_name.h"
#include "core/files/volume.h"

using namespace tmr;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int n = vol_load(reinterpret_cast<const char*>(data), size);
  if (n < 0 || n > kVolumeCount - 1) std::abort();
  for (int i = 0; i < kVolumeCount; ++i) {
    if (std::strlen(vol_path(i)) > kFileNameMax) std::abort();
  }
  char out[kFileNameMax + 1];
  const char* names[] = {"@A%APP.TRT/PROC$tra", "@APP..users", "@0%!.lan/FRA"};
  for (const char* name : names) {
    loc_path(name, out);
    if (std::strlen(out) > kFileNameMax) std::abort();
  }
  raz_err();
  return 0;
}
