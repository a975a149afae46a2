// callws_answer_fuzz.cpp - the answer of a web-services server (its head
// body and its outputs block) taken from any bytes into three variables:
// nothing is read past the bytes nor stored past a variable.
//
// Input: 2 bytes, the head's length (cut to what follows); the head; the
// rest is the outputs block.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/err/err.h"
#include "core/mem/mem.h"
#include "core/values/values.h"
#include "lang/vars/vars.h"
#include "ui/remote/remote.h"
#include "tests/support/fuzz_setup.h"

namespace {

struct Vars {
  tmr::VarDesc* d[3] = {};
  bool ok = false;
};

Vars make_vars() {
  using namespace tmr;
  Vars v;
  ZoneHandle z = tmg_new(nullptr, nullptr);
  if (z == 0) return v;
  int cls = cre_class(z, "FZ", kClassPlain, 0, 8, 1);
  if (cls < 0) return v;
  static uint8_t text[64], num[4], arr[12];
  if (add_var(cls, "T", VT_TEXT16, 10, 1, text, nullptr) < 0 ||
      add_var(cls, "N", VT_INT, 0, 1, num, nullptr) < 0 ||
      add_var(cls, "A", VT_INT, 0, 3, arr, nullptr) < 0)
    return v;
  const char* names[3] = {"T", "N", "A"};
  for (int k = 0; k < 3; ++k)
    if (fnd_varer(cls, names[k], &v.d[k]) < 0) return v;
  v.ok = true;
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tmr;
  static bool ready = testkit::fuzz_memory();
  static Vars vars = make_vars();
  if (!ready || !vars.ok || size < 2 || size > 65536) return 0;
  size_t hlen = static_cast<size_t>(data[0] << 8 | data[1]);
  if (hlen > size - 2) hlen = size - 2;
  // Each part in its own buffer of exactly its bytes, so that a read past
  // them is seen.
  std::vector<uint8_t> head(data + 2, data + 2 + hlen);
  std::vector<uint8_t> outs(data + 2 + hlen, data + size);
  ws_fill(head.data(), static_cast<int>(head.size()), outs.data(), static_cast<int>(outs.size()),
          vars.d, 3);
  raz_err();
  return 0;
}
