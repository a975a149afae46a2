// archive_writer_free.cpp - the blocks of the data file and its free list.
//
//   offset 0: head ─► free block ─► free block ─► ... ─► 0
//                     (end, prev, next, free time)     ascending positions
//
// A free block's previous field is 4 for the first block (4 standing for
// the head at offset 0). A freed range is merged with a free neighbour it
// touches unless that neighbour was freed in an earlier second: two free
// blocks touch only when their free times differ, and the allocator joins
// touching blocks once both may be taken.
//
// NOTES
// - Every block and link read from the file is checked before it is used
//   (start on a 256-byte step from 8, end within the file, back links,
//   ascending order, a walk no longer than the file has blocks): a damaged
//   list fails with an error, never with a loop or a write outside the
//   blocks.
// - A split block's rest takes the block's place in the list, keeping its
//   free time.
// - A free block is taken only for an entry written after the second it was
//   freed in (atx_format.h): so a reader comparing an entry's header before
//   and after reading it always sees a change when the entry was freed and
//   its place written again.
// - Space freed in an earlier second never takes a later free time: were a
//   fresh range merged into it, every recompile would make the whole free
//   space unusable for the rest of its second and the file would grow by
//   the size of the units at each run.
#include <algorithm>

#include "core/units/units.h"
#include "core/mem/mem.h"
#include "devtools/archive/archive_writer_internal.h"

