// call_site.cpp - the records that Call instructions keep between their
// runs, found by a hash of the unit's address and the instruction.
#include "lang/calls/call_site.h"

#include <cstring>

namespace tmr {

namespace {

constexpr size_t kSiteSlots = 64;

CallSite g_sites[kSiteSlots];

size_t slot_of(const CodeUnit* u, int i) {
  uint64_t h = (reinterpret_cast<uintptr_t>(u) >> 4) * 0x9e3779b97f4a7c15ull;
  h ^= static_cast<uint64_t>(static_cast<uint32_t>(i)) * 0xc2b2ae3d27d4eb4full;
  return static_cast<size_t>((h >> 32) % kSiteSlots);
}

}  // namespace

CallSite* call_site(CodeUnit* u, int i) {
  CallSite& s = g_sites[slot_of(u, i)];
  if (s.instr == i && s.stu_buf == u->stu.buf && s.stu_count == u->stu.count &&
      stamp_is(s.stamp, u))
    return &s;
  s.stamp = unit_stamp(u);
  s.instr = i;
  s.stu_buf = u->stu.buf;
  s.stu_count = u->stu.count;
  s.named = false;
  s.proc[0] = '\0';
  s.memo = ProcMemo{0, 0, nullptr};
  s.plan = PlanHint{nullptr, 0, nullptr};
  s.label = nullptr;
  s.nargs = -1;
  s.plan_stamp = 0;
  return &s;
}

void call_site_reset() {
  for (CallSite& s : g_sites) s = CallSite{};
}

}  // namespace tmr
