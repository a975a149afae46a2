// archive_writer_put.cpp - adding or replacing one unit of the archive.
//
//   new name        archive lock: arch_gct (adds the name under the index
//                   lock)                                  -> done
//   replacement     archive lock: arch_gct in replace state
//                   entry lock:   ind_setpos, taking the old position
//                   archive lock: efface the old entry
//
// The new entry is complete before the index switches to it, and the old
// one is freed only after the switch, by the writer that made it: readers
// find a complete entry at every moment, and two writers replacing one
// unit at once each free exactly the entry they took out of the index.
//
// NOTES
// - A failure while a lock is held releases the lock before it is
//   returned; a release that fails is error 102 (archive lock) or 104
//   (entry lock) named "prcomp2".
// - An old position that does not lead to an entry in use (a unit written
//   without the archive has position 1) is traced and left alone.
#include "core/units/units.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "devtools/archive/archive_writer_internal.h"

namespace tmr {

namespace {

int release_archive(const AtxCtx* ctx, int r);

// Takes the archive lock and keeps the data file while it is held.
int take_archive(const AtxCtx* ctx) {
  int r = aw_lock(ctx, "l'archive", [ctx] { return atx_lock(ctx->dat, kLockTake); });
  if (r < 0) return r;
  int h = aw_hold(ctx->dat);
  return h < 0 ? release_archive(ctx, h) : r;
}

// Writes out what was kept and releases the archive lock; `r` is the
// result so far, kept when it is an error.
int release_archive(const AtxCtx* ctx, int r) {
  int w = aw_unhold(ctx->dat);
  if (r >= 0 && w < 0) r = w;
  if (atx_lock(ctx->dat, kLockRelease) < 0) {
    atx_tra(ctx, "\tUNLOCK archive KO\n");
    int e = seterr(E_ARCHUNLOCK, "prcomp2");
    return r < 0 ? r : e;
  }
  return r;
}

// Archive off: only the index knows the unit, at position 1.
int put_index_only(AtxCtx* ctx) {
  int64_t e = ind_pos(ctx, ctx->name);
  if (e >= 0) return 0;
  if (e != -E_NOTINARCHIVE) return static_cast<int>(e);
  raz_err();
  int r = aw_lock(ctx, "l'index", [ctx] { return ind_alloc_lock(ctx->ind, kLockTake); });
  if (r < 0) return r;
  e = ind_pos(ctx, ctx->name);
  if (e == -E_NOTINARCHIVE) {
    raz_err();
    e = ind_free(ctx->ind);
    if (e >= 0) {
      ctx->free_slot = e;
      e = ind_add(ctx, 1);
    }
  }
  r = e < 0 ? static_cast<int>(e) : 0;
  if (ind_alloc_lock(ctx->ind, kLockRelease) < 0 && r >= 0) r = -err_last();
  return r;
}

// Switches the name's index entry to the new header; gives the position it
// held in *old.
int switch_entry(AtxCtx* ctx, uint32_t hda, uint32_t* old) {
  for (;;) {
    int state = ind_state(ctx->ind, ctx->entry);
    if (state < 0) return state;
    if (state == 0) break;
    aw_pause(ctx);
  }
  int64_t entry = ctx->entry;
  int r = aw_lock(ctx, "l'entree", [ctx, entry] { return ind_lock(ctx->ind, entry, kLockTake); });
  if (r < 0) return r;
  r = ind_setpos(ctx->ind, entry, hda, old);
  if (ind_lock(ctx->ind, entry, kLockRelease) < 0) {
    int e = seterr(E_ENTRYUNLOCK, "prcomp2");
    if (r >= 0) r = e;
  }
  return r < 0 ? r : 0;
}

// Frees the entry the index designated before the switch.
int free_old(AtxCtx* ctx, uint32_t old, uint32_t hda) {
  int r = take_archive(ctx);
  if (r < 0) return r;
  int pid = aw_pid(ctx);
  r = atx_live(ctx->dat, old);
  if (r == 0) {
    atx_tra(ctx, "%d | FICHIER RECOMPILE PENDANT L ATTENTE\n", pid);
    atx_tra(ctx, "%d | Avant Entete $%X, maintenant entete $%X\n", pid, old, hda);
    atx_tra(ctx, "%d | hdcur->ar_sec[0] = $%X \n", pid, old);
  } else if (r > 0) {
    ctx->hda = old;
    r = efface(ctx);
    ctx->hda = hda;
  }
  r = release_archive(ctx, r);
  atx_tra(ctx, "%d | prcomp2(): resultat de la fonction efface %s : st = %d\n", pid, ctx->name,
          r);
  return r;
}

int put_unit(AtxCtx* ctx, const CodeUnit* u, const UnitHeader* h) {
  if (ctx->dat == 0) return put_index_only(ctx);
  int pid = aw_pid(ctx);
  ctx->state = 0;
  int64_t e = ind_pos(ctx, ctx->name);
  if (e >= 0) {
    ctx->state = kAtxReplace;
    atx_tra(ctx, "%d | position init de %s dans archive : $%X dans index : $%X\n", pid,
            ctx->name, ctx->hda, static_cast<unsigned>(e));
  } else if (e == -E_NOTINARCHIVE) {
    raz_err();
  } else {
    return static_cast<int>(e);
  }
  int r = take_archive(ctx);
  if (r < 0) return r;
  r = release_archive(ctx, arch_gct(ctx, u, h));
  if (r < 0) return r;
  if (ctx->state != kAtxReplace) {
    atx_tra(ctx, "Pas de chainage de blancs le fichier est nouveau dans l archive\n");
    return 0;
  }
  uint32_t hda = ctx->hda;
  uint32_t old = 0;
  r = switch_entry(ctx, hda, &old);
  if (r < 0) return r;
  return free_old(ctx, old, hda);
}

}  // namespace

int arch_put(AtxCtx* ctx, const CodeUnit* u, const UnitHeader* h) {
  if (ctx == nullptr || ctx->name[0] == '\0') return seterr(E_INVALID, "arch_put");
  int r = put_unit(ctx, u, h);
  atx_tra_flush(ctx);
  return r;
}

}  // namespace tmr