namespace tmr {

namespace {

constexpr uint32_t kHeadLink = 4;  // "previous" of the first free block

bool block_step(int64_t size, uint32_t pos) {
  return pos >= kAtxBlocks && (pos - kAtxBlocks) % kAtxBlockUnit == 0 &&
         int64_t{pos} < size - 4;
}

// Position of the field that links to the block after `prev`.
uint32_t next_field(uint32_t prev) {
  return prev == kHeadLink ? kAtxFreeHead : prev + kAtxFreeNextOff;
}

// Reads free block `pos` reached from `prev` in a list walk, checking it.
// Returns 1, 0 when it is not a consistent free block, or a read error.
int free_block(int dat, int64_t size, uint32_t pos, uint32_t prev, AwBlock* b) {
  int r = aw_block(dat, size, pos, b);
  if (r <= 0) return r;
  if (b->used || b->prev != prev) return 0;
  if (prev != kHeadLink && pos <= prev) return 0;
  return 1;
}

// Walks the whole list, checking every block and link. Gives the last
// block before `at` in *before (start 4 when none) and the first block at
// or after `at` in *cur (start 0 when none; `at` 0: the end of the list),
// and the number of blocks in *count when not null. Returns 0, the read
// error, or -1 when the list is damaged.
int walk_to(int dat, int64_t size, uint32_t at, AwBlock* before, AwBlock* cur,
            int* count = nullptr) {
  *before = AwBlock{kHeadLink, 0, false, 0, 0, 0};
  *cur = AwBlock{};
  if (count != nullptr) *count = 0;
  uint32_t pos = 0;
  int r = aw_read32(dat, kAtxFreeHead, &pos);
  if (r <= 0) return r < 0 ? r : -1;
  int64_t steps = size / kAtxBlockUnit + 1;
  bool found = false;
  AwBlock b{};
  for (uint32_t prev = kHeadLink; pos != 0; prev = b.start, pos = b.next) {
    if (--steps < 0) return -1;
    r = free_block(dat, size, pos, prev, &b);
    if (r <= 0) return r < 0 ? r : -1;
    if (count != nullptr) ++*count;
    if (found) continue;
    if (at != 0 && b.start >= at) {
      *cur = b;
      found = true;
    } else {
      *before = b;
    }
  }
  return 0;
}

}  // namespace

int aw_block(int dat, int64_t size, uint32_t start, AwBlock* b) {
  if (!block_step(size, start)) return 0;
  uint8_t raw[kAtxFreeBytes];
  int r = aw_read(dat, start, raw, kAtxFreeBytes);
  if (r < 0) return r;
  if (r < 4) return 0;
  uint32_t word = wire_get32u(raw);
  b->start = start;
  b->used = (word & 1) != 0;
  b->end = word & ~uint32_t{1};
  if (b->end <= start || (b->end - start) % kAtxBlockUnit != 0 || int64_t{b->end} > size - 4)
    return 0;
  if (!b->used && r < kAtxFreeBytes) return 0;
  b->prev = b->used ? 0 : wire_get32u(raw + kAtxFreePrevOff);
  b->next = b->used ? 0 : wire_get32u(raw + kAtxFreeNextOff);
  b->stamp = b->used ? 0 : wire_get32u(raw + kAtxFreeTimeOff);
  return 1;
}

int wr_ptfree(int dat, uint32_t pos, uint32_t value) {
  if (pos == kAtxFirstHda) return seterr(E_FREELINK, "wr_ptfree");
  return aw_write32(dat, pos, value);
}

int wr_spacefree(int dat, uint32_t pos, uint32_t end, uint32_t prev,
                 uint32_t next, uint32_t stamp) {
  if (pos == kAtxFirstHda) return seterr(E_FREELINK, "wr_spacefree");
  if (prev == next) return seterr(E_FREELIST, "wr_spacefree");
  uint8_t b[kAtxFreeBytes];
  wire_put32(b, end);
  wire_put32(b + kAtxFreePrevOff, prev);
  wire_put32(b + kAtxFreeNextOff, next);
  wire_put32(b + kAtxFreeTimeOff, stamp);
  return aw_write(dat, pos, b, kAtxFreeBytes);
}

int chaine_free(int dat, uint32_t prev, uint32_t next) {
  if (prev == next) return seterr(E_FREELINK, "chaine_free");
  int r = prev == kHeadLink ? aw_write32(dat, kAtxFreeHead, next)
                            : wr_ptfree(dat, next_field(prev), next);
  if (r >= 0 && next != 0) r = wr_ptfree(dat, next + kAtxFreePrevOff, prev);
  return r;
}

namespace {

// Joins free block `b` with the free block `after` that starts at its end:
// `b` grows over it and takes its link and the later free time.
int join_free(int dat, const AwBlock& b, const AwBlock& after) {
  int r = wr_spacefree(dat, b.start, after.end, b.prev, after.next,
                       std::max(b.stamp, after.stamp));
  if (r >= 0 && after.next != 0) r = wr_ptfree(dat, after.next + kAtxFreePrevOff, b.start);
  return r < 0 ? r : 0;
}

}  // namespace

int64_t mem_atx(int dat, int size, uint32_t now) {
  if (size < 1) return seterr(E_INVALID, "mem_atx");
  int64_t fsize = aw_size(dat);
  if (fsize < 0) return fsize;
  uint32_t need = static_cast<uint32_t>((int64_t{size} + kAtxBlockWord + kAtxBlockUnit - 1) /
                                        kAtxBlockUnit * kAtxBlockUnit);
  // First fit along the list.
  AwBlock before{kHeadLink, 0, false, 0, 0, 0};
  AwBlock cur{};
  uint32_t pos = 0;
  int r = aw_read32(dat, kAtxFreeHead, &pos);
  if (r < 0) return r;
  if (r == 0) return seterr(E_INVALID, "mem_atx");
  int64_t steps = fsize / kAtxBlockUnit + 1;
  for (; pos != 0; pos = cur.next) {
    if (--steps < 0) return seterr(E_INVALID, "mem_atx");
    r = free_block(dat, fsize, pos, before.start, &cur);
    if (r < 0) return r;
    if (r == 0) return seterr(E_INVALID, "mem_atx");
    bool ripe = cur.stamp == 0 || cur.stamp < now;
    while (ripe && cur.end - cur.start < need && cur.next == cur.end) {
      // A ripe neighbour touching it: one block, then try it again.
      AwBlock after{};
      r = free_block(dat, fsize, cur.next, cur.start, &after);
      if (r < 0) return r;
      if (r == 0) return seterr(E_INVALID, "mem_atx");
      if (after.stamp == 0 || after.stamp < now) {
        r = join_free(dat, cur, after);
        if (r < 0) return r;
        cur.end = after.end;
        cur.next = after.next;
        cur.stamp = std::max(cur.stamp, after.stamp);
      } else {
        break;
      }
    }
    if (ripe && cur.end - cur.start >= need) {
      uint32_t rest = cur.start + need;
      if (rest < cur.end) {
        // The rest takes the block's place in the list.
        r = wr_spacefree(dat, rest, cur.end, before.start, cur.next, cur.stamp);
        if (r >= 0) {
          r = before.start == kHeadLink ? aw_write32(dat, kAtxFreeHead, rest)
                                        : wr_ptfree(dat, next_field(before.start), rest);
        }
        if (r >= 0 && cur.next != 0) r = wr_ptfree(dat, cur.next + kAtxFreePrevOff, rest);
      } else {
        r = chaine_free(dat, before.start, cur.next);
      }
      if (r >= 0) r = aw_write32(dat, cur.start, rest + 1);
      if (r < 0) return r;
      return cur.start + kAtxBlockWord;
    }
    before = cur;
  }
  // None fits: the block takes the end marker's place.
  uint32_t marker = 0;
  r = aw_read32(dat, fsize - 4, &marker);
  if (r < 0) return r;
  if (r == 0 || marker != kAtxEndMarker || fsize < kAtxNewSize)
    return seterr(E_INVALID, "mem_atx");
  int64_t start = fsize - 4;
  if (start + need + 4 > INT32_MAX) return seterr(E_INVALID, "mem_atx");
  r = aw_write32(dat, start + need, kAtxEndMarker);
  if (r >= 0) r = aw_write32(dat, start, static_cast<uint32_t>(start + need + 1));
  if (r < 0) return r;
  return start + kAtxBlockWord;
}

int ins_free(int dat, uint32_t start, uint32_t end, uint32_t stamp) {
  int64_t size = aw_size(dat);
  if (size < 0) return static_cast<int>(size);
  if (!block_step(size, start) || end <= start || (end - start) % kAtxBlockUnit != 0 ||
      int64_t{end} > size - 4)
    return seterr(E_INVALID, "ins_free");
  AwBlock before, cur;
  int r = walk_to(dat, size, start, &before, &cur);
  if (r == -1) return seterr(E_INVALID, "ins_free");
  if (r < 0) return r;
  bool before_free = before.start != kHeadLink;
  if ((cur.start != 0 && cur.start < end) || (before_free && before.end > start))
    return seterr(E_INVALID, "ins_free");  // overlaps a free block
  // A neighbour freed in an earlier second keeps its own block (and time).
  bool join_before = before_free && before.end == start && before.stamp >= stamp;
  bool join_after = cur.start != 0 && cur.start == end && cur.stamp >= stamp;
  uint32_t new_start = join_before ? before.start : start;
  uint32_t new_end = join_after ? cur.end : end;
  uint32_t new_stamp = stamp;
  if (join_before) new_stamp = std::max(new_stamp, before.stamp);
  if (join_after) new_stamp = std::max(new_stamp, cur.stamp);
  uint32_t prev = join_before ? before.prev : before.start;
  uint32_t next = join_after ? cur.next : cur.start;
  r = wr_spacefree(dat, new_start, new_end, prev, next, new_stamp);
  if (r >= 0 && !join_before) {
    r = prev == kHeadLink ? aw_write32(dat, kAtxFreeHead, new_start)
                          : wr_ptfree(dat, next_field(prev), new_start);
  }
  if (r >= 0 && next != 0) r = wr_ptfree(dat, next + kAtxFreePrevOff, new_start);
  return r < 0 ? r : 0;
}

int set_free(const AtxCtx* ctx, uint32_t start, uint32_t end) {
  uint32_t word = 0;
  int r = aw_read32(ctx->dat, start, &word);
  if (r < 0) return r;
  if ((word & 1) == 0) {
    atx_tra(ctx, "!!!!!!set_free :  nombre PAIR %d == $%X \n", static_cast<int>(word), word);
    return 0;
  }
  atx_tra(ctx, "set_free libre debut : $%X fin : $%X ", start, end);
  r = aw_write32(ctx->dat, start, end);
  return r < 0 ? r : 1;
}

int list_free(int dat) {
  int64_t size = aw_size(dat);
  if (size < 0) return static_cast<int>(size);
  AwBlock before, cur;
  int n = 0;
  int r = walk_to(dat, size, 0, &before, &cur, &n);
  if (r == -1) return seterr(E_FREELIST, "list_free");
  return r < 0 ? r : n;
}

}  // namespace tmr
