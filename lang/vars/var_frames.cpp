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
//   (never a move of the records below). A block above the first,
//   emptied, stays the block in use while records lie under it: the next
//   record is taken in it again, so a recursion going up and down across
//   a block's end leaves it and comes back to it only when its level
//   below does, not at each call of its deepest level. A block left so
//   is kept aside for the next one needed (the one kept before it freed).
//   The stack emptied keeps one block, its first from then on: the
//   largest it had of at most a next block's size (8 KB), so that calls
//   that go as deep again, each time the stack empties, need no block
//   made and cross no block's end; a deep recursion leaves nothing else
//   held. Memory short (the zone layer's shed hook, frm_shed), the block
//   kept aside goes, and the stack's one block while the stack is empty.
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

// Whether block b, emptied, stays the block in use (its base given back
// inline): a block above the first while records lie under it, the first
// while no block is kept aside.
bool keeps_base(const FrameBlock* b) {
  const FrameBlock* below = b->below;
  return below == nullptr ? g_spare == nullptr : below->top != 0 || below->below != nullptr;
}

void use_block(FrameBlock* b, uint32_t top) {
  g_block = b;
  g_frame_top = FrameTop{bytes(b), bytes(b) + top, bytes(b) + b->cap, g_frame_top.stamp,
                         keeps_base(b)};
}

void free_spare() {
  if (g_spare != nullptr) tmg_dmemfree(g_spare);
  g_spare = nullptr;
}

// The stack emptied, from block `top` down: of its blocks and the one
// kept aside, one stays as its first, the others freed: the largest of at
// most a next block's size (the first block when none is larger), so that
// the next calls as deep cross no block's end. Returns it.
FrameBlock* one_block(FrameBlock* top) {
  FrameBlock* first = top;
  while (first->below != nullptr) first = first->below;
  FrameBlock* keep = first;
  auto offer = [&keep](FrameBlock* b) {
    if (b->cap <= kNextBlock && b->cap > keep->cap) std::swap(keep, b);
    tmg_dmemfree(b);
  };
  for (FrameBlock* b = top; b != first;) {
    FrameBlock* below = b->below;
    offer(b);
    b = below;
  }
  if (g_spare != nullptr) offer(g_spare);
  g_spare = nullptr;
  *keep = FrameBlock{nullptr, keep->cap, 0};
  return keep;
}

// The shed hook (core/mem zone_reuse.h): memory short, the block kept
// aside goes, and so does the stack's one block while the stack is empty
// (the next record makes a first block again).
int frm_shed() {
  if (g_frame_top.stamp != tmg_stamp()) return 0;
  int gave = g_spare != nullptr ? 1 : 0;
  free_spare();
  if (g_block != nullptr && g_block->below == nullptr && g_frame_top.top == g_frame_top.base) {
    tmg_dmemfree(g_block);
    g_block = nullptr;
    g_frame_top = FrameTop{};
    g_frame_top.stamp = tmg_stamp();
    gave = 1;
  }
  return gave;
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
    tmg_add_shed_hook(frm_shed);
    nb = static_cast<FrameBlock*>(tmg_dmalloc(sizeof(FrameBlock) + cap));
    if (nb == nullptr) return nullptr;
    b = g_block;  // (the shed hook gives an empty stack's block back)
    *nb = FrameBlock{b, static_cast<uint32_t>(cap), 0};
  }
  if (b != nullptr) b->top = static_cast<uint32_t>(g_frame_top.top - bytes(b));
  use_block(nb, static_cast<uint32_t>(n));
  return bytes(nb);
}

void frm_give_far(void* p) {
  FrameBlock* b = g_block;
  if (p == nullptr || b == nullptr || g_frame_top.stamp != tmg_stamp()) return;
  // The block p lies in (a record of the stack: anything else is left).
  const auto* q = static_cast<const uint8_t*>(p);
  FrameBlock* at = b;
  const uint8_t* top = g_frame_top.top;
  while (q < bytes(at) || q > top) {
    at = at->below;
    if (at == nullptr) return;
    top = bytes(at) + at->top;
  }
  // The blocks above it emptied: the lowest of them kept aside.
  while (b != at) {
    FrameBlock* below = b->below;
    free_spare();
    g_spare = b;
    b = below;
  }
  const auto off = static_cast<uint32_t>(q - bytes(at));
  bool empty = off == 0;
  for (const FrameBlock* d = at->below; empty && d != nullptr; d = d->below) empty = d->top == 0;
  if (empty) {
    use_block(one_block(at), 0);
    return;
  }
  use_block(at, off);
}

}  // namespace tmr
