// display.cpp - display messages without an answer.
//
//   14/51, 14/52  designation | text
//   14/1/3        text                                  (help)
//   14/1/87       designation | text 1 | text 2 | text 3, then outside the
//                 message: BE32 length | long text in UTF-8 (<= 1501)
//   14/1/71       (level >= 2) designation of the current window | byte:
//                 0 when a number is given, else the key | BE16 number |
//                 text 1 | text 2 | BE16 key + 1024 when key and number
//                 are both given, else 0, 0          code byte: current window
//   14/34         code | text (17) | text (33)          code byte: the code
//   17/67         designation | pcolor byte            (level >= 2)
//   14/26         text (at most 254 bytes)
#include <cstring>

#include "core/wire/wire.h"
#include "core/text/text.h"
#include "ui/channel/channel.h"
#include "ui/messages/messages.h"

namespace tmr {

namespace {

constexpr int kDspLevelCurrent = 2;
constexpr int kLongTextMax = 1501;

int desig_text(int subtype, const FieldDesig* d, const char16_t* text) {
  UiMsg m;
  msg_start(&m, 14, subtype);
  msg_desig(&m, d);
  msg_wstr(&m, text);
  return msg_send(&m, 0);
}

}  // namespace

int fld_txt51(const FieldDesig* d, const char16_t* text) { return desig_text(51, d, text); }
int fld_txt52(const FieldDesig* d, const char16_t* text) { return desig_text(52, d, text); }

int cli_help(const char16_t* text) {
  UiMsg m;
  msg_start(&m, 14, 1);
  msg_byte(&m, 3);
  msg_wstr(&m, text);
  return msg_send(&m, 0);
}

int cli_ltext(const FieldDesig* d, const char16_t* t1, const char16_t* t2, const char16_t* t3,
              const char16_t* longtext) {
  if (cli_level() < kDspLevelCurrent) return 0;
  UiMsg m;
  msg_start(&m, 14, 1);
  msg_byte(&m, 87);
  msg_desig(&m, d);
  msg_wstr(&m, t1);
  msg_wstr(&m, t2);
  msg_wstr(&m, t3);
  int c = cli_chan();
  int r = w_msg(c, 0, m.n, m.b);
  if (r < 0) return r;
  static char utf8[kLongTextMax + 1];
  static const char16_t kEmpty[] = {0};
  int n = wtou8(utf8, longtext != nullptr ? longtext : kEmpty, sizeof utf8, nullptr);
  r = w_qlblk(c, utf8, n);
  if (r < 0) return r;
  return run_srv(c);
}

int cli_info(int key, int number, const char16_t* t1, const char16_t* t2) {
  UiMsg m;
  msg_start(&m, 14, 1);
  msg_byte(&m, 71);
  if (cli_level() >= kDspLevelCurrent) {
    FieldDesig d = win_desig(win_cur());
    msg_desig(&m, &d);
  }
  msg_byte(&m, number != 0 ? 0 : key);
  msg_w16(&m, number);
  msg_wstr(&m, t1);
  msg_wstr(&m, t2);
  msg_w16(&m, key != 0 && number != 0 ? key + 1024 : 0);
  return msg_send(&m, win_cur());
}

int cli_tsu(int code, const char* text17, const char* text33) {
  if (code == 0) return 1;
  UiMsg m;
  msg_start(&m, 14, 34);
  msg_byte(&m, code);
  msg_str(&m, text17);
  msg_str(&m, text33);
  int r = msg_send(&m, code);
  return r < 0 ? r : 1;
}

int cli_color(const FieldDesig* d, int pcolor) {
  if (cli_level() < kDspLevelCurrent) return 0;
  UiMsg m;
  msg_start(&m, 17, 67);
  msg_desig(&m, d);
  msg_byte(&m, pcolor & 0xFF);
  return msg_send(&m, 0);
}

int cli_nap(const char* text) {
  UiMsg m;
  msg_start(&m, 14, 26);
  char t[255];
  std::strncpy(t, text != nullptr ? text : "", sizeof t - 1);
  t[sizeof t - 1] = 0;
  int n = put_str(m.b + m.n, 4 + 254 + 1, t);
  m.n += n;
  return msg_send(&m, 0);
}

}  // namespace tmr
