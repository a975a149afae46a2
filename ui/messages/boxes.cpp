// boxes.cpp - message boxes, error boxes, line editing and the system
// messages that wait for a short answer.
//
//   14/1/8   kind + 8 | default answer | text | title | (level >= 2) extra
//            -> dialog answer; the result is the answered value's integer
//   17/18    mode | text  (level >= 2; below: 14/30 | 4 | text), code byte
//            the mode -> dialog answer, its data the edited text (UTF-8)
//   17/5     -> one signed byte
//   17/19    BE16 count of numbers (4 x groups, at most 187 groups) | the
//            numbers as BE16 -> signed group count c | 4c BE16 numbers
//   14/30    designation (level < 2: a byte 2 or 1 first)
#include <cstdio>
#include <cstring>

#include "core/mem/mem.h"
#include "core/files/files.h"
#include "core/sys/sys.h"
#include "core/text/text.h"
#include "core/wire/wire.h"
#include "lang/eval/eval.h"
#include "ui/channel/channel.h"
#include "ui/decode/decode.h"
#include "ui/messages/messages.h"

namespace tmr {

namespace {

constexpr int kLevelCurrent = 2;
constexpr int kAnswerRoom = 1501;
constexpr int kGroupsMax = 187;
constexpr int kValuesMax = 748;
constexpr int kEditMax = 254;

}  // namespace

int cli_box(int kind, const char16_t* title, const char16_t* text, int dflt, int extra) {
  UiMsg m;
  msg_start(&m, 14, 1);
  msg_byte(&m, 8);
  msg_byte(&m, kind + 8);
  msg_byte(&m, dflt);
  msg_wstr(&m, text);
  msg_wstr(&m, title);
  if (cli_level() >= kLevelCurrent) msg_byte(&m, extra);
  EvalTemp value;
  uint8_t desig[sizeof(FieldDesig)] = {};
  static uint8_t answer[kAnswerRoom];
  int r = cli_dlg(m.b, m.n, &value.v, desig, answer, sizeof answer);
  if (r < 0) return r;
  int32_t n = 0;
  if (value.v.type == VT_INT) {
    n = value.v.integer;
  } else if (value.v.type != 0 && exintg(&value.v, &n) < 0) {
    raz_err();
    n = 0;
  }
  return n;
}

namespace {

// An 8-bit text to UCS-2: the texts of the message file are UTF-8, those
// of processes one byte a character; a text that reads as UTF-8 is taken
// as such, any other byte by byte.
void to_ucs2(char16_t* out, const char* text, int n) {
  if (u8tow(out, text, n) < 0) {
    raz_err();
    atostu(out, text, n);
  }
}

}  // namespace

int cli_box8(int kind, const char* title, const char* text, int dflt, int extra) {
  static char16_t t[257], x[257];
  to_ucs2(x, text != nullptr ? text : "", 257);
  if (title != nullptr) to_ucs2(t, title, 257);
  return cli_box(kind, title != nullptr ? t : nullptr, x, dflt, extra);
}

int cli_errtxt(const char* text) {
  int r = cli_box8(2, nullptr, text, 1, 0);
  return r < 0 ? r : 0;
}

int cli_err(int n) {
  char text[256];
  errtxt(text);
  if (n != err_last()) {
    char full[512];
    int k = std::snprintf(full, sizeof full, "%s (%s)", text, get_mess(0, kMessChapterError, n));
    if (k < 0) k = 0;
    if (k > 255) k = 255;
    std::memcpy(text, full, static_cast<size_t>(k));
    text[k] = 0;
  }
  raz_err();
  return cli_errtxt(text);
}

int cli_edit(int mode, char* text) {
  UiMsg m;
  if (cli_level() >= kLevelCurrent) {
    msg_start(&m, 17, 18);
    msg_byte(&m, mode);
  } else {
    msg_start(&m, 14, 30);
    msg_byte(&m, 4);
  }
  msg_str(&m, text);
  EvalTemp value;
  uint8_t desig[sizeof(FieldDesig)] = {};
  desig[0] = static_cast<uint8_t>(mode);
  static uint8_t answer[kAnswerRoom + 2];
  int r = cli_dlg(m.b, m.n, &value.v, desig, answer, sizeof answer);
  if (r < 0) return r;
  if (r == 0) sig_hnd(kSigHup);
  int n = wire_get16u(answer);
  if (n > kAnswerRoom) n = 0;
  char utf8[kAnswerRoom + 1];
  std::memcpy(utf8, answer + 2, static_cast<size_t>(n));
  utf8[n] = 0;
  char out[kEditMax + 1];
  if (u8toa(out, utf8, sizeof out) < 0) {
    raz_err();
    // Not UTF-8: the bytes as they are.
    int k = n < kEditMax ? n : kEditMax;
    std::memcpy(out, utf8, static_cast<size_t>(k));
    out[k] = 0;
  }
  std::memcpy(text, out, std::strlen(out) + 1);
  return r;
}

int cli_inter() {
  UiMsg m;
  msg_start(&m, 17, 5);
  int r = msg_send(&m, 0);
  if (r < 0) return r;
  return cli_rdbyte();
}

int cli_blk(int groups, int32_t* values, int cap) {
  if (groups < 0) groups = 0;
  if (groups > kGroupsMax) groups = kGroupsMax;
  if (cap > kValuesMax) cap = kValuesMax;
  if (4 * groups > cap) groups = cap / 4;
  UiMsg m;
  msg_start(&m, 17, 19);
  msg_w16(&m, 4 * groups);
  for (int i = 0; i < 4 * groups; ++i) msg_w16(&m, values[i]);
  int r = msg_send(&m, 0);
  if (r < 0) return r;
  int chan = cli_chan();
  uint8_t cb;
  if ((r = r_byte(chan, &cb)) < 0) return r;
  int c = static_cast<int8_t>(cb);
  if (c < 0) return seterr(E_BADANSWER, "cli_blk");
  for (int i = 0; i < 4 * c; ++i) {
    uint8_t b[2];
    if ((r = r_raw(chan, b, 2)) < 0) return r;
    if (i < cap) values[i] = wire_get16s(b);
  }
  return c;
}

int zon_msg(uint8_t* buf, int size, const uint8_t* desig) {
  FieldDesig d;
  std::memcpy(&d, desig, sizeof d);
  UiMsg m;
  msg_start(&m, 14, 30);
  if (cli_level() < kLevelCurrent) msg_byte(&m, d.second != 0 ? 2 : 1);
  msg_desig(&m, &d);
  if (m.n > size) return seterr(E_BOUNDS, "zon_msg");
  std::memcpy(buf, m.b, static_cast<size_t>(m.n));
  return m.n;
}

}  // namespace tmr
