// tab_decoders.h - internal to core/tables: the argument decoder of each
// operation slot, for the node tables of tab_dispatch.cpp.
#pragma once

#include <cstdint>

#include "core/tables/tables.h"

namespace tmr {

// ---- shared by the decoders (req_decode.cpp, tab_decoders.cpp) ----

// Text areas of the decoded arguments.
constexpr int kDecArea = 256;

// The reply channel of the request being decoded.
int dec_reply();
// Writes the result byte of r and returns r.
int dec_answer(int r);
// The result byte, then (on success) the 4-byte big-endian value.
int dec_answer_long(int r, int32_t out);

// The operation of a slot, typed by its signature.
template <typename F>
F dec_as(ProtoFn h) {
  return reinterpret_cast<F>(h);
}

// The decoder of slot s (0..49); null for slots called without decoder
// (0, 21, 32).
ProtoDecoder slot_decoder(int s);

}  // namespace tmr
