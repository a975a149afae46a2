// call_answer_fuzz.cpp - reading the answer of a call (its head, its
// result and its outputs block) from any bytes never reads past them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/mem/mem.h"
#include "lang/eval/eval.h"
#include "ui/remote/call_codec.h"
#include "tests/support/fuzz_setup.h"

namespace {

int take(void*, int, int, tmr::TypedValue*) { return 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tmr;
  if (size > 65536) size = 65536;
  // Each reader gets its own copy of exactly the bytes given, so that a
  // read past them is seen.
  std::vector<uint8_t> head(data, data + size);
  CallHead h;
  ca_head_get(head.data(), static_cast<int>(head.size()), &h);
  std::vector<uint8_t> outs(data, data + size);
  ca_outs(outs.data(), static_cast<int>(outs.size()), take, nullptr);
  std::vector<uint8_t> val(data, data + size);
  EvalTemp v;
  int used = 0;
  get_callval(val.data(), static_cast<int>(val.size()), &v.v, &used);
  std::vector<uint8_t> desc(data, data + size);
  CallArg args[kCallArgsMax];
  int n = call_desc(desc.data(), static_cast<int>(desc.size()), size % 2 ? 3 : 4, args);
  if (n >= 0) {
    int first = 0;
    call_vals(desc.data(), static_cast<int>(desc.size()), args, n, &first);
  }
  raz_err();
  return 0;
}
