// channel_internal.h - what the client channel's files share.
#pragma once

#include <cstdint>

namespace tmr {

constexpr int32_t kClientIdent = (1 * 256 + 1) * 65536;  // server kind 1, slot 1

// The client channel's number (the handshake opens it).
void cli_set_chan(int c);
// The session setting of start-up line 13.
void cli_set_setting(int32_t v);

}  // namespace tmr

namespace tmr {
// Keeps the local file server's start-up values (locfshost, locfsqport,
// locfsqon).
void cli_set_locfs(const char* host, int32_t port, int32_t on);
}  // namespace tmr
