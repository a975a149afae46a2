// wire_reply_write.cpp - the reply stream, serving side: bytes, texts and
// status blocks written at once (the serving side has no output buffer).
#include <cstring>

#include "core/wire/channel.h"
#include "core/wire/channel_state.h"
#include "core/mem/mem.h"
#include "core/wire/wire_io.h"

namespace tmr {

namespace {

int send(ComChannel* ch, const void* p, int n) {
  return n > 0 ? ch->write(ch->reply_w, p, n) : 0;
}

int send2(ComChannel* ch, const uint8_t* head, int hn, const void* data, int dn) {
  int r = send(ch, head, hn);
  return r < 0 ? r : send(ch, data, dn);
}

}  // namespace

int w_byte(int c, int byte) {
  ComChannel* ch = chn_open(c, "w_byte");
  if (ch == nullptr) return -E_INVALID;
  uint8_t b = static_cast<uint8_t>(byte);
  return send(ch, &b, 1);
}

int w_raw(int c, const void* bytes, int n) {
  ComChannel* ch = chn_open(c, "w_raw");
  if (ch == nullptr) return -E_INVALID;
  return send(ch, bytes, n);
}

int w_str(int c, const char* text) {
  ComChannel* ch = chn_open(c, "w_str");
  if (ch == nullptr) return -E_INVALID;
  size_t len = text != nullptr ? std::strlen(text) : 0;
  if (len > static_cast<size_t>(kText1Max)) return seterr(E_BOUNDS, "w_str");
  uint8_t head[1] = {static_cast<uint8_t>(len)};
  return send2(ch, head, 1, text, static_cast<int>(len));
}

int w_stblk(int c, const void* data, int n) {
  ComChannel* ch = chn_open(c, "w_stblk");
  if (ch == nullptr) return -E_INVALID;
  uint8_t head[5] = {static_cast<uint8_t>(n & 0xff)};
  if (n < 0) return send(ch, head, 1);
  head[0] = kStatusOk;
  wire_put32(head + 1, n);
  return send2(ch, head, 5, data, n);
}

}  // namespace tmr
