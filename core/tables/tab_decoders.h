// tab_decoders.h - internal to core/tables: the argument decoder of each
// operation slot, for the node tables of tab_dispatch.cpp.
#pragma once

#include "core/tables/tables.h"

namespace tmr {

// The decoder of slot s (0..49); null for slots called without decoder
// (0, 21, 32).
ProtoDecoder slot_decoder(int s);

}  // namespace tmr
