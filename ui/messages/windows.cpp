// windows.cpp - the window stack and the window messages.
//
// The stack: 100 entries, most recent first, the used ones ended by 0, the
// last entry always 0 (so at most 99 windows). The first entry is the
// current window: the code byte of many messages.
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

int g_stack[kWinStack];
WinStateHook g_state_hook = nullptr;
constexpr int kWinLevelCurrent = 2;

int find(int w) {
  for (int i = 0; i < kWinStack && g_stack[i] != 0; ++i)
    if (g_stack[i] == w) return i;
  return -1;
}

int used() {
  int n = 0;
  while (n < kWinStack && g_stack[n] != 0) ++n;
  return n;
}

}  // namespace

int win_cur() { return g_stack[0]; }
void win_setcur(int w) { g_stack[0] = w; }
int win_at(int i) { return i >= 0 && i < kWinStack ? g_stack[i] : 0; }
void win_reset() { std::memset(g_stack, 0, sizeof g_stack); }

void win_push(int w) {
  int at = find(w);
  int from = at >= 0 ? at : (used() < kWinStack ? used() : kWinStack - 1);
  for (int i = from; i > 0; --i) g_stack[i] = g_stack[i - 1];
  g_stack[0] = w;
  g_stack[kWinStack - 1] = 0;
}

void win_pop(int w) {
  int at = find(w);
  if (at < 0) return;
  for (int i = at; i < kWinStack - 1; ++i) g_stack[i] = g_stack[i + 1];
  g_stack[kWinStack - 1] = 0;
}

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
