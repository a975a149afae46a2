// archive_open.cpp - the archive slots, the remembered archives of folders,
// and opening an archive's two files.
//
// NOTES
// - Slots (1..255) are allocated in the default zone at their first use
//   and kept for the whole process: a failed allocation never frees the
//   default zone, so a slot's address stays good. A slot is in use while
//   one of its files is open; a failed open leaves nothing open, so the
//   slot is free again.
// - The name trees live in one kept zone of their own (the tree zone). A
//   failed allocation there frees it; the trees are then dropped and read
//   as empty until rebuilt.
// - A missing file is created without truncating: two programs creating
//   the same archive at once both see an empty file and write the same 12
//   bytes, and neither can cut a file the other has already filled.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "core/units/archive_internal.h"
#include "core/units/atx_file.h"
#include "core/units/atx_format.h"
#include "core/connect/connect.h"
#include "core/mem/mem.h"
#include "core/files/files.h"
#include "core/sys/sys.h"

namespace tmr {

namespace {

AtxSlot* g_slots[kAtxSlots];
AtxConnect g_known[kAtxRemembered];
ZoneHandle g_tree_zone;

bool in_use(const AtxSlot* s) { return s != nullptr && (s->dat != 0 || s->ind != 0); }

void copy_text(char* out, const char* text, size_t room) {
  std::strncpy(out, text != nullptr ? text : "", room - 1);
  out[room - 1] = 0;
}

// Builds the ref of file `name`$`suffix` of local folder `folder`.
int local_ref(FileRef& ref, const char* name, const char* suffix, const char* folder) {
  std::string context = "@";
  context += folder != nullptr ? folder : "";
  int r = fn_build(ref, "", name, suffix, context.c_str(), "", nullptr);
  return r < 0 ? r : 0;
}

// Opens the file of `ref` for reading and writing, creating it when
// missing. Gives its size in *size. Returns the file number or error
// (nothing left open). A name whose path leaves the installation (the
// name or folder came from a client or a command line) is error 27: no
// file is opened or created.
int open_or_create(const FileRef& ref, int64_t* size) {
  char path[256];
  if (int r = loc_guard(ref.full, path); r < 0) return r;
  int fn = loc_sopen(ref.full, kOpenRdwr | kOpenCreat, kPermRead | kPermWrite);
  if (fn < 0) return fn;
  int r = loc_fsize(fn, size);  // one status call: the stream is not moved
  if (r < 0) {
    loc_close(fn);
    return r;
  }
  return fn;
}

// Writes the 12 bytes of an empty archive. 0 or error.
int write_new_archive(int fn) {
  uint8_t b[kAtxNewSize];
  wire_put32(b, 0);
  wire_put32(b + 4, kAtxNewFirstHda);
  wire_put32(b + 8, kAtxEndMarker);
  int r = atx_fseek(fn, 0, 0);
  if (r >= 0) r = atx_fwrite(fn, b, kAtxNewSize);
  if (r >= 0) r = atx_fflush(fn);
  return r;
}

void close_files(AtxSlot* s) {
  if (s->dat != 0) loc_close(s->dat);
  if (s->ind != 0) loc_close(s->ind);
  s->dat = 0;
  s->ind = 0;
}

void drop_tree(AtxSlot* s, bool free_nodes) {
  if (free_nodes && s->nodes != nullptr) tmg_memfree(g_tree_zone, s->nodes);
  s->nodes = nullptr;
  s->node_count = 0;
  s->root = 0;
  s->tree_stamp = LocStamp{};
}

// The first slot not in use, allocated when it never was; 0 when none.
int free_slot() {
  for (int i = 1; i < kAtxSlots; ++i) {
    if (g_slots[i] == nullptr) {
      void* p = tmg_dmalloc(sizeof(AtxSlot));
      if (p == nullptr) return -err_last();
      g_slots[i] = new (p) AtxSlot{};
      return i;
    }
    if (!in_use(g_slots[i])) return i;
  }
  return 0;
}

}  // namespace

AtxSlot* atx_slot(int slot) {
  if (slot < 1 || slot >= kAtxSlots) return nullptr;
  return in_use(g_slots[slot]) ? g_slots[slot] : nullptr;
}

bool atx_trees_live() { return g_tree_zone != 0 && tmg_index(g_tree_zone) != 0; }

ZoneHandle atx_tree_zone() {
  if (atx_trees_live()) return g_tree_zone;
  if (g_tree_zone != 0) {
    for (AtxSlot* s : g_slots) {
      if (s != nullptr) drop_tree(s, false);
    }
  }
  g_tree_zone = tmg_new(nullptr, nullptr);
  return g_tree_zone;
}

const char* atx_file_name(int fn) {
  for (const AtxSlot* s : g_slots) {
    if (s == nullptr || fn == 0) continue;
    if (s->dat == fn) return s->dat_ref.full;
    if (s->ind == fn) return s->ind_ref.full;
  }
  return "";
}

int atx_opdat(const char* name, const char* folder, AtxSlot* s) {
  s->dat = 0;
  int r = local_ref(s->dat_ref, name, kAtxDataSuffix, folder);
  if (r < 0) return r;
  int64_t size = 0;
  int fn = open_or_create(s->dat_ref, &size);
  if (fn < 0) return fn;
  s->dat_created = size == 0;
  if (size == 0 && (r = write_new_archive(fn)) < 0) {
    loc_close(fn);
    return r;
  }
  s->dat = fn;
  copy_text(s->dat_name, name, sizeof s->dat_name);
  return 0;
}

int atx_opind(const char* folder, AtxSlot* s) {
  s->ind = 0;
  int r = local_ref(s->ind_ref, kAtxIndexName, kAtxIndexSuffix, folder);
  if (r < 0) return r;
  int64_t size = 0;
  int fn = open_or_create(s->ind_ref, &size);
  if (fn < 0) return fn;
  s->ind_created = size == 0;
  s->ind = fn;
  copy_text(s->ind_name, kAtxIndexName, sizeof s->ind_name);
  return 0;
}

int atx_ini(const char* name, const char* folder) {
  int slot = free_slot();
  if (slot < 0) return slot;
  if (slot == 0) return seterr(E_NOMEM, "atx_ini");
  AtxSlot* s = g_slots[slot];
  drop_tree(s, atx_trees_live());
  copy_text(s->last, name, sizeof s->last);
  s->dat_created = 0;
  s->ind_created = 0;
  int r = 0;
  if (sys_getenv("TMRNOAR") == nullptr) r = atx_opdat(name, folder, s);
  if (r >= 0) r = atx_opind(folder, s);
  if (r >= 0) r = ini_avlatx(slot);
  if (r < 0) {
    close_files(s);
    return r;
  }
  return slot;
}

int atx_ini_once(const char* name, const char* folder) {
  FileRef dat, ind;
  int r = local_ref(dat, name, kAtxDataSuffix, folder);
  if (r >= 0) r = local_ref(ind, kAtxIndexName, kAtxIndexSuffix, folder);
  if (r < 0) return r;
  for (int i = 1; i < kAtxSlots; ++i) {
    const AtxSlot* s = atx_slot(i);
    if (s == nullptr || s->ind == 0 || std::strcmp(s->ind_ref.full, ind.full) != 0) continue;
    if (s->dat != 0 ? std::strcmp(s->dat_ref.full, dat.full) != 0 : sys_getenv("TMRNOAR") == nullptr) continue;
    r = ini_avlatx(i);
    return r < 0 ? r : i;
  }
  return atx_ini(name, folder);
}

int atx_get(const FileRef& archive, int* conn) {
  *conn = 0;
  const char* folder = archive.folder != nullptr ? archive.folder : "";
  if (folder[0] == '\0') return seterr(E_INVALID, "atx_get");
  int c = 0;
  if (archive.server != nullptr && archive.server[0] != '\0') {
    int r = consrv(archive.server, kKindStmfsq, nullptr, &c);
    if (r < 0) return r;
  }
  int free_entry = -1;
  for (int i = 0; i < kAtxRemembered; ++i) {
    const AtxConnect& k = g_known[i];
    if (k.folder[0] == '\0') {
      free_entry = i;
      break;
    }
    if (k.conn == c && std::strcmp(k.folder, folder) == 0) {
      *conn = c;
      return k.slot;
    }
  }
  const char* name = archive.name != nullptr && archive.name[0] != '\0'
                         ? archive.name : kAtxDataName;
  int slot = c == 0 ? atx_ini(name, folder) : ratx_ini(c, name, folder);
  if (slot <= 0) return slot;
  if (free_entry >= 0) {
    AtxConnect& k = g_known[free_entry];
    copy_text(k.folder, folder, sizeof k.folder);
    k.conn = c;
    k.slot = slot;
  }
  *conn = c;
  return slot;
}

int atx_find(const FileRef& archive, int* conn) {
  *conn = 0;
  const char* folder = archive.folder != nullptr ? archive.folder : "";
  bool local = archive.server == nullptr || archive.server[0] == '\0';
  if (local && folder[0] != '\0' && sys_getenv("TMRNOAR") == nullptr) {
    for (int i = 0; i < kAtxRemembered && g_known[i].folder[0] != '\0'; ++i)
      if (g_known[i].conn == 0 && std::strcmp(g_known[i].folder, folder) == 0) return g_known[i].slot;
    const char* name = archive.name != nullptr && archive.name[0] != '\0' ? archive.name : kAtxDataName;
    FileRef ref;
    int r = local_ref(ref, name, kAtxDataSuffix, folder);
    if (r < 0) return r;
    r = loc_usable(ref.full);
    if (r < 0) return r;
    if (r == 0) return 0;  // missing (or a folder)
  }
  return atx_get(archive, conn);
}

int get_Connect_atx(AtxConnect* table) {
  int n = 0;
  while (n < kAtxRemembered && g_known[n].folder[0] != '\0') {
    table[n + 1] = g_known[n];
    ++n;
  }
  return n + 1;
}

void atx_test_reset() {
  bool live = atx_trees_live();
  for (AtxSlot*& s : g_slots) {
    if (s == nullptr) continue;
    close_files(s);
    drop_tree(s, live);
    s->~AtxSlot();
    tmg_dmemfree(s);
    s = nullptr;
  }
  if (live) tmg_free(g_tree_zone);
  g_tree_zone = 0;
  std::memset(g_known, 0, sizeof g_known);
  raz_err();
}

}  // namespace tmr
