// page_table.cpp - the 80 screen pages and their lookups, and the kind-M
// resolver and hook of the variable layer.
//
// A page is free (number 0), dormant (zone valid but not kept: invisible
// to field operations, reusable by a later load of the same screen) or
// live (zone kept). "Live" below means exactly: number set, zone valid
// and kept (pg_get).
#include <cstring>

#include "ui/screens/screens.h"
#include "ui/screens/screens_internal.h"

namespace tmr {
namespace {

ScreenPage g_pages[kPages + 1];  // [0] unused

bool live(const ScreenPage& p) {
  return p.number != 0 && p.zone != 0 && tmg_index(p.zone) != 0 && tmg_iskept(p.zone) == 1;
}

int find(const char* text, int mode, bool need_live) {
  if (text == nullptr) return 0;
  for (int i = 1; i <= kPages; ++i) {
    const ScreenPage& p = g_pages[i];
    if (p.number == 0 || (need_live && !live(p))) continue;
    const char* have = mode == 1 ? p.abbr : mode == 2 ? p.name : nullptr;
    if (have != nullptr && std::strcmp(have, text) == 0) return i;
  }
  return 0;
}

}  // namespace

ScreenPage* pg_at(int page) { return page >= 1 && page <= kPages ? &g_pages[page] : nullptr; }

ZoneHandle pg_get(int page) {
  const ScreenPage* p = pg_at(page);
  return p != nullptr && live(*p) ? p->zone : 0;
}

int pg_bykey(int class_key) {
  if (class_key == 0) return 0;
  for (int i = 1; i <= kPages; ++i) {
    const ScreenPage& p = g_pages[i];
    if (p.zone != 0 && p.class_key == class_key) return i;
  }
  return 0;
}

int pg_find(const char* text, int mode) { return find(text, mode, false); }
int pg_live(const char* text, int mode) { return find(text, mode, true); }

int scr_resolve(const char* name) {
  char abbr[kAbbrLen + 1];
  pg_abbr(abbr, name);
  return pg_find(abbr, 1);
}

int scr_hook(int page) {
  const ScreenPage* p = pg_at(page);
  return p != nullptr && p->number != 0 ? p->class_key : 0;
}

}  // namespace tmr
