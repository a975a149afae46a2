// box_table.cpp - the 25 open boxes: opening, creating with their pages,
// closing, and the list saved around sub-programs.
//
// NOTES
// - Opening a box under the name of an open box closes that box exactly
//   as box_close does (its pages lose their box code, an old client's
//   separate page windows are closed): closing it only on the client left
//   pages that still named a box code now given to another box.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ui/channel/channel.h"
#include "ui/screens/screens.h"
#include "ui/screens/screens_internal.h"

namespace tmr {
namespace {

BoxSlot g_boxes[kBoxes + 1];  // [0] unused

void close_slot(int s) {
  BoxSlot& b = g_boxes[s];
  if (b.code == 0) return;
  const int code = b.code;
  win_close(code);
  for (int i = 0; i < kBoxPages && b.pages[i] != 0; ++i) {
    ScreenPage* p = pg_at(b.pages[i]);
    if (p != nullptr && p->box == code) {
      p->box = 0;
      p->win_value = 0;
      std::memset(p->win_desig, 0, sizeof p->win_desig);
    }
  }
  if (cli_level() < 2) {
    for (int i = 0; i < kBoxPages && b.old_pages[i] != 0; ++i) {
      int w = static_cast<int>(pg_info(b.old_pages[i], 3));
      if (w != 0) win_close0(w);
    }
  }
  ZoneHandle z = b.zone;
  std::memset(static_cast<void*>(&b), 0, sizeof b);
  if (z != 0 && tmg_index(z) != 0) tmg_free(z);
}

// The page's designation prefix (entry 0 of its designation table).
int attach(int page, int code, int tab) {
  ScreenPage* p = pg_at(page);
  if (p == nullptr || p->number == 0 || p->desigs == nullptr) return 0;
  p->ndesigs = 1;
  std::memset(&p->desigs[0], 0, sizeof(FieldDesig));
  p->desigs[0].text[0] = static_cast<char>(code);
  p->desigs[0].text[1] = static_cast<char>(tab);
  p->box = static_cast<uint8_t>(code);
  return 0;
}

// The dialog items of box `code` laid out for the client (box_create).
// An old client gets them spread over the window's width, in rows of three
// items: each item as wide as the longest prompt, the room left shared
// out before, between and after them (without room, the width shared out
// evenly); an item's row and column are asked with its position (14/2).
// The window's geometry is (line, column, lines, columns).
int items_decl(int code, BoxItem* items, int n, int width) {
  int longest = 0;
  for (int i = 0; i < n; ++i) longest = std::max(longest, stulen(items[i].prompt));
  for (int i = 0; i < n; ++i) {
    BoxItem& it = items[i];
    std::memset(&it.desig, 0, sizeof it.desig);
    it.desig.text[0] = static_cast<char>(code);
    int r = 0;
    if (cli_level() >= 2) {
      it.desig.text[1] = 33;
      it.desig.text[2] = 1;
      it.desig.text[3] = static_cast<char>(i + 1);
      char16_t number[8] = {};
      atostu(number, std::to_string(it.number).c_str(), 8);
      r = cli_ltext(&it.desig, u"&BUTTON", it.prompt, it.value, number);
    } else {
      const int32_t a = code * 65536 + 5249 + i;
      const int per_row = n - i / 3 * 3 < 3 ? n - i / 3 * 3 : 3;  // items on this row
      const int room = width - per_row * longest;
      const int k = i % 3;
      const int x = room >= 0 ? room * (k + 1) / (per_row + 1) + k * longest : width * k / per_row;
      r = drv_label(a, it.prompt, nullptr, 0);
      if (r >= 0) r = drv_cursor(a, 0, i / 3, x);
      if (r >= 0) it.desig.text[1] = static_cast<char>(r);
    }
    if (r < 0) return r;
  }
  if (cli_level() >= 2) return 0;
  // An old client learns the code each item answers with (its number):
  // one state an item (14/3).
  std::vector<FieldDesig> desigs(static_cast<size_t>(n));
  std::vector<int> codes(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    desigs[static_cast<size_t>(i)] = items[i].desig;
    codes[static_cast<size_t>(i)] = items[i].number;
  }
  return drv_states(desigs.data(), codes.data(), n);
}

}  // namespace

void pg_winpos(int page, int code) {
  ScreenPage* p = pg_at(page);
  if (p == nullptr || p->number == 0) return;
  const FieldDesig w = win_desig(code);
  p->win_value = 0;
  std::memset(p->win_desig, 0, sizeof p->win_desig);
  std::memcpy(p->win_desig, w.text, sizeof p->win_desig);
}

BoxSlot* box_at(int slot) { return slot >= 1 && slot <= kBoxes ? &g_boxes[slot] : nullptr; }

int box_slot(int code) {
  if (code <= 0) return 0;
  for (int s = 1; s <= kBoxes; ++s)
    if (g_boxes[s].code == code) return s;
  return 0;
}

int box_open(const char* name, ZoneHandle zone, int code, int first_page, int level) {
  for (int s = 1; s <= kBoxes; ++s)
    if (g_boxes[s].code != 0 && std::strncmp(g_boxes[s].name, name, kBoxNameLen) == 0)
      close_slot(s);
  for (int s = 1; s <= kBoxes; ++s) {
    BoxSlot& b = g_boxes[s];
    if (b.code != 0) continue;
    std::memset(static_cast<void*>(&b), 0, sizeof b);
    b.zone = zone;
    b.level = static_cast<uint8_t>(level);
    b.code = static_cast<uint8_t>(code > 0 ? code : s);
    b.pages[0] = static_cast<uint8_t>(first_page);
    scr_copy(b.name, sizeof b.name, name);
    return s;
  }
  return seterr(E_BOXFULL, name);
}

int box_create(const char* name, const int32_t geom[4], ZoneHandle zone, int level, int kind,
               int n, int m, const uint8_t* pages, const char16_t* const* tab_titles,
               void* items, int nitems) {
  int s = box_open(name, zone, 0, n > 0 ? pages[0] : 0, level);
  if (s < 0) return s;
  BoxSlot& b = g_boxes[s];
  const int code = b.code;
  const bool current = cli_level() >= 2;
  // An old client's window: the box kind's two bytes (operation, then the
  // byte v) and the geometry.
  int r = drv_window(code, kind & 0xff, kind >> 8 & 0xff, geom);
  if (r >= 0 && n > 0) r = attach(pages[0], code, current ? 1 : 0);
  if (r >= 0 && n > 0) pg_winpos(pages[0], code);
  if (r >= 0 && n > 1) b.cur_tab = 1;
  for (int i = 1; r >= 0 && i < n && i < kBoxPages; ++i) {
    int tab = i + 1;
    if (!current) {
      // An old client makes the tab (its title, 14/1/28, under box x 65536
      // + 6913 + i: after the numbers of a page's objects) and answers the
      // byte that designates it.
      const int32_t number = code * 65536 + 6913 + i;
      const char16_t* title = tab_titles != nullptr && tab_titles[i] != nullptr ? tab_titles[i] : u"";
      tab = drv_labeltext(number, number, title);
      if (tab < 0) return tab;
    }
    r = attach(pages[i], code, tab);
    b.pages[i] = pages[i];
  }
  for (int i = 0; r >= 0 && tab_titles != nullptr && i < n && i < kBoxPages; ++i) {
    // An old client's tabs got their titles when they were made.
    if (tab_titles[i] == nullptr || (!current && i > 0)) continue;
    FieldDesig d{};
    d.text[0] = static_cast<char>(code);
    d.text[1] = static_cast<char>(current ? i + 1 : 0);
    r = fld_txt51(&d, tab_titles[i]);
  }
  if (r < 0) return r;
  b.lists[0] = items;
  b.nitems = static_cast<uint8_t>(nitems);
  if (items != nullptr && nitems > 0) {
    r = items_decl(code, static_cast<BoxItem*>(items), nitems, geom != nullptr ? geom[3] : 0);
    if (r < 0) return r;
  }
  for (int k = 0; k < m && k < kBoxPages; ++k) b.old_pages[k] = pages[n + k];
  return code;
}

int box_find(const char* name) {
  for (int s = 1; s <= kBoxes; ++s)
    if (g_boxes[s].code != 0 && std::strncmp(g_boxes[s].name, name, kBoxNameLen) == 0)
      return g_boxes[s].code;
  return seterr(E_NOBOX, name);
}

int box_close(int kind, int code, int level) {
  (void)kind;
  for (int s = 1; s <= kBoxes; ++s) {
    const BoxSlot& b = g_boxes[s];
    if (b.code == 0 || (code != 0 && b.code != code) || (level != 0 && b.level != level)) continue;
    close_slot(s);
  }
  return 0;
}

int box_list(uint8_t* out) {
  int n = 0;
  for (int s = 1; s <= kBoxes; ++s) {
    if (g_boxes[s].code == 0) continue;
    out[n++] = static_cast<uint8_t>(s);
    out[n++] = g_boxes[s].state;
  }
  out[n++] = 0;
  return n;
}

int box_restore(const uint8_t* list) {
  for (int s = 1; s <= kBoxes; ++s) {
    BoxSlot& b = g_boxes[s];
    if (b.code == 0 || b.level == 0) continue;
    int state = -1;
    for (const uint8_t* p = list; p != nullptr && *p != 0; p += 2)
      if (p[0] == s) state = p[1];
    if (state < 0) {
      close_slot(s);
      continue;
    }
    int r = win_open(b.code, 0, state);
    if (r < 0) return r;
  }
  return 0;
}

int box_pageidx(int code, int page) {
  BoxSlot* b = box_at(box_slot(code));
  if (b == nullptr) return 0;
  for (int i = 1; i < kBoxPages && b->pages[i] != 0; ++i)
    if (b->pages[i] == page) return i;
  return 0;
}

int box_page(int code, int index) {
  BoxSlot* b = box_at(box_slot(code));
  return b != nullptr && index >= 0 && index < kBoxPages ? b->pages[index] : 0;
}

void box_setpage(int code, int index, int page) {
  BoxSlot* b = box_at(box_slot(code));
  if (b == nullptr || index < 0 || index >= kBoxPages) return;
  b->pages[index] = static_cast<uint8_t>(page);
  if (index == 1) b->cur_tab = 1;
}

void box_setitems(int code, void* items, int n) {
  BoxSlot* b = box_at(box_slot(code));
  if (b == nullptr) return;
  b->lists[0] = items;
  b->nitems = static_cast<uint8_t>(n);
}

int box_addlist(int code, void* list) {
  BoxSlot* b = box_at(box_slot(code));
  if (b == nullptr) return seterr(E_NOBOX, nullptr);
  for (int i = 1; i < kBoxPages; ++i) {
    if (b->lists[i] != nullptr) continue;
    b->lists[i] = list;
    return i;
  }
  return seterr(E_BOUNDS, b->name);
}

void* box_list_at(int code, int index) {
  BoxSlot* b = box_at(box_slot(code));
  return b != nullptr && index >= 0 && index < kBoxPages ? b->lists[index] : nullptr;
}

void box_setstate(int code, int state) {
  BoxSlot* b = box_at(box_slot(code));
  if (b != nullptr) b->state = static_cast<uint8_t>(state);
}

void box_test_reset() { std::memset(static_cast<void*>(g_boxes), 0, sizeof g_boxes); }

}  // namespace tmr
