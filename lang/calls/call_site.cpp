// call_site.cpp - the records that Call instructions keep between their
// runs, found by a hash of the unit's address and the instruction.
#include "lang/calls/call_site.h"

namespace tmr {

CallSite g_call_sites[kSiteSlots];

CallSite* call_site_take(CodeUnit* u, int i, CallSite& s) {
  s.stamp = unit_stamp(u);
  s.instr = i;
  s.named = false;
  s.proc[0] = '\0';
  s.memo = ProcMemo{0, 0, nullptr, 0, 0};
  s.plan = PlanHint{nullptr, nullptr, 0, nullptr};
  s.label = nullptr;
  s.nargs = -1;
  s.args_kept = -1;  // (args_busy, args and their shape stay with the call
                     // using them)
  s.fill_gen = s.quick_gen = 0;
  return &s;
}

}  // namespace tmr
