// window_stack.cpp - the window stack of the client session.
//
// The stack: 100 entries, most recent first, the used ones ended by 0, the
// last entry always 0 (so at most 99 windows). The first entry is the
// current window: the code byte of many requests on the client channel.
#include <cstring>

#include "ui/channel/channel.h"

namespace tmr {

namespace {

int g_stack[kWinStack];

int win_find(int w) {
  for (int i = 0; i < kWinStack && g_stack[i] != 0; ++i)
    if (g_stack[i] == w) return i;
  return -1;
}

int win_used() {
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
  int at = win_find(w);
  int from = at >= 0 ? at : (win_used() < kWinStack ? win_used() : kWinStack - 1);
  for (int i = from; i > 0; --i) g_stack[i] = g_stack[i - 1];
  g_stack[0] = w;
  g_stack[kWinStack - 1] = 0;
}

void win_pop(int w) {
  int at = win_find(w);
  if (at < 0) return;
  for (int i = at; i < kWinStack - 1; ++i) g_stack[i] = g_stack[i + 1];
  g_stack[kWinStack - 1] = 0;
}

}  // namespace tmr
