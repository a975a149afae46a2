// slot_table.cpp - registry of generic slot tables.
//
// The registry holds 254 descriptors; a descriptor with a null entry array
// is free. Entries are read through the offsets of their descriptor: the
// key and the zone handle are 32-bit integers copied out of the entry.
//
// NOTES
// - Only table numbers 1..254 that have been registered are accepted; any
//   other number (255 included) is error 26 named by the operation.
// - rsvslt frees zones, whose release callbacks empty entries of the
//   owner's array: every entry is read again after a zone is freed.
#include "core/mem/slot_table.h"

#include <cstring>

#include "core/err/err.h"
#include "core/mem/zone_state.h"

namespace tmr {
namespace {

struct SlotTable {
  int32_t count = 0;
  void** entries = nullptr;  // count + 1 pointers, element 0 unused
  int32_t key_off = -1;      // negative: no key
  int32_t obj_off = 0;       // kept for the owner
  int32_t zone_off = 0;
};

SlotTable g_tables[kSlotTableCount + 1];  // element 0 unused

// The registered table `table`, or null.
SlotTable* table_at(int table) {
  if (table < 1 || table > kSlotTableCount) return nullptr;
  SlotTable* t = &g_tables[table];
  return t->entries != nullptr ? t : nullptr;
}

// The entry `index` of `t`, or null when out of range or empty.
void* entry_at(const SlotTable* t, int index) {
  if (t == nullptr || index < 1 || index > t->count) return nullptr;
  return t->entries[index];
}

int32_t read_i32(const void* entry, int32_t off) {
  int32_t v;
  std::memcpy(&v, static_cast<const char*>(entry) + off, sizeof v);
  return v;
}

ZoneHandle entry_zone(const SlotTable* t, const void* entry) {
  return read_i32(entry, t->zone_off);
}

bool zone_valid(ZoneHandle z) { return z != 0 && tmg_index(z) != 0; }

// Frees the zone of the entry holding `key` before it is reserved again. An
// entry whose zone is already freed needs nothing more: it is free.
int drop_keyed(const SlotTable* t, int index) {
  ZoneHandle z = entry_zone(t, t->entries[index]);
  if (z == 0 || tmg_iskept(z)) return seterr(E_NORECLAIM, "");
  if (!zone_valid(z)) return 0;
  int r = tmg_free(z);
  return r < 0 ? r : 0;
}

}  // namespace

int inislt(int32_t count, void** entries, int32_t key_off, int32_t obj_off, int32_t zone_off) {
  if (entries == nullptr || count < 0 || zone_off < 0) return seterr(E_INVALID, "inislt");
  for (int i = 1; i <= kSlotTableCount; i++) {
    SlotTable& t = g_tables[i];
    if (t.entries != nullptr) continue;
    t.count = count;
    t.entries = entries;
    t.key_off = key_off;
    t.obj_off = obj_off;
    t.zone_off = zone_off;
    return i;
  }
  return seterr(E_TABLEFULL, "inislt");
}

int getslt(int table, int32_t key) {
  const SlotTable* t = table_at(table);
  if (t == nullptr) return seterr(E_INVALID, "getslt");
  if (t->key_off < 0) return 1;
  for (int i = 1; i <= t->count; i++) {
    const void* e = t->entries[i];
    if (e != nullptr && read_i32(e, t->key_off) == key) return i;
  }
  return 0;
}

int rsvslt(int table, int32_t key) {
  const SlotTable* t = table_at(table);
  if (t == nullptr) return seterr(E_INVALID, "rsvslt");
  if (t->count == 0) return seterr(E_TABLEFULL, "");
  if (t->key_off < 0) {
    // Without a key nothing needs dropping: the first entry that is empty
    // or whose zone is gone is the answer (zones checked in place).
    const ZoneState& zs = zone_state();
    for (int i = 1; i <= t->count; i++) {
      const void* e = t->entries[i];
      if (e == nullptr || zone_valid(zs, entry_zone(t, e)) == 0) return i;
    }
  }
  int invalid = 0, purgeable = 0;
  for (int i = 1; i <= t->count; i++) {
    // Without a key nothing needs dropping: the first free entry is the
    // answer, and the rest of the table need not be read.
    if (t->key_off < 0 && t->entries[i] == nullptr) return i;
    if (t->entries[i] != nullptr && t->key_off >= 0 && read_i32(t->entries[i], t->key_off) == key) {
      int r = drop_keyed(t, i);
      if (r < 0) return r;
    }
    const void* e = t->entries[i];  // the release callback may have emptied it
    ZoneHandle z = e != nullptr ? entry_zone(t, e) : 0;
    if (!zone_valid(z)) {
      if (t->key_off < 0) return i;
      if (invalid == 0) invalid = i;
    } else if (!tmg_iskept(z) && purgeable == 0) {
      purgeable = i;
    }
  }
  if (invalid != 0) return invalid;
  if (purgeable == 0) return seterr(E_TABLEFULL, "");
  int r = tmg_free(entry_zone(t, t->entries[purgeable]));
  if (r < 0) return r;
  if (t->entries[purgeable] != nullptr) return seterr(E_INVALID, "rsvslt");
  return purgeable;
}

int slt_lb(int table, int index) {
  SlotTable* t = table_at(table);
  if (entry_at(t, index) == nullptr) return seterr(E_INVALID, "slt_lb");
  t->entries[index] = nullptr;
  return 0;
}

int sltzok(int table, int index) { return sltzone(table, index) != 0 ? 1 : 0; }

ZoneHandle sltzone(int table, int index) {
  const SlotTable* t = table_at(table);
  const void* e = entry_at(t, index);
  if (e == nullptr) return 0;
  ZoneHandle z = entry_zone(t, e);
  return zone_valid(z) ? z : 0;
}

int32_t sltkey(int table, int index) {
  const SlotTable* t = table_at(table);
  if (t == nullptr || t->key_off < 0 || sltzone(table, index) == 0) return 0;
  return read_i32(t->entries[index], t->key_off);
}

int sltfre(int table, int index) {
  SlotTable* t = table_at(table);
  const void* e = entry_at(t, index);
  if (e == nullptr) return seterr(E_INVALID, "sltfre");
  int r = tmg_free(entry_zone(t, e));
  if (r < 0) return r;
  t->entries[index] = nullptr;
  return 0;
}

}  // namespace tmr
