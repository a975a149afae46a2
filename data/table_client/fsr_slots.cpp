// fsr_slots.cpp - the table requests by open-table slot: the slot's
// descriptor and its server handle (low byte of the table number word).
#include "core/mem/mem.h"
#include "data/table_client/table_client.h"
#include "data/table_slots/table_slots.h"

namespace tmr {

namespace {

// The open-mode word of a slot: the open flags kept in its descriptor.
int openmode(const FilDesc* d) { return d->flags & (0x08 | 0x04 | 0x20); }

}  // namespace

// Each request here resolves the slot to its descriptor with gt_fil, returns -E_NOTFOUND when
// there is none, and passes the low byte of the slot's table number word as the server handle: a
// word of 0x1203 gives handle 0x03.
int rd_reco1(int slot, int key, int hint, int parts, int mode, const uint8_t* kv, int flags,
             int keep) {
  FilDesc* d = gt_fil(slot);
  if (d == nullptr) return -E_NOTFOUND;
  return rd_rec(d, gt_filnum(slot) & 0xff, key, hint, parts, mode, kv, flags, keep);
}

int rd_recrng(int slot, int key, int hint, int parts, const uint8_t* lo, const uint8_t* hi,
              int mode, int32_t number, int keep) {
  FilDesc* d = gt_fil(slot);
  if (d == nullptr) return -E_NOTFOUND;
  return rd_rng(d, gt_filnum(slot) & 0xff, key, hint, parts, lo, hi, mode, number, keep);
}

int lk_reco(int slot, int key, int hint, int parts, int mode, const uint8_t* kv, int flags,
            int keep) {
  FilDesc* d = gt_fil(slot);
  if (d == nullptr) return -E_NOTFOUND;
  uint8_t cur[kKeyValSize];
  // With no key value given, a positioned mode past RM_CURRENT and a real key, the slot's current
  // key value is read into cur first, so the lock request carries it; a failed read is returned as
  // is.
  if (kv == nullptr && mode > RM_CURRENT && key > 0) {
    int r = gt_keyval(slot, key, parts, cur);
    if (r < 0) return r;
    kv = cur;
  }
  return lk_rec(d, gt_filnum(slot) & 0xff, key, hint, parts, mode, kv, flags, keep);
}

// The write and the requests after it that pass openmode send the descriptor's open flags (0x08,
// 0x04, 0x20 bits only) with the request.
int wr_reco(int slot) {
  FilDesc* d = gt_fil(slot);
  return d == nullptr ? -E_NOTFOUND : wr_rec(d, gt_filnum(slot) & 0xff, openmode(d));
}

int rw_reco(int slot, int key, int parts, int mode, const uint8_t* kv, int flags) {
  FilDesc* d = gt_fil(slot);
  if (d == nullptr) return -E_NOTFOUND;
  return rw_rec(d, gt_filnum(slot) & 0xff, openmode(d), key, parts, mode, kv, flags);
}

int upd_reco(int slot, CodeUnit* u, int root, int32_t* updated) {
  FilDesc* d = gt_fil(slot);
  if (d == nullptr) return -E_NOTFOUND;
  return upd_frm(d, gt_filnum(slot) & 0xff, openmode(d), u, root, updated);
}

int dl_reco(int slot, int32_t* deleted) {
  FilDesc* d = gt_fil(slot);
  return d == nullptr ? -E_NOTFOUND : dl_rec(d, gt_filnum(slot) & 0xff, openmode(d), deleted);
}

// Locking and unlocking are the same lck_rec request, told apart by its last argument: 1 here, 0
// in ulk_fil.
int lck_fil(int slot) {
  FilDesc* d = gt_fil(slot);
  return d == nullptr ? -E_NOTFOUND : lck_rec(d, gt_filnum(slot) & 0xff, 1);
}

int ulk_fil(int slot) {
  FilDesc* d = gt_fil(slot);
  return d == nullptr ? -E_NOTFOUND : lck_rec(d, gt_filnum(slot) & 0xff, 0);
}

int gt_uniqid(int slot, int32_t* out) {
  FilDesc* d = gt_fil(slot);
  return d == nullptr ? -E_NOTFOUND : uniq_rec(d, gt_filnum(slot) & 0xff, openmode(d), out);
}

int nbrecord(int slot, int formulas, int32_t* out) {
  FilDesc* d = gt_fil(slot);
  return d == nullptr ? -E_NOTFOUND : nb_rec(d, gt_filnum(slot) & 0xff, formulas, out);
}

// Unlike the other requests, a slot with no descriptor is not an error here: the reset returns 0.
int fil_rst(int slot) {
  FilDesc* d = gt_fil(slot);
  return d == nullptr ? 0 : rst_rec(d, gt_filnum(slot) & 0xff);
}

}  // namespace tmr
