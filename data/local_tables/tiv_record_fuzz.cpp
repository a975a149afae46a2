// tiv_record_fuzz.cpp - libFuzzer target over the reading of binary-table
// records: a stored record against a layout of every field type.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/mem/mem.h"
#include "core/values/values.h"
#include "data/local_tables/tiv_format.h"

namespace {

// 306 x2 size 5, 370 size 3, 378 size 2, 302, 380 size 0, 307.
const tmr::LocField kFields[] = {{0, tmr::VT_TEXT8, 5, 2},    {10, tmr::VT_TEXTZ, 3, 1},
                                 {14, tmr::VT_TEXT16, 2, 1},  {20, tmr::VT_INT, 0, 1},
                                 {24, tmr::VT_BINARY, 0, 1},  {1048, tmr::VT_DATE, 0, 1}};
constexpr int kRec = 1052;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static uint8_t rec[kRec + 1];
  rec[kRec] = 0xA5;  // guard: never written
  if (size > 4096) return 0;
  int r = tmr::tiv_decode(data, static_cast<int>(size), kFields, 6, rec, kRec, "fuzz");
  if (rec[kRec] != 0xA5) __builtin_trap();
  // An open table's decoding, with the element sizes worked out before,
  // gives the same result and the same record.
  static uint8_t same[kRec + 1];
  same[kRec] = 0xA5;
  int32_t elem[6];
  for (int i = 0; i < 6; i++) elem[i] = tmr::valsiz(kFields[i].type, kFields[i].size);
  int r2 = tmr::tiv_decode(data, static_cast<int>(size), kFields, elem, 6, same, kRec, "fuzz");
  if (r2 != r || same[kRec] != 0xA5 || (r == 0 && std::memcmp(rec, same, kRec) != 0))
    __builtin_trap();
  if (r == 0) {
    // What decodes encodes again within the largest record.
    static uint8_t out[4096];
    int max = tmr::tiv_maxlen(kFields, 6, kRec);
    if (tmr::tiv_encode(rec, kRec, kFields, 6, out, max) < 0) __builtin_trap();
  }
  tmr::raz_err();
  return 0;
}
