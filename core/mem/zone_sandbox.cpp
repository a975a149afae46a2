// zone_sandbox.cpp - setting the zone state aside for a test.
//
// NOTES
// - The zone state is process-wide; a test that needs a given limit, back
//   end or table content starts from an empty state and puts the previous
//   one back afterwards, so that blocks other code still holds stay valid.
#include "core/mem/zone.h"
#include "core/mem/zone_state.h"

namespace tmr {

namespace {

ZoneState g_saved;
ZoneFreedHook g_saved_hook = nullptr;

}  // namespace

void tmg_test_begin() {
  g_saved = g_zone_state;
  g_saved_hook = g_zone_freed_hook;
  g_zone_state = ZoneState{};
  g_zone_freed_hook = nullptr;
  zone_live_sync(g_zone_state);
}

void tmg_test_end() {
  ZoneState& s = g_zone_state;
  if (s.ready) {
    for (int e = 1; e < s.fresh_block; ++e) {
      if (s.blocks[e].zone != 0) s.back.fr(s.blocks[e].addr);
    }
  }
  own_heap_release(s.heap);
  g_zone_state = g_saved;
  g_zone_freed_hook = g_saved_hook;
  zone_live_sync(g_zone_state);
}

}  // namespace tmr
