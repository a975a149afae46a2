// answer_channel_testkit.h - a memory channel whose reply stream holds the
// bytes of client answers, for the tests and the fuzz target of the
// answer reader.
#pragma once

#include <cstdint>

#include "core/wire/wire.h"
#include "core/mem/mem.h"

namespace tmr {

// A memory channel at `level` (no after-send callback). Returns its
// number or a negative error.
inline int answer_channel(int level) {
  constexpr int32_t kIdent = (9 * 256 + 9) * 65536;
  int c = chnrsv(kIdent);
  if (c < 0) return c;
  ZoneHandle zone = tmg_new(nullptr, nullptr);
  if (zone == 0) return -E_NOMEM;
  int idx[2];
  int r = alccbuf(zone, idx, 2);
  if (r >= 0) r = crechn(c, kIdent, zone, kChanMemory, idx[1], idx[1], idx[0], idx[0], level, nullptr);
  if (r < 0) {
    tmg_free(zone);
    return r;
  }
  return c;
}

// Empties the reply stream of channel c.
inline void answer_drain(int c) {
  uint8_t b;
  while (r_raw(c, &b, 1) == 0) {
  }
  raz_err();
}

}  // namespace tmr
