// textbuf.h - growable 8-bit text buffers (`TextBuf`).
//
// The text is a block of the buffer's memory zone, zero-terminated; the
// capacity (at most 0x7fff) does not count the terminator. The TextBuf
// itself is usually embedded in another structure.
#pragma once

#include <cstdint>

#include "core/mem/mem.h"

namespace tmr {

struct TextBuf {
  char* text;       // zero-terminated
  uint16_t len;     // characters
  uint16_t cap;     // characters, terminator not counted
  ZoneHandle zone;  // owning zone
};

constexpr int kTextBufMax = 0x7fff;

// Initialises *buf with capacity n in `zone` (zone 0: a new zone, made with
// `tmg_new` without callbacks): the text gets n + 1 bytes and is empty.
// Returns 0; n outside 0..0x7fff: error 31 "varinit"; a failure to make the
// zone or the text returns the last error negated (a zone made here is freed
// again). On failure *buf is left empty (null text, zone 0).
int varinit(ZoneHandle zone, TextBuf* buf, int n);

}  // namespace tmr
