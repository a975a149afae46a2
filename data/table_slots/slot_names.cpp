// slot_names.cpp - the name rows of the open-table slots: lookup by
// abbreviation, reuse of a table still open, freeing an abbreviation, slot
// allocation, release by level and kind, and the zone release callback
// that clears a slot whoever frees its zone.
#include <algorithm>
#include <cstring>

#include "core/mem/mem.h"
#include "data/table_slots/slot_state.h"
#include "data/table_slots/table_slots.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

// Abbreviations are compared over their first 4 characters.
bool same_abbr(const char* a, const char* b) { return std::strncmp(a, b, 4) == 0; }

bool is_open(int s) { return slots().desc[s] != nullptr; }

bool is_link(int s) { return is_open(s) && slots().desc[s]->lnkno != 0; }

bool zone_valid(int s) { return is_open(s) && tmg_index(slots().desc[s]->zone) != 0; }

bool in_use(int s) { return is_open(s) && tmg_iskept(slots().desc[s]->zone) != 0; }

// Frees the slot's zone only when it has one that tmg_index still knows; otherwise it does nothing
// and returns 0.
int free_slot_zone(int s) {
  ZoneHandle z = fil_zon(s);
  return z != 0 && tmg_index(z) != 0 ? tmg_free(z) : 0;
}

}  // namespace

void slot_set_hooks(const SlotHooks& hooks) { slots().hooks = hooks; }

const FilName* gt_filrow(int slot) {
  return slot >= 1 && slot <= kSlots ? &slots().names[slot] : nullptr;
}

int set_filnam(int slot, const char* abbr, const char* name, int level) {
  if (slot < 1 || slot > kSlots) return seterr(E_INVALID, "set_filnam");
  FilName& row = slots().names[slot];
  std::memset(&row, 0, sizeof row);
  std::strncpy(row.abbr, abbr != nullptr ? abbr : "", 4);
  std::strncpy(row.name, name != nullptr ? name : "", 255);
  row.level = level;
  row.slot = slot;
  return 0;
}

// A level is only replaced by level 1, or set on a row that has no positive level. Example: a row
// at 3 keeps 3 when given 2.
void set_fillev(int slot, int level) {
  if (slot < 1 || slot > kSlots) return;
  FilName& row = slots().names[slot];
  if (level == 1 || row.level <= 0) row.level = level;
}

int ref_slot(const CodeUnit* u, int clref) {
  const char* name = nullptr;
  int kind = inf_clref(u, clref, &name);
  if (kind < 0) return kind;
  int cls = fnd_inst(kKindF, name, 0);
  if (cls < 0) return cls;
  int slot = cla_slot(cls);
  return slot > 0 ? slot : seterr(E_NOTFOUND, name);
}

// Among open rows with a nonzero level, the highest level wins, and ties keep the lower slot.
// Returns 0 when no row matches.
int fnd_abr(const char* abbr) {
  int best = 0;
  int best_level = 0;
  for (int s = 1; s <= kSlots; ++s) {
    const FilName& row = slots().names[s];
    if (row.level == 0 || !is_open(s) || !same_abbr(row.abbr, abbr)) continue;
    if (best == 0 || row.level > best_level) {
      best = s;
      best_level = row.level;
    }
  }
  return best;
}

// Reuses a table already open under this abbreviation and name (compared over 254 characters);
// links are skipped. An in-use table at a lower positive level is passed over; one at the
// requested level is an error. A candidate at the requested level stays. Otherwise a later row
// replaces it when at that level or not above it. Example: rows at 3 then 1 with level 2 give the
// row at 1.
int fnd_cached(const char* abbr, const char* name, int level) {
  int cand = 0;
  for (int s = 1; s <= kSlots; ++s) {
    if (!is_open(s) || is_link(s)) continue;
    const FilName& row = slots().names[s];
    if (!same_abbr(row.abbr, abbr)) continue;
    if (in_use(s)) {
      if (row.level >= 1 && row.level < level) continue;
      if (level > 0 && row.level == level) return seterr(E_INUSE, abbr);
    }
    if (std::strncmp(row.name, name, 254) != 0) continue;
    const FilName* c = cand != 0 ? &slots().names[cand] : nullptr;
    if (c == nullptr ||
        (c->level != level && (row.level == level || row.level <= c->level)))
      cand = s;
  }
  return cand;
}

// Matches on the descriptor's abbreviation, not the row's. Slots freed before an in-use one stays
// freed when the error returns.
int abr_free(const char* abbr, int level) {
  for (int s = 1; s <= kSlots; ++s) {
    if (!is_open(s)) continue;
    const FilName& row = slots().names[s];
    if (!same_abbr(slots().desc[s]->abbr, abbr)) continue;
    if (level != 0 && row.level < level && !is_link(s)) continue;
    if (in_use(s) && row.level >= 0) return seterr(E_INUSE, abbr);
    int r = free_slot_zone(s);
    if (r < 0) return r;
  }
  return 0;
}

