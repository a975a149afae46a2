// process_cache.cpp - looking processes up in the cache, loading a miss
// into a free or evicted entry, and counting the uses of loaded units.
//
// NOTES
// - The in-use count follows the kept state of the cached zones: it grows
//   when a cached zone is kept (a load, a hit on an unused entry, a first
//   use) and drops when one is unkept (last release) or freed while kept.
// - A zone is looked at through the handle kept in the entry before its
//   unit is read: the unit lives in the zone.
// - Idle entries (ProcEntry::idle): a unit whose last use went back
//   through a memo keeps that use, held by its entry for the memos, so it
//   stays kept and counted in use; a memo's hit takes one more use. Settling
//   gives each hold's use back (unkeeping and uncounting the unit where it
//   was the last) and takes a new serial of holds. Everything here that
//   reads the kept states or the in-use count settles first; the hit of a
//   memo of an idle entry reads neither.
#include <cstring>

#include "core/mem/mem.h"
#include "core/mem/zone_reuse.h"
#include "core/sys/sys.h"
#include "lang/calls/process_cache_state.h"

namespace tmr {

ProcCache g_prc_cache;

namespace {

ProcCache& g_cache = g_prc_cache;

bool live(const ProcEntry& e) { return e.unit != nullptr && tmg_index(e.zone) != 0; }

// An entry stops being idle (emptied, or settled).
void unidle(ProcCache& c, ProcEntry& e) {
  if (!e.idle) return;
  e.idle = false;
  --c.idle;
  prc_unhold(c);
}

// Empties an entry (its zone freed, or gone without its release callback).
void empty(ProcCache& c, ProcEntry& e) {
  unidle(c, e);
  e.unit = nullptr;
  e.zone = 0;
  prc_restamp(c);
}

// Whether live entry i, of the name looked for, is the answer: kept, or
// kept again now while the cache has room for it.
bool hit_at(ProcCache& c, int i) {
  ProcEntry& e = c.entries[i];
  if (tmg_iskept(e.zone)) return true;
  if (c.inuse >= c.size || i > c.size) return false;
  if (tmg_keep(e.zone) < 0) {
    raz_err();
    return false;
  }
  ++c.inuse;
  return true;
}

// Step 2: a hit, or 0.
int lookup(ProcCache& c, const char* name) {
  for (int i = 1; i <= c.top; ++i) {
    ProcEntry& e = c.entries[i];
    if (live(e) && std::strcmp(e.name, name) == 0 && hit_at(c, i)) return i;
  }
  return 0;
}

// Scans from cursor + 1 to the cache size, then from 1 to the cursor, for
// an entry `want` accepts.
template <class Want>
int scan(const ProcCache& c, int cursor, Want want) {
  for (int i = cursor + 1; i <= c.size && i <= kProcEntries; ++i) {
    if (want(i)) return i;
  }
  for (int i = 1; i <= cursor && i <= kProcEntries; ++i) {
    if (want(i)) return i;
  }
  return 0;
}

// Steps 3 and 4: a free entry, or a victim's entry once its process is
// unloaded; error 38 when every entry is in use.
int choose(ProcCache& c, const char* name) {
  int i = scan(c, c.next_free, [&c](int k) {
    if (c.entries[k].unit != nullptr && tmg_index(c.entries[k].zone) == 0) empty(c, c.entries[k]);
    return c.entries[k].unit == nullptr;
  });
  if (i > 0) {
    c.next_free = i;
    prc_trc("charge en %d", i);
    return i;
  }
  i = scan(c, c.next_victim,
           [&c](int k) { return live(c.entries[k]) && !tmg_iskept(c.entries[k].zone); });
  if (i == 0) return seterr(E_CACHEFULL, name);
  char old[kProcNameMax + 1];
  std::memcpy(old, c.entries[i].name, sizeof old);
  prc_trc("charge en %d, %s a ete decharge", i, old);
  int r = tmg_free(c.entries[i].zone);
  if (r < 0) return r;
  empty(c, c.entries[i]);  // prg_rel emptied it; a refusal cannot come
  c.next_victim = i;
  return i;
}

// Step 5: reads the unit into a zone of its own and stores it in entry i.
int load(ProcCache& c, int i, const char* name, ProcReader read) {
  ZoneHandle zone = tmg_new(prg_rel, nullptr);
  if (zone == 0) {
    int last = err_last();
    return last > 0 ? -last : seterr(E_NOMEM, "prg_load");
  }
  auto* u = static_cast<CodeUnit*>(tmg_malloc(zone, sizeof(CodeUnit)));
  if (u == nullptr) {
    int last = err_last();
    if (tmg_index(zone) != 0) tmg_free(zone);
    return last > 0 ? -last : seterr(E_NOMEM, "prg_load");
  }
  std::memset(static_cast<void*>(u), 0, sizeof(CodeUnit));
  u->zone = zone;
  ini_ctx(u);
  int64_t t0 = sys_mono_ms();
  int r = read(name, u);
  if (r < 0) {
    if (tmg_index(zone) != 0) tmg_free(zone);
    set_err_last(static_cast<int16_t>(-r));
    return r;
  }
  if (c.trace != nullptr) {
    int64_t ms = sys_mono_ms() - t0;
    int64_t kb = tmg_size(zone) / 1024;
    c.total_ms += ms;
    c.total_kb += kb;
    prc_trc("( %d ms/%d Ko, T=%d, S=%d ) ", static_cast<int>(ms), static_cast<int>(kb),
            static_cast<int>(c.total_ms), static_cast<int>(c.total_kb));
  }
  tmg_lock(zone);
  tmg_set_purge_hook(prc_settle);  // (the purges settle the idle entries)
  ProcEntry& e = c.entries[i];
  std::strncpy(e.name, name, kProcNameMax);
  e.name[kProcNameMax] = 0;
  e.unit = u;
  e.zone = zone;
  prc_restamp(c);
  if (i > c.top) c.top = i;
  ++c.inuse;
  return 0;
}

// A cached zone stops being kept: it no longer counts in use.
void unkeep(ProcCache& c, ZoneHandle zone, bool cached) {
  if (!tmg_iskept(zone)) return;
  if (tmg_unkeep(zone) < 0) {
    raz_err();
    return;
  }
  if (cached && c.inuse > 0) --c.inuse;
}

// Each idle entry's hold given back: a unit it was the last use of is
// unkept as its last release would have unkept it.
void settle(ProcCache& c) {
  if (c.idle == 0) return;
  for (int i = 1; i <= c.top; ++i) {
    ProcEntry& e = c.entries[i];
    if (!e.idle) continue;
    e.idle = false;
    if (e.unit != nullptr && tmg_index(e.zone) != 0 && --e.unit->uses == 0) unkeep(c, e.zone, true);
  }
  c.idle = 0;
  prc_unhold(c);
}

}  // namespace

ProcCache& prc_state() { return g_cache; }

ProcCache& prc_settled() {
  settle(g_cache);
  return g_cache;
}

void prc_settle() { settle(g_cache); }

int prc_get(const char* name, ProcReader read, CodeUnit** out) {
  if (out != nullptr) *out = nullptr;
  if (name == nullptr || name[0] == '\0' || read == nullptr) return seterr(E_INVALID, "prg_load");
  if (std::strlen(name) > kProcNameMax) return seterr(E_BOUNDS, name);
  ProcCache& c = g_cache;
  settle(c);
  prc_trc("Traitement %s : ", name);
  int i = lookup(c, name);
  if (i > 0) {
    prc_trc("trouve en %d", i);
  } else if (i = choose(c, name); i > 0) {
    if (const int r = load(c, i, name, read); r < 0) i = r;
  }
  int r = i;
  if (i > 0) {
    CodeUnit* u = c.entries[i].unit;
    if (out != nullptr && u->uses == UINT32_MAX) {
      r = seterr(E_BOUNDS, name);
    } else if (out != nullptr) {
      ++u->uses;
      *out = u;
    }
    if (u->uses == 0) unkeep(c, c.entries[i].zone, true);  // nobody holds it
  }
  prc_trc(", Nb Prg Utilises %d\n", c.inuse);
  prc_trc_flush();
  return r;
}

int prc_getm(const char* name, ProcReader read, ProcMemo* memo, CodeUnit** out) {
  ProcCache& c = g_cache;
  ProcMemo m = *memo;
  if (m.stamp == c.stamp && c.trace == nullptr && out != nullptr && m.entry >= 1 &&
      m.entry <= c.top) {
    ProcEntry& e = c.entries[m.entry];
    CodeUnit* u = e.unit;
    // The memo's entry is the only one with the name: lookup's answer is
    // that entry when it is kept, or when it may be kept again. An idle
    // entry is kept, counted in use, its unit holding the entry's use:
    // the memo's next hits take it in the caller's frame.
    if (u != nullptr && u == m.unit && live(e) && std::strcmp(e.name, name) == 0) {
      if (!e.idle) settle(c);
      if (u->uses != UINT32_MAX && (e.idle || hit_at(c, m.entry))) {
        memo->hold = e.idle ? c.hold : 0;
        ++u->uses;
        *out = u;
        return m.entry;
      }
    }
  }
  *memo = ProcMemo{0, 0, nullptr, 0, 0};
  int r = prc_get(name, read, out);
  if (r <= 0) return r;
  for (int i = 1; i <= c.top; ++i) {
    const ProcEntry& e = c.entries[i];
    if (i != r && e.unit != nullptr && std::strcmp(e.name, name) == 0) return r;
  }
  *memo = ProcMemo{c.stamp, r, c.entries[r].unit, 0, c.entries[r].zone};
  return r;
}

int prg_rel(ZoneHandle zone) {
  ProcCache& c = g_cache;
  for (int i = 1; i <= c.top; ++i) {
    ProcEntry& e = c.entries[i];
    if (e.unit == nullptr || e.zone != zone) continue;
    prc_trc("%s decharge ", e.name);
    if (tmg_iskept(zone) && c.inuse > 0) --c.inuse;
    empty(c, e);
    break;
  }
  return 0;
}

void rls_prgm_last(CodeUnit* u, const ProcMemo& memo) {
  if (u == nullptr || u->uses == 0) return;
  if (--u->uses != 0) return;
  if (u->type != 't' || tmg_index(u->zone) == 0) return;
  ProcCache& c = g_cache;
  if (memo.entry >= 1 && memo.entry <= c.top && c.entries[memo.entry].unit == u) {
    // (Its use kept the zone kept and counted: the entry holds it. An idle
    // entry's unit holds a use: this one's was not.)
    ProcEntry& e = c.entries[memo.entry];
    u->uses = 1;
    e.idle = true;
    ++c.idle;
    return;
  }
  unkeep(c, u->zone, prg_ent(u) != 0);
}

// (A memo of no entry: the zone unkept.)
void rls_prg_last(CodeUnit* u) { rls_prgm_last(u, ProcMemo{}); }

int use_prg_first(CodeUnit* u) {
  if (u == nullptr) return seterr(E_INVALID, "use_prg");
  if (u->uses == UINT32_MAX) return seterr(E_BOUNDS, "use_prg");
  if (u->uses++ == 0 && u->type == 't' && tmg_index(u->zone) != 0 && !tmg_iskept(u->zone)) {
    if (tmg_keep(u->zone) < 0) {
      raz_err();
    } else if (prg_ent(u) != 0) {
      ++g_cache.inuse;
    }
  }
  return 0;
}

int prg_ent(const CodeUnit* u) {
  if (u == nullptr) return 0;
  for (int i = 1; i <= g_cache.top; ++i) {
    if (g_cache.entries[i].unit == u) return i;
  }
  return 0;
}

int prc_size() { return g_cache.size; }
int prc_inuse() { return prc_settled().inuse; }

const ProcEntry* prc_entry(int i) {
  if (i < 1 || i > kProcEntries) return nullptr;
  return &prc_settled().entries[i];
}

void prc_test_reset() {
  ProcCache& c = g_cache;
  c.trace = nullptr;
  for (int i = 1; i <= kProcEntries; ++i) {
    ProcEntry& e = c.entries[i];
    if (e.unit != nullptr && tmg_index(e.zone) != 0) tmg_free(e.zone);
    e = ProcEntry{};
  }
  c.size = kProcSizeStart;
  c.inuse = 0;
  c.next_free = 0;
  c.next_victim = 0;
  c.top = 0;
  c.idle = 0;
  prc_restamp(c);
  prc_unhold(c);
  tmg_set_purge_hook(prc_settle);
  c.total_ms = 0;
  c.total_kb = 0;
  raz_err();
}

}  // namespace tmr
