// sessions_file_record_fuzz.cpp - feeds arbitrary bytes as record images to
// the readers of the sessions-file records, and arbitrary counters to the
// numbering: nothing may be read past the image, and every number given
// must belong to its record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/files/sessions_file.h"
#include "core/files/sessions_file_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tmr;
  // An exact-size copy, so that the sanitizer sees any read past the image.
  uint8_t* rec = static_cast<uint8_t*>(std::malloc(size == 0 ? 1 : size));
  if (size > 0) std::memcpy(rec, data, size);
  int32_t number = 0;
  char text[48];
  usr_read_counter(rec, size, &number);
  for (const UsersFieldDesc& d : kUsersFields) {
    size_t cap = 1 + (size % sizeof text);
    int r = usr_read_field(rec, size, d.bit, &number, text, cap);
    if (r == 'c' && std::strlen(text) >= cap) std::abort();
  }
  for (int i = 0; i <= kUsersProcMax + 1; ++i) {
    int32_t pid;
    int r = usr_read_proc(rec, size, i, &pid, text, sizeof text);
    if (r == 1 && std::strlen(text) > kUsersProcTextMax + 1) std::abort();
  }
  if (size >= 12) {
    int32_t v, r, m;
    std::memcpy(&v, rec, 4);
    std::memcpy(&r, rec + 4, 4);
    std::memcpy(&m, rec + 8, 4);
    int32_t next;
    if (users::next_number(v, r, m, &next) == 0) {
      if (next <= 0 || users::record_index(next, m) != r - 1) std::abort();
    }
  }
  std::free(rec);
  return 0;
}
