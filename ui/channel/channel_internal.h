// channel_internal.h - what the client channel's files share.
#pragma once

#include <cstdint>

namespace tmr {

constexpr int32_t kClientIdent = (1 * 256 + 1) * 65536;  // server kind 1, slot 1

}  // namespace tmr
