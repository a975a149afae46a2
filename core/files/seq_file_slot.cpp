// seq_file_slot.cpp - the slot table: configuring the count, claiming and
// releasing slots, their reserve descriptors, and zone ownership.
//
// NOTES
// Only slots 1..count are ever used, and exactly the free ones among them
// hold a reserve descriptor. A purge never frees the zone that asks for a
// slot: that zone is still being used by its caller. A new reserve is a
// copy of one held on the present reserve path (no lookup of the path),
// the path itself opened only when none is held; a slot dropped by
// shrinking the table takes no new reserve, nor does a slot closed by the
// end of the session (tmf_end), whose process gives the reserves back.
#include <cstring>

#include "core/mem/mem.h"
#include "core/files/seq_file_slot.h"
#include "core/sys/sys.h"
#include "core/sys/fs/descriptor_copy.h"

namespace tmr {

namespace {

SeqSlot g_slots[kSeqSlotCount + 1];
char g_buffers[kSeqSlotCount + 1][kSeqBufferSize];
int g_count = 0;   // configured slots
int g_in_use = 0;  // slots claimed or open
char g_reserve_path[kFileNameMax + 1];
bool g_on_path[kSeqSlotCount + 1];  // the slot's reserve is of the present reserve path
int g_dropping = kSeqSlotCount;  // while shrinking: the slots above it take no reserve
// The default file-server channel, apart from the slot table: the table's
// first page is then touched only by a session that opens a file.
int g_default_channel = 0;

void clear_slot(SeqSlot& s) {
  s.channel = 0;
  s.handle = 0;
  s.zone = 0;
  fn_clear(s.ref);
  s.remove = false;
  s.rpos = s.pending = s.fill = s.base = 0;
}

void close_reserve(SeqSlot& s) {
  if (s.reserve > 0) sys_close(s.reserve - 1);
  s.reserve = 0;
  g_on_path[&s - g_slots] = false;
}

// Gives slot i a reserve: a copy of a reserve held on the present path,
// else the path opened. Returns 0 or the error named by the path.
int open_reserve(int i) {
  int model = 0;
  for (int j = 1; j <= kSeqSlotCount && model == 0; ++j) {
    if (g_on_path[j] && g_slots[j].reserve > 0) model = j;
  }
  int fd = model != 0 ? sys_dup_fd(g_slots[model].reserve - 1, g_reserve_path)
                      : sys_open_readonly(g_reserve_path);
  if (fd < 0) return fd;
  g_slots[i].reserve = fd + 1;
  g_on_path[i] = true;
  return 0;
}

int grow(int n) {
  for (int i = g_count + 1; i <= n; ++i) {
    if (g_slots[i].reserve > 0 || g_slots[i].zone != 0) {
      return seterr(E_INVALID, "Init Fichier Sequentiels");
    }
  }
  for (int i = g_count + 1; i <= n; ++i) {
    int rc = open_reserve(i);
    if (rc < 0) {
      for (int j = g_count + 1; j < i; ++j) close_reserve(g_slots[j]);
      return rc;
    }
  }
  return 0;
}

int shrink(int n) {
  if (n != 0) {
    for (int i = n + 1; i <= g_count; ++i) {
      if (g_slots[i].zone != 0) return seterr(E_NOSLOT, "");
    }
  }
  g_dropping = n;
  for (int i = g_count; i > n; --i) {
    if (g_slots[i].zone != 0) tmf_close(i);
    close_reserve(g_slots[i]);
  }
  g_dropping = kSeqSlotCount;
  return 0;
}

bool table_full() { return g_in_use >= g_count; }

int claim(ZoneHandle zone, const FileRef& ref) {
  for (int i = 1; i <= g_count; ++i) {
    SeqSlot& s = g_slots[i];
    if (s.zone != 0) continue;
    close_reserve(s);
    clear_slot(s);
    s.buffer = g_buffers[i];
    s.ref = ref;
    s.zone = zone;
    ++g_in_use;
    return i;
  }
  return 0;
}

}  // namespace

SeqSlot& seq_slot_at(int slot) { return g_slots[slot]; }

SeqSlot* seq_slot(int slot, const char* op) {
  if (slot < 1 || slot > kSeqSlotCount || g_slots[slot].zone == 0) {
    seterr(E_INVALID, op);
    return nullptr;
  }
  return &g_slots[slot];
}

int seq_count() { return g_count; }

int tmf_count() { return g_count; }

int seq_default_channel() { return g_default_channel; }
void seq_set_default_channel(int channel) { g_default_channel = channel; }

int tmf_init(int n) {
  if (n < 0 || n > kSeqSlotMaxCount) return seterr(E_BOUNDS, "");
  tmg_set_freed_hook(tmf_closez);
  int rc = 0;
  if (n > g_count) rc = grow(n);
  if (n < g_count) rc = shrink(n);
  if (rc < 0) return rc;
  g_count = n;
  return 0;
}

void tmf_end() {
  g_dropping = 0;  // the files' slots take no new reserve
  for (int i = g_count; i >= 1; --i) {
    if (g_slots[i].zone != 0) tmf_close(i);
  }
  g_dropping = kSeqSlotCount;
}

void tmf_resv(const char* path) {
  if (path == nullptr) path = "";
  std::strncpy(g_reserve_path, path, kFileNameMax);
  g_reserve_path[kFileNameMax] = '\0';
  for (bool& b : g_on_path) b = false;
}

int tmf_purge(ZoneHandle requester) {
  for (int i = 1; i < g_count; ++i) {
    ZoneHandle z = g_slots[i].zone;
    if (z == 0 || z == requester || tmg_iskept(z)) continue;
    if (tmg_free(z) < 0) continue;
    // The zone layer closes the zone's files through its freed hook; close
    // them here too in case no hook is in place.
    tmf_closez(z);
    return i;
  }
  return 0;
}

int gt_tmf(ZoneHandle zone, const FileRef& ref) {
  if (tmg_index(zone) == 0) return seterr(E_INVALID, "gt_tmf");
  bool give_up = table_full() && (tmf_purge(zone) == 0 || table_full());
  while (!give_up) {
    if (tmg_index(zone) == 0) return seterr(E_INVALID, "gt_tmf");
    int slot = claim(zone, ref);
    if (slot > 0) return slot;
    give_up = tmf_purge(zone) == 0;
  }
  int e = seterr(E_NOSLOT, ref.full);
  if (zone != tmg_dzone() && tmg_index(zone) != 0) tmg_free(zone);
  return e;
}

int tmf_free(int slot) {
  SeqSlot& s = g_slots[slot];
  bool was_used = s.zone != 0;
  clear_slot(s);
  if (was_used) --g_in_use;
  close_reserve(s);
  if (slot > g_dropping) return 0;
  return open_reserve(slot);
}

void seq_abandon(int slot, ZoneHandle zone) {
  if (slot >= 1 && slot <= kSeqSlotCount && g_slots[slot].zone == zone) tmf_free(slot);
  if (zone != tmg_dzone() && tmg_index(zone) != 0) tmg_free(zone);
}

void tmf_closez(ZoneHandle zone) {
  if (zone == 0) return;
  // Called for every zone freed: the scan stops once every slot in use has
  // been seen.
  int left = g_in_use;
  for (int i = 1; i <= kSeqSlotCount && left > 0; ++i) {
    if (g_slots[i].zone == 0) continue;
    --left;
    if (g_slots[i].zone == zone) tmf_close(i);
  }
}

void tmf_rmclose(int slot) {
  if (tmf_valid(slot)) g_slots[slot].remove = true;
}

ZoneHandle tmf_zone(int slot) { return tmf_valid(slot) ? g_slots[slot].zone : 0; }

const char* tmf_name(int slot) { return tmf_valid(slot) ? g_slots[slot].ref.full : nullptr; }

int tmf_valid(int slot) {
  return slot >= 1 && slot <= kSeqSlotCount && g_slots[slot].zone != 0 ? 1 : 0;
}

}  // namespace tmr
