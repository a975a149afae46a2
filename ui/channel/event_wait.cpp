// event_wait.cpp - the event wait: sending a dialog message and reading the
// client's answer (cli_wait, cli_dlg), and the one-byte answer reader.
//
//   send request (len > 0) --> read answer (cli_rdans)
//        ^                        |
//        |   53/54: serve the web-service request first
//        +-- 53, 54, 255, negative code
//                                 |  0 / 51: signal handler (the client
//                                 |          ended the session)
//                                 v
//                           return the code
//
// NOTES
// - Every length of the answer is checked: the body length L against the
//   kept body (the rest is read and dropped), the designation text of old
//   clients against its 14 bytes, the data against the caller's buffer.
#include <cstring>

#include "core/wire/wire.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "lang/eval/eval.h"
#include "ui/channel/channel.h"

namespace tmr {

namespace {

constexpr int kDesigSize = 18;
constexpr int kDesigText = 14;
constexpr int kCodeBase = 1024;
constexpr int kLevelCurrent = 2;
constexpr int kLevelValues = 64;

WsReqFn g_wsreq = nullptr;
DlgFn g_dlg = nullptr;

// A failed read: the channel's error as it is (a system failure was
// mapped by the channel's read function).
int read_err(int r) { return r; }

void fill_answer(const uint8_t* body, int n, int level, uint8_t* desig, uint8_t* data, int size) {
  const uint8_t* rest = body + 2;
  int left = n - 2;
  if (left < 0) left = 0;
  if (level >= kLevelCurrent) {
    if (left >= 6) {
      std::memcpy(desig, rest, 4);
      int16_t no = static_cast<int16_t>(wire_get16s(rest + 4));
      std::memcpy(desig + kDesigText, &no, 2);
      rest += 6;
      left -= 6;
    }
  } else {
    // A zero-ended big-endian UCS-2 text: its low bytes (14 kept).
    int k = 0, i = 0;
    while (i + 1 < left) {
      int c = (rest[i] << 8) | rest[i + 1];
      i += 2;
      if (c == 0) break;
      if (k < kDesigText - 1) desig[k++] = static_cast<uint8_t>(c);
    }
    rest += i;
    left -= i;
    if (left == 4) {
      int16_t a = static_cast<int16_t>(wire_get16s(rest));
      int16_t b = static_cast<int16_t>(wire_get16s(rest + 2));
      std::memcpy(desig + kDesigText, &a, 2);
      std::memcpy(desig + kDesigText + 2, &b, 2);
      left = 0;
    }
  }
  if (size >= 2) {
    wire_put16(data, left);
    if (size - 2 >= left && left > 0) std::memcpy(data + 2, rest, static_cast<size_t>(left));
  }
}

}  // namespace

void cli_set_wsreq(WsReqFn fn) { g_wsreq = fn; }
void cli_set_dlg(DlgFn fn) { g_dlg = fn; }

int cli_rdans(int chan, TypedValue* value, uint8_t* desig, uint8_t* data, int size, int* out) {
  int level = chnver(chan);
  int r = r_val(chan, value);
  if (r < 0) return read_err(r);
  if (level > kLevelValues) {
    uint8_t count = 0;
    if ((r = r_byte(chan, &count)) < 0) return read_err(r);
    for (int i = 0; i < count; ++i) {
      EvalTemp extra;
      if ((r = r_val(chan, &extra.v)) < 0) return read_err(r);
    }
  }
  int len;
  uint8_t head[2];
  if (level >= kLevelCurrent) {
    if ((r = r_raw(chan, head, 2)) < 0) return read_err(r);
    len = wire_get16u(head);
  } else {
    if ((r = r_raw(chan, head, 1)) < 0) return read_err(r);
    len = head[0];
  }
  static uint8_t body[kCliAnswerMax];
  int keep = len < kCliAnswerMax ? len : kCliAnswerMax;
  if ((r = r_raw(chan, body, keep)) < 0) return read_err(r);
  if (len > keep) {
    uint8_t piece[256];
    for (int left = len - keep; left > 0;) {
      int take = left < 256 ? left : 256;
      if ((r = r_raw(chan, piece, take)) < 0) return read_err(r);
      left -= take;
    }
  }
  int code = keep >= 2 ? wire_get16s(body) : -1;
  if (code >= kCodeBase) code -= kCodeBase;
  if (desig != nullptr) std::memset(desig, 0, kDesigSize);
  uint8_t scratch[kDesigSize];
  if (data != nullptr && size > 0) std::memset(data, 0, static_cast<size_t>(size));
  fill_answer(body, keep, level, desig != nullptr ? desig : scratch, data, data != nullptr ? size : 0);
  if ((code == 53 || code == 54) && g_wsreq != nullptr)
    g_wsreq(code, body + (keep > 8 ? 8 : keep), keep > 8 ? keep - 8 : 0);
  *out = code;
  return 0;
}

int cli_wait(const uint8_t* req, int len, TypedValue* value, uint8_t* desig, uint8_t* data,
             int size) {
  int chan = cli_chan();
  if (chnptr(chan) == nullptr) return seterr(E_CHANNEL, "cli_wait");
  int code_byte = desig != nullptr ? desig[0] : 0;
  for (;;) {
    if (len > 0) {
      int r = w_req(chan, code_byte, req, len);
      if (r < 0) return r;
    }
    int code = 0;
    int r = cli_rdans(chan, value, desig, data, size, &code);
    if (r < 0) return r;
    if (code == 0 || code == 51) sig_hnd(code == 0 ? kSigEnd : kSigHup);
    if (code == 53 || code == 54 || code == 255 || code < 0) continue;
    return code;
  }
}

int cli_dlg(const uint8_t* msg, int len, TypedValue* value, uint8_t* desig, uint8_t* data,
            int size) {
  if (g_dlg != nullptr) return g_dlg(msg, len, value, desig, data, size);
  return cli_wait(msg, len, value, desig, data, size);
}

int cli_rdbyte() {
  uint8_t b;
  int r = r_byte(cli_chan(), &b);
  if (r < 0) return r;
  return static_cast<int8_t>(b);
}

}  // namespace tmr
