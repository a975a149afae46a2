// zone_own_heap.cpp - the zones' own heap: first fit in 64-byte granules.
//
// Layout: the heap is a circle of block headers. A header is one 32-bit
// word in front of its block holding the offset (from the base of the
// reserved range) of the next header, with bit 0 set when the block is in
// use; a block spans from its header to the next header. The heap grows by
// chunks laid one after the other in the reserved range:
//
//   chunk: | 60 bytes unused | free block ......... | end marker |
//          ^ 64-aligned      ^ header               ^ 4 bytes, used
//
// The end marker of a chunk points to the first header of the next chunk;
// the newest one points back to the heap's first header. The heap's first
// header and its newest end marker bound the offsets it accepts.
//
// NOTES
// - Headers sit 4 bytes before a 64-aligned address, so blocks are 64-byte
//   aligned and a block of n bytes spans n + 4 rounded up to 64.
// - Offsets instead of addresses keep the 4-byte headers valid on 64-bit;
//   the reserved range (kOwnHeapReserve) is below 4 GiB, so offsets fit.
// - Freeing only clears the used bit; free neighbours are merged when an
//   allocation walks over them.
// - Every step of a walk moves to a higher offset, except the newest end
//   marker which leads back to the first header: a corrupt header is met as
//   one outside the bounds (error 26), never as an endless loop.
#include <cstring>

#include "core/err/err.h"
#include "core/sys/sys.h"
#include "core/mem/zone.h"
#include "core/mem/zone_state.h"

namespace tmr {

namespace {

constexpr uint32_t kUsedBit = 1;
static_assert(kOwnHeapReserve <= UINT32_MAX, "offsets must fit in a header");

uint32_t load(const OwnHeap& h, uint64_t off) {
  uint32_t v;
  std::memcpy(&v, h.base + off, sizeof v);
  return v;
}

void store(OwnHeap& h, uint64_t off, uint32_t v) { std::memcpy(h.base + off, &v, sizeof v); }

bool in_bounds(const OwnHeap& h, uint64_t off) {
  return h.first != 0 && off >= h.first && off <= h.end;
}

// True when `next` may follow the header at `off`.
bool next_ok(const OwnHeap& h, uint64_t off, uint32_t next) {
  if (off == h.end) return next == h.first;
  return next > off && next <= h.end;
}

// The offset of the header of the block at `addr`, or -1 when the address
// does not lie in the heap's bounds.
int64_t header_of(const OwnHeap& h, const void* addr) {
  if (h.first == 0 || addr == nullptr) return -1;
  uintptr_t a = reinterpret_cast<uintptr_t>(addr);
  uintptr_t b = reinterpret_cast<uintptr_t>(h.base);
  if (a < b + 4) return -1;
  uint64_t off = a - b - 4;
  return in_bounds(h, off) ? static_cast<int64_t>(off) : -1;
}

}  // namespace

void own_heap_release(OwnHeap& heap) {
  if (heap.base != nullptr) vm_release(heap.base, heap.reserved);
  heap = OwnHeap{};
}

int own_heap_grow(OwnHeap& h, uint32_t bytes) {
  if (h.base == nullptr) {
    void* base = nullptr;
    if (vm_reserve(kOwnHeapReserve, &base) < 0) return seterr(E_NOMEM, "tmrmsz");
    h = OwnHeap{};
    h.base = static_cast<char*>(base);
    h.reserved = kOwnHeapReserve;
  }
  uint64_t chunk = uint64_t{bytes} + 64;
  uint64_t top = h.top + chunk;
  if (top > h.reserved) return seterr(E_NOMEM, "tmrmsz");
  if (top > h.committed) {
    uint64_t page = vm_page_size();
    uint64_t want = (top + page - 1) / page * page;
    if (want > h.reserved) want = h.reserved;
    if (vm_commit(h.base + h.committed, want - h.committed) < 0) {
      return seterr(E_NOMEM, "tmrmsz");
    }
    h.committed = want;
  }
  uint32_t block = static_cast<uint32_t>(h.top + 60);
  uint32_t marker = block + bytes;
  store(h, block, marker);  // one free block spanning the new bytes
  if (h.first == 0) {
    h.first = block;
  } else {
    store(h, h.end, block | kUsedBit);
  }
  store(h, marker, h.first | kUsedBit);
  h.end = marker;
  h.top = top;
  return 0;
}

void* mem_al(uint32_t size) {
  OwnHeap& h = zone_state().heap;
  if (h.first == 0) return nullptr;
  uint64_t need = (uint64_t{size} + 4 + 63) & ~uint64_t{63};
  uint64_t p = h.first;
  for (;;) {
    uint32_t v = load(h, p);
    uint32_t next = v & ~kUsedBit;
    if (!next_ok(h, p, next)) break;
    if (v & kUsedBit) {
      p = next;
      if (p == h.first) return nullptr;  // back at the start: heap full
      continue;
    }
    // A run of free blocks from p: add their spans until `need` is reached
    // or a used header ends the run.
    uint64_t q = p;
    uint64_t sum = 0;
    bool corrupt = false;
    while ((load(h, q) & kUsedBit) == 0) {
      uint32_t n = load(h, q);
      if (!next_ok(h, q, n)) {
        corrupt = true;
        break;
      }
      sum += n - q;
      q = n;
      if (sum >= need) {
        store(h, p, static_cast<uint32_t>(p + need) | kUsedBit);
        if (p + need != q) store(h, p + need, static_cast<uint32_t>(q));
        return h.base + p + 4;
      }
    }
    if (corrupt) break;
    store(h, p, static_cast<uint32_t>(q));  // merge the run into one block
    p = q;
  }
  seterr(E_INVALID, "mem_al");
  return nullptr;
}

void mem_fr(void* addr) {
  OwnHeap& h = zone_state().heap;
  int64_t off = header_of(h, addr);
  if (off >= 0) store(h, off, load(h, off) & ~kUsedBit);
}

void* mem_ra(void* addr, uint32_t size) {
  OwnHeap& h = zone_state().heap;
  int64_t off = header_of(h, addr);
  uint32_t v = off >= 0 ? load(h, off) : 0;
  uint32_t next = v & ~kUsedBit;
  if (off < 0 || (v & kUsedBit) == 0 || next <= off || next > h.end) {
    seterr(E_INVALID, "mem_ra");
    return nullptr;
  }
  uint64_t span = next - static_cast<uint64_t>(off);
  if (uint64_t{size} + 4 <= span) return addr;
  void* p = mem_al(size);
  if (p == nullptr) return nullptr;
  std::memcpy(p, addr, span - 4);
  mem_fr(addr);
  return p;
}

}  // namespace tmr
