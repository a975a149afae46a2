// wstring_pool.cpp - strings of temporaries kept for reuse.
//
// Every temporary text of an expression used to make a zone, take two
// blocks and free the zone again (which also lets the file layer scan its
// slots for files of that zone). The strings handed back wait here, a few
// at a time, each still in its own zone, for the next temporary.
//
// NOTES
// - An entry keeps the zone's handle beside the string: the string lies in
//   its zone's memory, so the handle is checked (tmg_index) before the
//   string is touched. A waiting zone is unkept, so a purge for memory or
//   for a descriptor may free it; its entry then fails the check.
// - The stamp of the zone state is kept too: a test that sets the state
//   aside, or a second start-up, makes every handle of the old state
//   meaningless in the new one. Entries of another state are left alone.
// - A taken string is kept again before it is handed out: a value's text
//   must never be purged under it.
// - Every temporary text of an expression goes through here twice, so the
//   kept flag of a zone the live mirror holds is set in place (zone_keep.h);
//   any other handle takes tmg_setkeep's full check.
#include "core/mem/mem.h"
#include "core/mem/zone_keep.h"
#include "core/mem/zone_reuse.h"
#include "core/text/wstring_pool.h"

namespace tmr {

namespace {

// tmg_setkeep(zone, on): in place for a live zone (a pool's zone is never
// the default zone, which stays kept).
inline int set_keep(ZoneHandle zone, int on) {
  if (const int i = tmg_live(zone); i > 1) [[likely]] {
    g_zone_kept[i] = on != 0 ? 1 : 0;
    return 1;
  }
  return tmg_setkeep(zone, on);
}

struct Waiting {
  WString* ws;       // the string, in its zone's memory
  ZoneHandle zone;   // the string's zone
  uint32_t stamp;    // tmg_stamp when it was handed back
};

// The waiting strings, the last one handed back on top.
Waiting g_pool[kWstPoolSize];
int g_count = 0;

}  // namespace

WString* wst_take(int n) {
  while (g_count > 0) {
    const Waiting w = g_pool[--g_count];
    // Another state's entry is dropped: its zone goes with that state.
    if (w.stamp != tmg_stamp() || set_keep(w.zone, 1) == 0) continue;
    WString* ws = w.ws;
    ws->len = 0;
    ws->text[0] = 0;
    if (n < 0) n = 0;
    if (n >= ws->cap) {
      int r = n > kWstMax - 1 ? seterr(E_NOMEM, "wst_new") : wst_grow(ws, n + 1);
      if (r < 0) {
        if (tmg_index(w.zone) != 0) tmg_free(w.zone);
        return nullptr;
      }
    }
    return ws;
  }
  return wst_new(0, n);
}

void wst_give(WString* ws) {
  if (ws == nullptr) return;
  ZoneHandle zone = ws->zone;
  for (int i = 0; i < g_count; ++i) {
    if (g_pool[i].ws == ws && g_pool[i].zone == zone) return;  // already waiting
  }
  if (g_count < kWstPoolSize && ws->cap <= kWstPoolCap) {
    if (set_keep(zone, 0) != 0) g_pool[g_count++] = Waiting{ws, zone, tmg_stamp()};
    return;
  }
  if (tmg_index(zone) != 0) tmg_free(zone);
}

void wst_pool_drain() {
  uint32_t stamp = tmg_stamp();
  int kept = 0;
  for (int i = 0; i < g_count; ++i) {
    const Waiting w = g_pool[i];
    if (w.stamp != stamp) {
      g_pool[kept++] = w;  // another state's: its zone is not ours to free
    } else if (tmg_index(w.zone) != 0) {
      tmg_free(w.zone);
    }
  }
  g_count = kept;
}

}  // namespace tmr
