// channel_scratch.cpp - the shared scratch buffer that holds long texts
// and binaries while they are received.
//
// NOTES
// - One buffer for the process, in a zone of its own, 4096 bytes at
//   first and grown as needed; it is made again when its zone has been
//   freed. A binary received by r_valb stays in it until the next value.
// - It is a plain zone block rather than a TextBuf, whose capacity stops
//   at 32767: long fields go up to 1 GiB.
#include <cstddef>

#include "core/wire/channel_state.h"
#include "core/mem/mem.h"

namespace tmr {

namespace {

constexpr size_t kScratchStart = 4096;

struct Scratch {
  ZoneHandle zone = 0;
  uint8_t* buf = nullptr;
  size_t cap = 0;
};

Scratch g_scratch;

int memory_error(const char* name) {
  return err_last() > 0 ? -err_last() : seterr(E_NOMEM, name);
}

}  // namespace

uint8_t* chn_scratch(size_t n) {
  Scratch& s = g_scratch;
  if (s.buf == nullptr || tmg_index(s.zone) == 0) {
    s = Scratch{};
    ZoneHandle z = tmg_new(nullptr, nullptr);
    if (z == 0) {
      memory_error("inicom");
      return nullptr;
    }
    size_t cap = n > kScratchStart ? n : kScratchStart;
    auto* p = static_cast<uint8_t*>(tmg_malloc(z, cap));
    if (p == nullptr) {
      memory_error("inicom");
      if (tmg_index(z) != 0) tmg_free(z);
      return nullptr;
    }
    s.zone = z;
    s.buf = p;
    s.cap = cap;
  }
  if (n > s.cap) {
    auto* p = static_cast<uint8_t*>(tmg_realloc(s.zone, s.buf, n));
    if (p == nullptr) {
      memory_error("r_val");
      return nullptr;
    }
    s.buf = p;
    s.cap = n;
  }
  return s.buf;
}

}  // namespace tmr
