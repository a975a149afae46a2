// wire_reply_read.cpp - the reply stream, requesting side: bytes, texts
// and status blocks. Each read first sends the pending output, so that a
// request still in the buffer cannot wait for its own answer (r_str
// excepted, as its callers have nothing pending).
#include "core/wire/channel.h"
#include "core/wire/channel_debug.h"
#include "core/wire/channel_state.h"
#include "core/mem/mem.h"
#include "core/wire/wire_io.h"

namespace tmr {

namespace {

constexpr int kRepDropPiece = 255;

// The open channel c with its pending output sent; null with the error in
// *err.
ComChannel* flushed(int c, const char* routine, int* err) {
  ComChannel* ch = chn_open(c, routine);
  if (ch == nullptr) {
    *err = -E_INVALID;
    return nullptr;
  }
  *err = w_flush(c);
  return *err < 0 ? nullptr : ch;
}

int recv(ComChannel* ch, void* p, int n) {
  if (n <= 0) return 0;
  int r = ch->read(ch->reply_r, p, n);
  if (r >= 0) chn_dbgblk(ch, '<', p, n);
  return r;
}

}  // namespace

int r_byte(int c, uint8_t* byte) {
  int r;
  ComChannel* ch = flushed(c, "r_byte", &r);
  return ch == nullptr ? r : recv(ch, byte, 1);
}

int r_raw(int c, void* buffer, int n) {
  int r;
  ComChannel* ch = flushed(c, "r_raw", &r);
  return ch == nullptr ? r : recv(ch, buffer, n);
}

int r_str(int c, char* buffer) {
  ComChannel* ch = chn_open(c, "r_str");
  if (ch == nullptr) return -E_INVALID;
  uint8_t n = 0;
  int r = recv(ch, &n, 1);
  if (r >= 0) r = recv(ch, buffer, n);
  if (r < 0) return r;
  buffer[n] = '\0';
  return n;
}

int r_stblk(int c, void* buffer, int size) {
  int r;
  ComChannel* ch = flushed(c, "r_stblk", &r);
  if (ch == nullptr) return r;
  uint8_t status = 0;
  if ((r = recv(ch, &status, 1)) < 0) return r;
  if (status != kStatusOk) return status - 256;
  uint8_t len[4];
  if ((r = recv(ch, len, 4)) < 0) return r;
  int32_t n = wire_get32(len);
  if (n <= 0) return 0;
  // Pieces of at most `size` bytes into the start of the buffer; a buffer
  // of no room reads into a piece of its own, so the block is still read
  // whole and the stream stays in step.
  uint8_t drop[kRepDropPiece];
  uint8_t* into = size > 0 ? static_cast<uint8_t*>(buffer) : drop;
  int piece = size > 0 ? size : kRepDropPiece;
  for (int32_t left = n; left > 0;) {
    int take = left < piece ? left : piece;
    if ((r = recv(ch, into, take)) < 0) return r;
    left -= take;
  }
  if (n > size) return seterr(E_BOUNDS, "");
  return n;
}

}  // namespace tmr
