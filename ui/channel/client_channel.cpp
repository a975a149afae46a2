// client_channel.cpp - the client channel's state (its number, the session
// mode word, the setting of the start-up lines, the designation form the
// handshake chose) and closing the channel at the end of the session.
#include <cstdio>
#include <cstring>

#include "core/wire/wire.h"
#include "core/mem/mem.h"
#include "ui/channel/channel_internal.h"
#include "ui/channel/channel.h"
#include "ui/decode/decode.h"

namespace tmr {

namespace {

constexpr int kWindowFirst = 1;

int g_chan = -1;
int32_t g_mode = 0;
int32_t g_setting = 0;

}  // namespace

void cli_set_chan(int c) { g_chan = c; dfc_set_chan(c); }
void cli_set_setting(int32_t v) { g_setting = v; }
void cli_set_mode(int32_t mode) { g_mode = mode; }

int cli_chan() { return g_chan; }
int32_t cli_mode() { return g_mode; }
int cli_level() { return g_chan >= 0 ? chnver(g_chan) : 0; }
int32_t cli_setting() { return g_setting; }

int cli_end(int code, const uint8_t* body, int n) {
  int c = g_chan;
  if (c < 0 || chnptr(c) == nullptr) return 0;
  int r = w_req(c, code, body, n);
  int f = w_flush(c);
  if (r >= 0) r = f;
  if (chnptr(c)->kind != kChanMemory) clscfd(c);
  chnfree(c);
  cli_set_chan(-1);
  return r < 0 ? r : 0;
}

int cli_close(int end) {
  const uint8_t body[] = {14, 21, static_cast<uint8_t>(end)};
  int w = win_cur();
  return cli_end(w != 0 ? w : kWindowFirst, body, sizeof body);
}

}  // namespace tmr
