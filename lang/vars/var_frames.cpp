// var_frames.cpp - the stack of call frames' records: what a call level
// sets aside for the time of its call (a recursion's copy of its caller's
// variables, the argument records of a call whose instruction's own are
// busy), in blocks of the default zone, taken and given back in the order
// of the calls.
//
// NOTES
// - A record stays where it was taken until it is given back: a record
//   that does not fit the block in use starts a new block on top of it
//   (never a move of the records below). A block emptied is freed, the
//   first one kept, so that a deep recursion leaves nothing held but it.
// - A new zone set-up (a second start-up, a test's) took the blocks with
//   the default zone: the stack is then made again.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "core/mem/mem.h"
#include "core/mem/zone_reuse.h"
#include "lang/vars/var_class.h"

namespace tmr {

namespace {

struct FrameBlock {
  FrameBlock* below;  // the block under it, null for the first
  uint32_t cap;       // bytes after the header
  uint32_t top;       // bytes in use
};
static_assert(sizeof(FrameBlock) % 16 == 0, "records start 16-byte aligned");

struct FrameStack {
  FrameBlock* block = nullptr;  // the block in use
  uint32_t stamp = 0;           // the zone state the blocks belong to
  ZoneHandle zone = 0;
};
FrameStack g_frames;
constexpr uint32_t kFirstBlock = 1024;
constexpr uint32_t kNextBlock = 2048;

uint8_t* bytes(FrameBlock* b) { return reinterpret_cast<uint8_t*>(b + 1); }

bool frames_live() {
  return g_frames.block != nullptr && g_frames.stamp == tmg_stamp() &&
         g_frames.zone == tmg_dzone();
}

}  // namespace

void* frm_take(size_t n) {
  n = (std::max<size_t>(n, 1) + 15) & ~size_t{15};
  if (!frames_live()) g_frames = FrameStack{};
  FrameBlock* b = g_frames.block;
  if (b == nullptr || b->cap - b->top < n) {
    if (n > (size_t{1} << 30)) return nullptr;
    const size_t cap = std::max<size_t>(n, b == nullptr ? kFirstBlock : kNextBlock);
    auto* nb = static_cast<FrameBlock*>(tmg_dmalloc(sizeof(FrameBlock) + cap));
    if (nb == nullptr) return nullptr;
    *nb = FrameBlock{b, static_cast<uint32_t>(cap), 0};
    g_frames = FrameStack{nb, tmg_stamp(), tmg_dzone()};
    b = nb;
  }
  uint8_t* p = bytes(b) + b->top;
  b->top += static_cast<uint32_t>(n);
  return p;
}

void frm_give(void* p) {
  if (p == nullptr || !frames_live()) return;
  FrameBlock* b = g_frames.block;
  b->top = static_cast<uint32_t>(static_cast<uint8_t*>(p) - bytes(b));
  if (b->top == 0 && b->below != nullptr) {
    g_frames.block = b->below;
    tmg_dmemfree(b);
  }
}

}  // namespace tmr
