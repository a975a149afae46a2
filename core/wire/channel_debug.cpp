// channel_debug.cpp - the debug log of the channels to servers of kind 5.
#include "core/wire/channel_debug.h"

#include "core/wire/channel.h"

namespace tmr {

namespace {
std::FILE* g_dbg = nullptr;
constexpr int kDumpMax = 64;  // bytes shown of one block

int chan_number(const ComChannel* ch) {
  for (int c = 0; c < kChanCount; ++c)
    if (chnptr(c) == ch) return c;
  return -1;
}
}  // namespace

std::FILE* chn_setdbg(std::FILE* f) {
  std::FILE* old = g_dbg;
  g_dbg = f;
  return old;
}

std::FILE* chn_getdbg() { return g_dbg; }

void chn_dbgblk(const ComChannel* ch, char dir, const void* p, int n) {
  if (g_dbg == nullptr || ch == nullptr || n <= 0) return;
  if (((static_cast<uint32_t>(ch->ident) >> 24) & 0xff) != kDbgLogSrvKind) return;
  const auto* b = static_cast<const uint8_t*>(p);
  std::fprintf(g_dbg, "%c%d:%d", dir, chan_number(ch), n);
  for (int i = 0; i < n && i < kDumpMax; ++i) std::fprintf(g_dbg, " %02x", b[i]);
  std::fputs(n > kDumpMax ? " ...\n" : "\n", g_dbg);
  std::fflush(g_dbg);
}

}  // namespace tmr
