// var_frames.cpp - the stack of call frames' records: what a call level
// sets aside for the time of its call (a recursion's copy of its caller's
// variables, the argument records of a call whose instruction's own are
// busy), in blocks of the default zone, taken and given back in the order
// of the calls. The block in use is read inline (var_class.h frm_take,
// frm_give); here a block is made, left, freed, and the stack emptied.
//
// NOTES
// - A record stays where it was taken until it is given back: a record
//   that does not fit the block in use starts a new block on top of it
//   (never a move of the records below). A block emptied is kept aside
//   for the next one needed (a recursion going up and down across a
//   block's end makes no block each time), the one kept before it freed;
//   the first block emptied frees the one kept, so that a deep recursion
//   leaves nothing held but the first block.
// - The stack empty, the inline view stays on the first block, with the
//   zone state it belongs to: a record taken then is taken inline while
//   that state holds. A new zone set-up (a second start-up, a test's) is
//   made while no call runs and takes the blocks with the default zone:
//   the next record comes here and the stack is made again.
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
  uint32_t top;       // bytes in use when a block is put on it
};
static_assert(sizeof(FrameBlock) % 16 == 0, "records start 16-byte aligned");

constexpr uint32_t kFirstBlock = 2048;
constexpr uint32_t kNextBlock = 8192;

FrameBlock* g_block = nullptr;  // the block in use (the first one, kept, when empty)
FrameBlock* g_spare = nullptr;  // an emptied block kept aside

uint8_t* bytes(FrameBlock* b) { return reinterpret_cast<uint8_t*>(b + 1); }

void use_block(FrameBlock* b, uint32_t top) {
  g_block = b;
  g_frame_top = FrameTop{bytes(b), bytes(b) + top, bytes(b) + b->cap, g_frame_top.stamp,
                         b->below == nullptr && g_spare == nullptr};
}

void free_spare() {
  if (g_spare != nullptr) tmg_dmemfree(g_spare);
  g_spare = nullptr;
}

}  // namespace

void* frm_take_far(size_t n) {
  if (n == 0) n = 16;
  if (g_frame_top.stamp != tmg_stamp()) {  // (gone with their zone, if any)
    g_block = nullptr;
    g_spare = nullptr;
    g_frame_top = FrameTop{};
    g_frame_top.stamp = tmg_stamp();
  }
  FrameBlock* b = g_block;
  if (b != nullptr && static_cast<size_t>(g_frame_top.end - g_frame_top.top) >= n) {
    void* p = g_frame_top.top;
    g_frame_top.top += n;
    return p;
  }
  if (n > (size_t{1} << 30)) return nullptr;
  FrameBlock* nb = nullptr;
  if (b != nullptr && g_spare != nullptr && g_spare->cap >= n) {
    nb = g_spare;
    g_spare = nullptr;
    nb->below = b;
  } else {
    const size_t cap = std::max<size_t>(n, b == nullptr ? kFirstBlock : kNextBlock);
    nb = static_cast<FrameBlock*>(tmg_dmalloc(sizeof(FrameBlock) + cap));
    if (nb == nullptr) return nullptr;
    *nb = FrameBlock{b, static_cast<uint32_t>(cap), 0};
  }
  if (b != nullptr) b->top = static_cast<uint32_t>(g_frame_top.top - bytes(b));
  use_block(nb, static_cast<uint32_t>(n));
  return bytes(nb);
}

void frm_give_far(void* p) {
  FrameBlock* b = g_block;
  if (p == nullptr || b == nullptr || g_frame_top.stamp != tmg_stamp() || p != g_frame_top.base)
    return;
  // The block in use emptied. The stack emptied too (the first block
  // empty, or under it an empty first block: its first record did not
  // fit it) leaves the view on the first block, empty.
  FrameBlock* below = b->below;
  free_spare();
  if (below == nullptr) {
    use_block(b, 0);
    return;
  }
  if (below->top == 0 && below->below == nullptr) {
    tmg_dmemfree(b);
    use_block(below, 0);
    return;
  }
  g_spare = b;
  use_block(below, below->top);
}

}  // namespace tmr