// The first pass refuses before anything is freed. Links are never refused, but are freed with the
// rest.
int abr_relink(const char* abbr, int level) {
  auto holds = [&](int s) {
    return is_open(s) && same_abbr(slots().desc[s]->abbr, abbr) && slots().names[s].level >= level;
  };
  for (int s = 1; s <= kSlots; ++s)
    if (holds(s) && !is_link(s) && in_use(s)) return seterr(E_INUSE, abbr);
  for (int s = 1; s <= kSlots; ++s) {
    if (!holds(s)) continue;
    int r = free_slot_zone(s);
    if (r < 0) return r;
  }
  return 0;
}

// A cursor names the slot examined first (1..MAXFILE; anything else is
// slot 1); each pass leaves it on the slot after the one it took.
int slot_new(int* cur1, int* cur2) {
  // The first pass takes a slot with no live zone. The second takes one not in use, or at a
  // negative level, after freeing its zone; a failed free moves on to the next slot. Example: max
  // 8 and cursor 8 examine 8, then 1, and taking 8 sets the cursor to 1.
  int max = slots().max_file();
  auto start = [max](int cur) { return cur >= 1 && cur <= max ? cur - 1 : 0; };
  int from = start(*cur1);
  for (int i = 0; i < max; ++i) {
    int s = (from + i) % max + 1;
    if (!zone_valid(s)) {
      *cur1 = s % max + 1;
      return s;
    }
  }
  from = start(*cur2);
  for (int i = 0; i < max; ++i) {
    int s = (from + i) % max + 1;
    if (!in_use(s) || slots().names[s].level < 0) {
      *cur2 = s % max + 1;
      if (free_slot_zone(s) < 0) continue;
      return s;
    }
  }
  return 0;
}

// Mode 1 frees every table. Modes 0 and -1 free temporary tables (system-command, virtual, flag
// 0x10, links) and unkeep the others, with mode 0 also clearing their level. Mode -2 only clears
// the level of tables not in use. minlevel keeps rows at or above it and rows at 0 or below. The
// loop stops at the first error.
int lib_fils(int slot, int mode, int minlevel, int kind) {
  int from = 1, to = std::min(slots().max_file(), slots().top);
  if (slot != 0) {
    if (slot < 1 || slot > slots().max_file()) return seterr(E_NOCLASS, "lib_fils");
    from = to = slot;
  }
  for (int s = from; s <= to; ++s) {
    if (!is_open(s)) continue;
    FilDesc* d = slots().desc[s];
    FilName& row = slots().names[s];
    if (kind != -1 && d->kind != kind) continue;
    if (minlevel > 0 && !(row.level >= minlevel || row.level <= 0)) continue;
    int r = 0;
    bool temp = d->kind == TK_SYSCMD || d->kind == TK_VIRTUAL ||
                (d->flags & 0x10) != 0 || d->lnkno != 0;
    switch (mode) {
      case 1:
        r = free_slot_zone(s);
        break;
      case 0:
      case -1:
        if (temp) {
          r = free_slot_zone(s);
        } else {
          r = tmg_unkeep(d->zone);
          if (mode == 0) row.level = 0;
        }
        break;
      case -2:
        if (!in_use(s)) row.level = 0;
        break;
      default:
        break;
    }
    if (r < 0) return r;
  }
  return 0;
}

// A link is closed and removed from its base's link list; a table is closed and its classes
// released. Then the slot's descriptor, saved entry, number and name row are cleared.
void fil_free(int slot) {
  FilDesc* d = slots().desc[slot];
  if (d == nullptr) return;
  const SlotHooks& h = slots().hooks;
  if (d->lnkno != 0) {
    if (h.close_link != nullptr) h.close_link(d);
    int base = d->base;
    if (base >= 1 && base <= kSlots && slots().desc[base] != nullptr)
      for (uint8_t& l : slots().desc[base]->links)
        if (l == slot) l = 0;
  } else {
    if (h.close_table != nullptr) h.close_table(d);
    if (h.release_classes != nullptr) h.release_classes(d);
  }
  slots().desc[slot] = nullptr;
  slots().emptied();
  slots().saved[slot] = nullptr;
  slots().filnum[slot] = 0;
  std::memset(&slots().names[slot], 0, sizeof(FilName));
}

// Repeats until zon_slot finds no slot for the zone. Each link entry is cleared before its zone is
// freed, and a free's failure is not reported.
int fil_rel(ZoneHandle zone) {
  for (;;) {
    int s = zon_slot(zone);
    if (s == 0) return 0;
    FilDesc* d = slots().desc[s];
    for (uint8_t& l : d->links) {
      int ls = l;
      l = 0;
      if (ls != 0 && ls != s && is_link(ls)) free_slot_zone(ls);
    }
    fil_free(s);
  }
}

}  // namespace tmr
