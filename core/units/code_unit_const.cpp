// code_unit_const.cpp - constants, strings and names stored in a unit.
//
// NOTES
// The string walks of stu and ide are bounded by the pool's count, so a
// pool without its final terminator (never made here; refused at load)
// still cannot be read past.
// - A unit being filled (the compiler stores each constant and name once)
//   finds what it already holds through a hash index of each pool (ints,
//   stu, ide) instead of a walk of the whole pool per constant, which made
//   a compilation quadratic in the size of a process. One index per pool
//   is kept, for the last unit that stored into it; it knows that unit by
//   its address, its zone and the pool's buffer, capacity and count when
//   last brought up to date. Any other state (another unit, a freed,
//   reloaded or regrown pool, entries added another way) is indexed again
//   from the pool first, in pool order, so that the index answers what the
//   walk answers: the first equal entry. Without memory for an index the
//   walk is used. The index is a cache of the pool, rebuilt at will: it is
//   kept apart from the zones, which a zone reset could free under it.
#include <cstring>
#include <new>

#include "core/units/code_unit.h"
#include "core/mem/mem.h"
#include "core/text/text.h"

namespace tmr {

namespace {

// One pool's index: open addressing over element numbers (ints) or offsets
// (stu, ide), 0 for a free slot.
struct PoolIndex {
  const CodeUnit* u = nullptr;
  ZoneHandle zone = 0;
  const uint8_t* buf = nullptr;
  int32_t cap = -1;
  int32_t count = -1;
  uint32_t last = 0;       // the pool's last entry then, and its hash
  uint32_t last_hash = 0;
  uint32_t* slots = nullptr;
  uint32_t mask = 0;  // slots - 1 (a power of two)
  uint32_t used = 0;
};

PoolIndex g_ints_ix;
PoolIndex g_stu_ix;
PoolIndex g_ide_ix;

// Length of the string at offset `off` of a pool of `count` elements of
// type T, the terminator not counted, bounded by the pool.
template <typename T>
int pool_strlen(const T* base, int off, int count) {
  int n = 0;
  while (off + n <= count && base[off + n] != 0) ++n;
  return n;
}

// The key of entry `at` of pool `c` as bytes: an integer element, or the
// string at an offset (T the pool's character type).
struct Key {
  const void* p;
  size_t n;
};

template <typename T>
Key key_at(const Container& c, uint32_t at) {
  if constexpr (sizeof(T) == 4) {
    return {gc_item(&c, static_cast<int>(at)), sizeof(int32_t)};
  } else {
    const T* base = reinterpret_cast<const T*>(c.buf);
    int n = pool_strlen(base, static_cast<int>(at), c.count);
    return {base + at, sizeof(T) * static_cast<size_t>(n)};
  }
}

bool same_key(Key a, Key b) { return a.n == b.n && std::memcmp(a.p, b.p, a.n) == 0; }

// The entry equal to `k` (hash h), or 0; *slot: where it is or would go.
template <typename T>
uint32_t ix_find(const PoolIndex& ix, const Container& c, Key k, uint32_t h, uint32_t* slot) {
  uint32_t i = h & ix.mask;
  while (ix.slots[i] != 0) {
    if (same_key(key_at<T>(c, ix.slots[i]), k)) {
      *slot = i;
      return ix.slots[i];
    }
    i = (i + 1) & ix.mask;
  }
  *slot = i;
  return 0;
}

// Room for one more entry: grows (and rehashes) the table at half full.
// False without memory (the index is dropped).
template <typename T>
bool ix_room(PoolIndex* ix, const Container& c) {
  if (ix->slots != nullptr && (ix->used + 1) * 2 <= ix->mask + 1) return true;
  uint32_t size = ix->slots == nullptr ? 256 : (ix->mask + 1) * 2;
  auto* slots = new (std::nothrow) uint32_t[size]();
  if (slots == nullptr) {
    delete[] ix->slots;
    *ix = PoolIndex{};
    return false;
  }
  uint32_t* old = ix->slots;
  uint32_t old_size = old == nullptr ? 0 : ix->mask + 1;
  ix->slots = slots;
  ix->mask = size - 1;
  for (uint32_t k = 0; k < old_size; ++k) {
    if (old[k] == 0) continue;
    Key key = key_at<T>(c, old[k]);
    uint32_t i = fnv1a(key.p, key.n) & ix->mask;
    while (slots[i] != 0) i = (i + 1) & ix->mask;
    slots[i] = old[k];
  }
  delete[] old;
  return true;
}

// Adds entry `at` unless an equal one is indexed already (the first
// stays). False without memory.
template <typename T>
bool ix_add(PoolIndex* ix, const Container& c, uint32_t at) {
  if (!ix_room<T>(ix, c)) return false;
  Key k = key_at<T>(c, at);
  uint32_t slot = 0;
  if (ix_find<T>(*ix, c, k, fnv1a(k.p, k.n), &slot) == 0) {
    ix->slots[slot] = at;
    ++ix->used;
  }
  return true;
}

template <typename T>
void ix_stamp(PoolIndex* ix, const CodeUnit* u, const Container& c, uint32_t last) {
  ix->u = u;
  ix->zone = u->zone;
  ix->buf = c.buf;
  ix->cap = c.cap;
  ix->count = c.count;
  ix->last = last;
  Key k = last != 0 ? key_at<T>(c, last) : Key{nullptr, 0};
  ix->last_hash = fnv1a(k.p, k.n);
}

// Whether pool `c` of `u` is as the index last saw it: same unit, zone,
// buffer, capacity and count, and the same last entry (a pool freed and
// filled again in a zone whose handle came back, as a zone reset allows,
// differs there at the latest).
template <typename T>
bool ix_current(const PoolIndex& ix, const CodeUnit* u, const Container& c) {
  if (ix.slots == nullptr || ix.u != u || ix.zone != u->zone || ix.buf != c.buf ||
      ix.cap != c.cap || ix.count != c.count)
    return false;
  if (ix.last == 0) return c.count == 0;
  Key k = key_at<T>(c, ix.last);
  if constexpr (sizeof(T) != 4) {
    if (ix.last + k.n / sizeof(T) != static_cast<uint32_t>(c.count)) return false;
  }
  return fnv1a(k.p, k.n) == ix.last_hash;
}

// The index of pool `c` of `u`, brought up to date; null without memory.
template <typename T>
PoolIndex* ix_sync(PoolIndex* ix, const CodeUnit* u, const Container& c) {
  if (ix_current<T>(*ix, u, c)) return ix_room<T>(ix, c) ? ix : nullptr;
  if (ix->slots != nullptr) std::memset(ix->slots, 0, sizeof(uint32_t) * (ix->mask + 1));
  ix->used = 0;
  uint32_t last = 0;
  if (c.buf != nullptr) {
    if constexpr (sizeof(T) == 4) {
      for (int i = 1; i <= c.count; ++i) {
        if (!ix_add<T>(ix, c, static_cast<uint32_t>(i))) return nullptr;
        last = static_cast<uint32_t>(i);
      }
    } else {
      const T* base = reinterpret_cast<const T*>(c.buf);
      for (int off = 1; off <= c.count;) {
        if (!ix_add<T>(ix, c, static_cast<uint32_t>(off))) return nullptr;
        last = static_cast<uint32_t>(off);
        off += pool_strlen(base, off, c.count) + 1;
      }
    }
  }
  if (!ix_room<T>(ix, c)) return nullptr;
  ix_stamp<T>(ix, u, c, last);
  return ix;
}

// Stores the entry of key `k` in pool `c` of `u` once: the number or
// offset of an equal entry, else of the one added (gc_add's errors).
// add(indexed) appends it to the pool; without an index (indexed false) it
// looks for an equal entry itself first.
template <typename T, typename Add>
int store_once(PoolIndex* ix0, CodeUnit* u, Container* c, Key k, Add add) {
  PoolIndex* ix = ix_sync<T>(ix0, u, *c);
  uint32_t h = fnv1a(k.p, k.n);
  uint32_t slot = 0;
  if (ix != nullptr) {
    uint32_t at = ix_find<T>(*ix, *c, k, h, &slot);
    if (at != 0) return static_cast<int>(at);
  }
  int r = add(ix != nullptr);
  if (r <= 0 || ix == nullptr) return r;
  // The pool may have moved; the slot found stays right (the keys did not
  // change).
  ix->slots[slot] = static_cast<uint32_t>(r);
  ++ix->used;
  ix_stamp<T>(ix, u, *c, static_cast<uint32_t>(r));
  return r;
}

}  // namespace

int stfint(CodeUnit* u, int32_t value) {
  return store_once<int32_t>(&g_ints_ix, u, &u->ints, Key{&value, sizeof value},
                             [&](bool indexed) {
                               return indexed ? gc_put(&u->ints, &value, 1)
                                              : gc_add(&u->ints, &value, 1);
                             });
}

int stfdcb(CodeUnit* u, const Decimal* value) {
  for (int i = 1; i <= u->dcb.count; ++i)
    if (dcbcmp(static_cast<const Decimal*>(gc_item(&u->dcb, i)), value) == 0)
      return i;
  return gc_add(&u->dcb, value, 1);
}

static int ustrlen(const char16_t* s) {
  int n = 0;
  while (s[n] != 0) ++n;
  return n;
}

// The first offset of pool `c` (characters T) holding the string `text`
// of `len` characters, or 0: the walk used without an index.
template <typename T>
static int walk_find(const Container& c, const T* text, int len) {
  const T* base = reinterpret_cast<const T*>(c.buf);
  for (int off = 1; off <= c.count;) {
    int n = pool_strlen(base, off, c.count);
    if (n == len && std::memcmp(base + off, text, sizeof(T) * static_cast<size_t>(len)) == 0)
      return off;
    off += n + 1;
  }
  return 0;
}

// Stores the string `text` of `len` characters T in the string pool `c`
// of `u` (index `ix`) once: its offset (gc_add's errors).
template <typename T>
static int store_text(PoolIndex* ix, CodeUnit* u, Container* c, const T* text, int len) {
  Key k{text, sizeof(T) * static_cast<size_t>(len)};
  return store_once<T>(ix, u, c, k, [&](bool indexed) {
    if (!indexed) {
      int off = walk_find(*c, text, len);
      if (off > 0) return off;
    }
    return gc_add(c, text, len + 1);
  });
}

int stfstu(CodeUnit* u, const char16_t* text) {
  return store_text(&g_stu_ix, u, &u->stu, text, ustrlen(text));
}

int stfstr(CodeUnit* u, const char* text) {
  char16_t wide[256];
  int r = u8tow(wide, text, 256);
  if (r < 0) return r;
  return stfstu(u, wide);
}

int fndide(const CodeUnit* u, const char* name) {
  return walk_find(u->ide, name, static_cast<int>(std::strlen(name)));
}

int stfide(CodeUnit* u, const char* name) {
  return store_text(&g_ide_ix, u, &u->ide, name, static_cast<int>(std::strlen(name)));
}

int stfcla(CodeUnit* u, const ClassRef* ref) { return gc_add(&u->cla, ref, 1); }

int stfcid(CodeUnit* u, const VarRef* ref) { return gc_add(&u->cid, ref, 1); }

}  // namespace tmr
