// lan_cache.cpp - the language messages: texts by chapter and number read
// from the message table in the session's language, through a ring of
// cache entries.
//
// Cache: N entries of 31 characters each, made at the first message
// stored (a session that reads no message spends no memory on it); a text takes consecutive entries
// (wrapping round), each with the chapter + 1 and the number. The next
// entry to fill runs round the ring, so a new text may overwrite the
// first pieces of an old one.
//
// NOTES
// - A hit is taken only from a text's first piece with every piece of it
//   still present: a ring that wrapped over the head of a text, or over a
//   later piece, never returns a part of it; the table is read again.
// - A message the table does not have is cached as "absent": the lookup
//   answers without a table request and leaves the caller's text alone
//   (the caller's default is never cached as the message).
// - The language is not part of the key: a message cached stays cached
//   when messname changes.
#include <cstring>

#include "core/mem/mem.h"
#include "data/common_areas/com_table.h"
#include "data/common_areas/common_areas.h"
#include "data/table_client/table_client.h"
#include "lang/eval/eval.h"
#include "lang/parse/parse.h"

namespace tmr {

namespace {

struct LanEntry {
  uint16_t chap1;    // chapter + 1; 0 = empty entry
  uint16_t number;
  uint8_t piece;     // position of this piece in its text
  uint8_t pieces;    // pieces of the text (0: the message is absent)
  char16_t text[kLanPiece + 1];
};

struct LanCache {
  ZoneHandle zone;
  LanEntry* e;
  int n;      // entries made
  int next;
  int want;   // entries asked for (made at the first store)
};
LanCache g_cache;

bool same(const LanEntry& x, int chapter, int number) {
  return x.chap1 == static_cast<uint16_t>(chapter + 1) && x.number == static_cast<uint16_t>(number);
}

// The first entry of a complete cached text: 1 found (absent or not), 0
// none.
int cache_find(int chapter, int number, char16_t* out, int room, bool* absent) {
  for (int i = 0; i < g_cache.n; ++i) {
    const LanEntry& head = g_cache.e[i];
    if (!same(head, chapter, number) || head.piece != 0) continue;
    int pieces = head.pieces == 0 ? 1 : head.pieces;
    if (pieces > g_cache.n) continue;
    bool whole = true;
    for (int k = 1; k < pieces && whole; ++k) {
      const LanEntry& p = g_cache.e[(i + k) % g_cache.n];
      whole = same(p, chapter, number) && p.piece == k && p.pieces == head.pieces;
    }
    if (!whole) continue;
    *absent = head.pieces == 0;
    if (*absent) return 1;
    int len = 0;
    for (int k = 0; k < pieces; ++k) {
      const LanEntry& p = g_cache.e[(i + k) % g_cache.n];
      for (int c = 0; c < kLanPiece && p.text[c] != 0 && len < room; ++c) out[len++] = p.text[c];
    }
    out[len] = 0;
    return 1;
  }
  return 0;
}

// Makes the entries asked for. A failure leaves the cache without
// entries (the lookups then read the table).
int cache_make() {
  if (g_cache.n > 0 || g_cache.want < 1) return 0;
  ZoneHandle z = tmg_new(nullptr, nullptr);
  if (z == 0) return -err_last();
  size_t bytes = sizeof(LanEntry) * static_cast<size_t>(g_cache.want);
  void* mem = tmg_malloc(z, bytes);
  if (mem == nullptr) {
    tmg_free(z);
    return seterr(E_NOMEM, "lan_ini");
  }
  std::memset(mem, 0, bytes);
  g_cache.zone = z;
  g_cache.e = static_cast<LanEntry*>(mem);
  g_cache.n = g_cache.want;
  return 0;
}

// Stores a text (null: absent) from the next entry on.
void cache_put(int chapter, int number, const char16_t* text) {
  if (cache_make() < 0) {
    raz_err();
    g_cache.want = 0;
  }
  if (g_cache.n < 1) return;
  int len = 0;
  if (text != nullptr)
    while (len < kLanText && text[len] != 0) ++len;
  int pieces = len == 0 ? 1 : (len + kLanPiece - 1) / kLanPiece;
  if (pieces > g_cache.n) return;  // a text the ring cannot hold whole
  for (int k = 0; k < pieces; ++k) {
    LanEntry& p = g_cache.e[g_cache.next];
    p = LanEntry{};
    p.chap1 = static_cast<uint16_t>(chapter + 1);
    p.number = static_cast<uint16_t>(number);
    p.piece = static_cast<uint8_t>(k);
    p.pieces = static_cast<uint8_t>(text == nullptr ? 0 : pieces);
    for (int c = 0; c < kLanPiece && k * kLanPiece + c < len; ++c) p.text[c] = text[k * kLanPiece + c];
    g_cache.next = (g_cache.next + 1) % g_cache.n;
  }
}

// Reads the message from the table. 1 found (text in out), 0 not there,
// negative on a failure (the error state is cleared).
int table_read(int chapter, int number, char16_t* out) {
  char table[256];
  com_svtext(SV_TMRTMS, table);
  int slot = com_table(table, "lan_");
  if (slot < 0) {
    raz_err();
    return -1;
  }
  char lang[256];
  com_svtext(SV_MESSNAME, lang);
  TypedValue vals[3] = {};
  int r = val_settext8(&vals[0], lang);
  val_setint(&vals[1], chapter);
  val_setint(&vals[2], number);
  if (r >= 0) r = com_read(slot, 1, vals, 3, RM_EQ);
  tmp_free(&vals[0]);
  if (r < 0) {
    raz_err();
    return -1;
  }
  if (r != kTabFound) return 0;
  EvalTemp t;
  r = com_get(slot, "LANMES", &t.v);
  if (r < 0 || t.v.type != VT_LONGTEXT) {
    raz_err();
    return -1;
  }
  int len = t.v.text == nullptr ? 0 : wst_len(t.v.text);
  if (len > kLanText) len = kLanText;
  if (len > 0) std::memcpy(out, wst_buf(t.v.text), sizeof(char16_t) * len);
  out[len] = 0;
  return 1;
}

}  // namespace

int lan_ini(int n) {
  if (g_cache.zone != 0) tmg_free(g_cache.zone);
  g_cache = LanCache{};
  g_cache.want = n > 0 ? n : 0;
  return 0;
}

int lan_entries() { return g_cache.want; }

void lan_mes(int chapter, int number, char16_t out[kLanText + 1]) {
  lan_mesn(chapter, number, out, kLanText);
}

int lan_mesn(int chapter, int number, char16_t* out, int room) {
  char table[256];
  com_svtext(SV_TMRTMS, table);
  if (table[0] == '\0') return 0;
  if (room > kLanText) room = kLanText;
  bool absent = false;
  if (cache_find(chapter, number, out, room, &absent) != 0) return 0;
  char16_t text[kLanText + 1] = {};
  int r = table_read(chapter, number, text);
  if (r < 0) return 0;
  cache_put(chapter, number, r == 1 ? text : nullptr);
  if (r == 1) {
    int len = 0;
    while (len < room && text[len] != 0) {
      out[len] = text[len];
      ++len;
    }
    out[len] = 0;
  }
  return 0;
}

}  // namespace tmr
