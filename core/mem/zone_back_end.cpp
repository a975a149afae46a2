// zone_back_end.cpp - the back ends that give the zones their blocks, and
// the fault injection in front of them.
//
// NOTES
// - Back end 2 is the system heap (malloc, realloc, free); back end 1 is the
//   own heap (mem_al, mem_ra, mem_fr in zone_own_heap.cpp). The system heap
//   is set, once, to keep some free memory at its top (kSystemHeapTopPad).
// - Fault injection only affects allocate and reallocate calls; freeing
//   always reaches the back end.
#include <malloc.h>

#include <cstdlib>

#include "core/mem/zone.h"
#include "core/mem/zone_state.h"

namespace tmr {

static void* sys_al(uint32_t size) { return std::malloc(size); }
static void sys_fr(void* addr) { std::free(addr); }
static void* sys_ra(void* addr, uint32_t size) { return std::realloc(addr, size); }

// The system heap keeps up to 1 MB free at its top when blocks are freed
// (the C library's default gives back all past 128 KB at once). A program
// that frees a zone and then fills one of the same size again (a compiler,
// one source after the other) would otherwise have the system take the
// pages back at each free and hand out fresh zeroed ones at each growth.
constexpr int kSystemHeapTopPad = 1 << 20;

ZoneBackEnd zone_back_for(int mode) {
  if (mode == kZoneBackSystem) {
    static const bool padded = mallopt(M_TOP_PAD, kSystemHeapTopPad) == 1;
    (void)padded;
    return ZoneBackEnd{sys_al, sys_fr, sys_ra};
  }
  return ZoneBackEnd{mem_al, mem_fr, mem_ra};
}

// True when the injection makes this allocate or reallocate call fail.
static bool fault_now(ZoneState& s) {
  if (s.fault_first <= 0) return false;
  ++s.fault_calls;
  int64_t last = int64_t{s.fault_first} + s.fault_count - 1;
  return s.fault_calls >= s.fault_first && s.fault_calls <= last;
}

void* zone_back_al(ZoneState& s, uint32_t size) {
  if (fault_now(s)) return nullptr;
  return s.back.al(size);
}

void zone_back_fr(ZoneState& s, void* addr) { s.back.fr(addr); }

void* zone_back_ra(ZoneState& s, void* addr, uint32_t size) {
  if (fault_now(s)) return nullptr;
  return s.back.ra(addr, size);
}

ZoneBackEnd tmg_back_end() { return zone_state().back; }

void tmg_set_back_end(const ZoneBackEnd& back) { zone_state().back = back; }

void tmg_inject_faults(int n, int count) {
  ZoneState& s = zone_state();
  s.fault_first = n > 0 ? n : 0;
  s.fault_count = count;
  s.fault_calls = 0;
}

}  // namespace tmr
