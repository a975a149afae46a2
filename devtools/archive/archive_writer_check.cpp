// archive_writer_check.cpp - checking the blocks and the free list of a
// data file.
//
// Two views of the free space must agree: walking the blocks from offset 8
// by their words, and walking the free list from its head. The check reads
// the file only; it changes nothing.
#include <set>

#include "core/units/units.h"
#include "core/mem/mem.h"
#include "devtools/archive/archive_writer_internal.h"

namespace tmr {

namespace {

int fail(const char** why, const char* what) {
  if (why != nullptr) *why = what;
  return seterr(E_FREELIST, "atx_chk");
}

}  // namespace

int atx_chk(int dat, const char** why) {
  if (why != nullptr) *why = "";
  int64_t size = aw_size(dat);
  if (size < 0) return static_cast<int>(size);
  uint32_t marker = 0;
  int r = aw_read32(dat, size - 4, &marker);
  if (r < 0) return r;
  if (size < kAtxNewSize || r == 0 || marker != kAtxEndMarker)
    return fail(why, "the file does not end with the marker 9");
  // The blocks, one after another.
  std::set<uint32_t> free_blocks;
  int used = 0;
  for (uint32_t at = kAtxBlocks; at < size - 4;) {
    AwBlock b;
    r = aw_block(dat, size, at, &b);
    if (r < 0) return r;
    if (r == 0) return fail(why, "a block word does not end on a block step within the file");
    if (!b.used) {
      // Free blocks may touch: one freed in a later second than its
      // neighbour keeps a block of its own until the allocator joins them.
      free_blocks.insert(b.start);
    } else {
      ++used;
    }
    at = b.end;
  }
  // The list: the same blocks, ascending, with their back links.
  uint32_t pos = 0;
  r = aw_read32(dat, kAtxFreeHead, &pos);
  if (r < 0) return r;
  uint32_t prev = 4;
  size_t listed = 0;
  while (pos != 0) {
    if (free_blocks.count(pos) == 0) return fail(why, "the list holds a block that is not free");
    if (++listed > free_blocks.size()) return fail(why, "the list loops");
    AwBlock b;
    r = aw_block(dat, size, pos, &b);
    if (r < 0) return r;
    if (b.prev != prev) return fail(why, "a back link is wrong");
    if (b.next != 0 && b.next <= pos) return fail(why, "the list is not in ascending order");
    prev = pos;
    pos = b.next;
  }
  if (listed != free_blocks.size()) return fail(why, "a free block is not in the list");
  return used;
}

}  // namespace tmr
