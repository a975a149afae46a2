// fsq_archive.cpp - the file server's archive operations: open a folder's
// archive, load a unit, its position, its header, its presence, and the
// name tree.
#include <cstring>

#include "core/mem/mem.h"
#include "core/units/units.h"
#include "servers/fsq/fsq.h"
#include "servers/fsq/fsq_internal.h"

namespace tmr {

int fsq_atx_open(FsqCursor& cur, int) {
  char name[kFsqTextSize], folder[kFsqTextSize];
  if (!cur.text(name) || !cur.text(folder)) return 0;
  return fsq_answer(atx_ini_once(name, folder));
}

int fsq_atx_load(FsqCursor& cur, int slot) {
  char name[kFsqTextSize];
  if (!cur.text(name)) return 0;
  ZoneHandle zone = tmg_new(nullptr, nullptr);
  if (zone == 0) return fsq_answer(err_last() > 0 ? -err_last() : seterr(E_NOMEM, "atx_ld"));
  auto* u = static_cast<CodeUnit*>(tmg_malloc(zone, sizeof(CodeUnit)));
  if (u == nullptr) {
    tmg_free(zone);
    return fsq_answer(seterr(E_NOMEM, "atx_ld"));
  }
  memset(static_cast<void*>(u), 0, sizeof *u);
  u->zone = zone;
  ini_ctx(u);
  int r = atx_ld(slot, name, u);  // frees the zone on failure
  if (r < 0) return fsq_answer(r);
  snd_unit(g_fsq_reply, u, 0);  // a refused unit is answered by its error
  tmg_free(zone);
  return 0;
}

int fsq_atx_pos(FsqCursor& cur, int slot) {
  char name[kFsqTextSize];
  if (!cur.text(name)) return 0;
  int r = atx_pos(slot, name);
  return fsq_answer(r < 0 ? r : (r > 0 ? 1 : 0));
}

int fsq_atx_head(FsqCursor& cur, int slot) {
  char name[kFsqTextSize];
  if (!cur.text(name)) return 0;
  AtxHead h;
  int r = atx_hda(slot, name, &h);
  if (r < 0) return fsq_answer(r);
  r = snd_hda(g_fsq_reply, &h);
  return r == -E_RANGE ? fsq_answer(r) : 0;
}

int fsq_atx_find(FsqCursor& cur, int slot) {
  char name[kFsqTextSize];
  if (!cur.text(name)) return 0;
  int r = atx_fnd(slot, name);
  return fsq_answer(r < 0 && r != -1 ? r : (r > 0 ? 1 : 0));
}

int fsq_atx_tree(FsqCursor&, int slot) { return fsq_answer(ini_avlatx(slot)); }

void fsq_exit(int) { atx_test_reset(); }

void fsq_reset() {
  fsq_files_reset();
  atx_test_reset();
}

}  // namespace tmr
