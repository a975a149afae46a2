// local_menus.cpp - the local menus of the display formats: menu slots
// numbered from -2, each a menu copied into a zone of its own.
//
//   slot: number | zone | n | codes[n] | texts[0..n] (0 the title, each at
//         most 256 characters) | display order (entry numbers, 1-based,
//         zero-ended; by default 1..n)
//
// NOTES
// - The text area is sized from the texts' real lengths, so a menu of long
//   texts never overflows it.
#include <cstring>

#include "core/files/files.h"
#include "core/mem/mem.h"
#include "core/text/text.h"
#include "data/common_areas/common_areas.h"
#include "ui/terminal/terminal.h"

namespace tmr {

namespace {

struct Slot {
  int32_t number = 0;
  ZoneHandle zone = 0;
  int n = 0;
  uint16_t* codes = nullptr;
  char16_t** texts = nullptr;
  uint8_t* order = nullptr;
};
Slot g_slots[kMenuSlots];

Slot* slot_of(int number) {
  int i = number - kMenuFirst;
  return i >= 0 && i < kMenuSlots ? &g_slots[i] : nullptr;
}

int text_len(const char16_t* t) {
  int n = 0;
  while (t != nullptr && t[n] != 0 && n < kMenuText) ++n;
  return n;
}

}  // namespace

int lib_load(int number, const char* order, const MenuSrc* src) {
  Slot* s = slot_of(number);
  if (s == nullptr || src == nullptr || src->n < 0 || src->n > 255 || src->texts == nullptr)
    return seterr(E_INVALID, "lib_load");
  if (s->zone != 0 && tmg_index(s->zone) != 0) tmg_free(s->zone);
  *s = Slot{};
  ZoneHandle zone = tmg_new(nullptr, nullptr);
  if (zone == 0) return err_last() != 0 ? -err_last() : seterr(E_NOMEM, "lib_load");
  int n = src->n;
  size_t area = 0;
  for (int i = 0; i <= n; ++i) area += static_cast<size_t>(text_len(src->texts[i]) + 1);
  auto* codes = static_cast<uint16_t*>(tmg_malloc(zone, 2 * static_cast<size_t>(n) + 2));
  auto* texts = static_cast<char16_t**>(tmg_malloc(zone, sizeof(char16_t*) * (static_cast<size_t>(n) + 2)));
  auto* chars = static_cast<char16_t*>(tmg_malloc(zone, 2 * area));
  auto* ord = static_cast<uint8_t*>(tmg_malloc(zone, static_cast<size_t>(n) + 1));
  if (codes == nullptr || texts == nullptr || chars == nullptr || ord == nullptr) {
    int e = err_last() != 0 ? -err_last() : seterr(E_NOMEM, "lib_load");
    tmg_free(zone);
    return e;
  }
  for (int i = 0; i < n; ++i) codes[i] = src->codes != nullptr ? src->codes[i] : 0;
  char16_t* at = chars;
  for (int i = 0; i <= n; ++i) {
    int len = text_len(src->texts[i]);
    std::memcpy(at, src->texts[i], 2 * static_cast<size_t>(len));
    at[len] = 0;
    texts[i] = at;
    at += len + 1;
  }
  int k = 0;
  if (order == nullptr || order[0] == 0) {
    for (; k < n; ++k) ord[k] = static_cast<uint8_t>(k + 1);
  } else {
    for (; k < n && order[k] != 0; ++k) ord[k] = static_cast<uint8_t>(order[k]);
  }
  ord[k] = 0;
  s->number = number;
  s->zone = zone;
  s->n = n;
  s->codes = codes;
  s->texts = texts;
  s->order = ord;
  return 0;
}

int lib_mess(int number, int chapter, bool language) {
  // Message 0: one code a character and the title; messages 1..n: entries.
  // The language messages keep their UCS-2 characters (a code may be any of
  // them); the message file's are UTF-8, or Latin-1 when they do not read
  // as UTF-8.
  static char16_t store[256][kMenuText + 1];
  static const char16_t* texts[256];
  uint16_t codes[255];
  auto fetch = [&](int i) {
    store[i][0] = 0;
    if (language) {
      lan_mes(chapter, i, store[i]);
    } else {
      const char* t = get_mess(0, chapter, i);
      if (u8tow(store[i], t, kMenuText + 1) < 0) {
        raz_err();
        atostu(store[i], t, kMenuText + 1);
      }
    }
    store[i][kMenuText] = 0;
    texts[i] = store[i];
  };
  fetch(0);
  int n = 0;
  while (n < 255 && store[0][n] != 0) ++n;
  for (int i = 0; i < n; ++i) codes[i] = store[0][i];
  for (int i = 1; i <= n; ++i) fetch(i);
  MenuSrc src = {n, codes, texts};
  return lib_load(number, "", &src);
}

int lib_get(int number, int entry, char16_t* out) {
  out[0] = 0;
  Slot* s = slot_of(number);
  if (s == nullptr || s->zone == 0 || tmg_index(s->zone) == 0 || s->number != number) return 0;
  if (entry < -1 || entry > s->n) return 0;
  if (entry == -1) {
    std::memcpy(out, s->texts[0], 2 * static_cast<size_t>(text_len(s->texts[0]) + 1));
    return 0;
  }
  if (entry == 0) {
    int k = 0;
    for (; s->order[k] != 0 && k < s->n; ++k)
      out[k] = s->order[k] <= s->n ? static_cast<char16_t>(s->codes[s->order[k] - 1]) : 0;
    out[k] = 0;
    return 0;
  }
  for (int k = 0; s->order[k] != 0; ++k)
    if (s->order[k] == entry) {
      std::memcpy(out, s->texts[entry], 2 * static_cast<size_t>(text_len(s->texts[entry]) + 1));
      return entry;
    }
  return 0;
}

}  // namespace tmr
