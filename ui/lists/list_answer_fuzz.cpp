// list_answer_fuzz.cpp - fuzz target for the reader of the key a client
// answers to a list (lst_answer): any bytes as the answer's data (BE16
// length, then the bytes) against a list that sent two rows (an integer
// key and a text key), and against an old client's list of two columns
// that sent one row as its values. An answer is taken only when it is one
// of the rows sent, byte for byte; nothing is read past the data.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/err/error.h"
#include "tests/support/fuzz_setup.h"
#include "ui/lists/lists.h"

namespace {

// The two keys sent: NUM 3, and the text "ab".
const uint8_t kIntKey[] = {1, 0x2E, 0, 0, 0, 0, 3};
const uint8_t kTextKey[] = {1, 0x7A, 2, 0, 'a', 0, 'b', 0, 0};
// The row of an old client's list: NUM 3 and the text "ab".
const uint8_t kRow[] = {2, 0x2E, 0, 0, 0, 0, 3, 0x7A, 2, 0, 'a', 0, 'b', 0, 0};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tmr;
  if (!testkit::fuzz_memory()) return 0;
  static ListBoxDesc d = [] {
    ListBoxDesc x{};
    x.zone = tmg_new(nullptr, nullptr);
    if (x.zone == 0 || lst_remember(&x, kIntKey, sizeof kIntKey) < 0 ||
        lst_remember(&x, kTextKey, sizeof kTextKey) < 0)
      std::abort();
    return x;
  }();
  static ListBoxDesc old = [] {
    ListBoxDesc x{};
    x.values = true;
    x.ncols = 2;
    x.zone = tmg_new(nullptr, nullptr);
    if (x.zone == 0 || lst_remember(&x, kRow, sizeof kRow) < 0) std::abort();
    return x;
  }();
  // The answer in a buffer of its own size, so that a read past it is seen.
  std::vector<uint8_t> copy(data, data + size);
  uint8_t kv[kKeyValSize];
  const int n = lst_answer(&d, copy.data(), static_cast<int>(copy.size()), kv);
  raz_err();
  if (n > 0) {
    const bool is_int = n == sizeof kIntKey && std::memcmp(kv, kIntKey, sizeof kIntKey) == 0;
    const bool is_text = n == sizeof kTextKey && std::memcmp(kv, kTextKey, sizeof kTextKey) == 0;
    if (!is_int && !is_text) std::abort();
  } else if (n == 0) {
    std::abort();
  }
  const int m = lst_answer(&old, copy.data(), static_cast<int>(copy.size()), kv);
  raz_err();
  if (m >= 0 && (m != sizeof kRow || std::memcmp(kv, kRow, sizeof kRow) != 0)) std::abort();
  return 0;
}
