// windows.cpp - the window messages (the window stack they keep is the
// client channel's, ui/channel/window_stack.cpp).
//
//   14/60  designation of the window | mode byte | (level < 2) previous
//          window byte                              answer: one byte
//   14/20  designation of the window
//   14/22  BE32 window | 1                          (level < 2, after 14/20)
//   14/51  designation | text (14/50 below level 2)
#include <cstring>

#include "core/mem/mem.h"
#include "core/text/text.h"
#include "ui/channel/channel.h"
#include "ui/decode/decode.h"
#include "ui/messages/messages.h"

namespace tmr {

namespace {

WinStateHook g_state_hook = nullptr;
constexpr int kWinLevelCurrent = 2;

}  // namespace

int win_msg(int prev, int w, int param, int mode) {
  if (mode == '=' && param > 1) mode = param + 60;
  UiMsg m;
  msg_start(&m, 14, 60);
  FieldDesig d = win_desig(w);
  msg_desig(&m, &d);
  msg_byte(&m, mode - '9');
  if (cli_level() < kWinLevelCurrent) msg_byte(&m, prev);
  int r = msg_send(&m, 0);
  if (r < 0) return r;
  if (g_state_hook != nullptr) g_state_hook(w, mode);
  r = cli_rdbyte();
  return r < 0 ? r : 0;
}

void win_set_state_hook(WinStateHook hook) { g_state_hook = hook; }

int win_open(int w, int param, int mode) {
  int r = win_msg(win_cur(), w, param, mode);
  if (r < 0) return r;
  if (mode == '9' || mode == ';' || mode == '=') {
    win_push(w);
  } else {
    win_pop(w);
  }
  return 0;
}

int win_close(int w) {
  win_pop(w);
  UiMsg m;
  msg_start(&m, 14, 20);
  FieldDesig d = win_desig(w);
  msg_desig(&m, &d);
  int r = msg_send(&m, 0);
  if (r < 0 || cli_level() >= kWinLevelCurrent) return r;
  return win_close0(w);
}

int win_close0(int w) {
  UiMsg m;
  msg_start(&m, 14, 22);
  msg_w32(&m, w);
  msg_byte(&m, 1);
  return msg_send(&m, 0);
}

int win_title(int w, const char16_t* text) {
  UiMsg m;
  msg_start(&m, 14, cli_level() < kWinLevelCurrent ? 50 : 51);
  FieldDesig d = win_desig(w);
  msg_desig(&m, &d);
  msg_wstr(&m, text);
  return msg_send(&m, 0);
}

int win_title8(int w, const char* text) {
  char16_t t[256];
  atostu(t, text != nullptr ? text : "", 256);
  return win_title(w, t);
}

}  // namespace tmr
