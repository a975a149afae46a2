// sym_locks.cpp - named locks kept as rows of the lock table: taken by an
// insert on the unique key (symbol, index), owned by a record of the
// sessions file of the table's folder, removed when the owner is dead.
//
// NOTES
// - Owner 0 means "no record": a session without a record in the sessions
//   file cannot take or release symbol locks, otherwise every such session
//   would share one owner and take each other's locks for its own.
// - The sessions file of another folder is opened once and kept open (one
//   per folder) for the rest of the session: this session's record in it
//   is what shows other sessions that its locks there have a live owner.
#include <cstdio>
#include <cstring>

#include "core/files/files.h"
#include "core/mem/mem.h"
#include "core/values/values.h"
#include "data/common_areas/com_table.h"
#include "data/common_areas/common_areas.h"
#include "data/common_areas/sym_locks_internal.h"
#include "data/table_client/table_client.h"
#include "data/table_slots/table_slots.h"
#include "lang/eval/eval.h"
#include "lang/parse/parse.h"

namespace tmr {

namespace {

constexpr int kLockFields = 6;
constexpr int kSessionUsers = 2;  // the session folder's sessions file
constexpr int kFolders = 8;

// Sessions files of other folders kept open: folder name -> file number.
struct OtherFolder {
  char name[256];
  int file;
};
OtherFolder g_other[kFolders];

// The table and the sessions file of one call.
struct LockPlace {
  int slot;
  int users;     // sessions file number
  int32_t self;  // this session's record number in it
};

int other_users(const char* folder) {
  for (OtherFolder& f : g_other)
    if (f.file > 0 && std::strcmp(f.name, folder) == 0) return f.file;
  FileRef ref;
  int r = fn_build(ref, "", kFolderUsersName, "", folder, "", nullptr);
  if (r < 0) return r;
  int n = opnusr(ref);
  if (n < 0) return n;
  for (OtherFolder& f : g_other) {
    if (f.file > 0) continue;
    std::snprintf(f.name, sizeof f.name, "%s", folder);
    f.file = n;
    break;
  }
  return n;
}

// Chooses the table and the sessions file. Returns 1 with *p filled, 0
// when tmrtlk is empty (nothing to do), or an error.
int lock_place(const char* folder, const char* op, LockPlace* p) {
  char tlk[256];
  com_svtext(SV_TMRTLK, tlk);
  if (tlk[0] == '\0') return 0;
  char table[520];
  const char* abbr = "lck_";
  p->users = kSessionUsers;
  if (folder != nullptr && folder[0] != '\0' && std::strcmp(folder, fld_name(0)) != 0) {
    int n = other_users(folder);
    if (n < 0) return n;
    p->users = n;
    std::snprintf(table, sizeof table, "%s.%s", folder, tlk);
    abbr = "alk_";
  } else {
    std::snprintf(table, sizeof table, "%s", tlk);
  }
  p->self = usrrec(p->users);
  if (p->self <= 0) return seterr(E_INVALID, op);
  int s = com_table(table, abbr);
  if (s < 0) return s;
  p->slot = s;
  return 1;
}

// The six lock values into the record, by field position.
int fill_row(int slot, const char* symbol, int index, int32_t self, int trans) {
  FilDesc* d = gt_fil(slot);
  if (d == nullptr) return -err_last();
  if (d->nfields > kLockFields) return seterr(E_INVALID, "ad_lck");
  TypedValue vals[kLockFields] = {};
  int r = val_settext8(&vals[0], symbol);
  val_setint(&vals[1], index);
  val_setint(&vals[2], self);
  val_setint(&vals[3], trans != 0 ? 1 : 0);
  vals[4].type = VT_DATE;
  vals[4].date = date_today();
  val_setint(&vals[5], static_cast<int32_t>(time_now()));
  for (int f = 0; r >= 0 && f < d->nfields; ++f) {
    const FldDesc& fd = d->fields[f];
    r = st_val(d->recbuf + fd.offset, fd.type, fd.size, &vals[f], 0);
  }
  tmp_free(&vals[0]);
  return r < 0 ? r : 0;
}

int read_lock(int slot, const char* symbol, int index) {
  TypedValue vals[2] = {};
  int r = val_settext8(&vals[0], symbol);
  val_setint(&vals[1], index);
  if (r >= 0) r = com_read(slot, 1, vals, 2, RM_EQ);
  tmp_free(&vals[0]);
  return r;
}

// Owner and flag of the row in the record buffer.
int row_owner(int slot, int32_t* pid, int32_t* flag) {
  FilDesc* d = gt_fil(slot);
  if (d == nullptr) return -err_last();
  if (d->nfields < 4) return seterr(E_INVALID, "ad_lck");
  TypedValue v{};
  int r = ld_val(&v, d->recbuf + d->fields[2].offset, d->fields[2].type, d->fields[2].size, 0);
  if (r >= 0) r = exintg(&v, pid);
  if (r >= 0) r = ld_val(&v, d->recbuf + d->fields[3].offset, d->fields[3].type, d->fields[3].size, 0);
  if (r >= 0) r = exintg(&v, flag);
  tmp_free(&v);
  return r < 0 ? r : 0;
}

// Deletes the row read last, inside a transaction of its own when none is
// open.
int delete_row(int slot) {
  bool began = in_trans() == 0;
  if (began) {
    int r = fsrtrb();
    if (r < 0) return r;
  }
  int32_t n = 0;
  int r = dl_reco(slot, &n);
  if (began) {
    int e = r < 0 ? fsrrol() : fsrcom();
    if (r >= 0 && e < 0) r = e;
  }
  return r;
}

// Insert, then look at the row in the way. Returns 0, 1 or an error.
int try_insert(const LockPlace& p, const char* symbol, int index, int trans, int* fresh) {
  for (int attempt = 0;; ++attempt) {
    int r = fill_row(p.slot, symbol, index, p.self, trans);
    if (r < 0) return r;
    r = wr_reco(p.slot);
    if (r < 0) return r;
    if (r == kTabFound) {
      *fresh = 1;
      return 0;
    }
    if (r != kTabDup) return seterr(E_TABSTATE, "lock");
    r = read_lock(p.slot, symbol, index);
    if (r < 0) return r;
    if (r != kTabFound) return 1;
    int32_t pid = 0, flag = 0;
    r = row_owner(p.slot, &pid, &flag);
    if (r < 0) return r;
    if (pid == p.self) return 0;
    if (usrliv(p.users, pid) != 0) return 1;
    int32_t n = 0;
    r = dl_reco(p.slot, &n);
    if (r < 0) return r;
    if (attempt >= 1) return 1;
  }
}

}  // namespace

int lck_take(const char* symbol, int index, int trans, const char* folder, int* fresh) {
  *fresh = 0;
  LockPlace p{};
  int r = lock_place(folder, "ad_lck", &p);
  if (r <= 0) return r;
  bool began = in_trans() == 0;
  if (began) {
    r = fsrtrb();
    if (r < 0) return r;
  }
  r = try_insert(p, symbol, index, trans, fresh);
  if (began) {
    int e = r != 0 ? fsrrol() : fsrcom();
    if (e < 0 && r >= 0) r = e;
  }
  if (r != 0) *fresh = 0;
  return r;
}

int ad_lck(const char* symbol, int index, int trans, const char* folder) {
  int fresh = 0;
  return lck_take(symbol, index, trans, folder, &fresh);
}

int ad_unlk(const char* symbol, int index, int trans, const char* folder) {
  LockPlace p{};
  int r = lock_place(folder, "ad_unlk", &p);
  if (r <= 0) return r;
  r = read_lock(p.slot, symbol, index);
  if (r < 0) return r;
  if (r != kTabFound) return 2;
  int32_t pid = 0, flag = 0;
  r = row_owner(p.slot, &pid, &flag);
  if (r < 0) return r;
  if (pid == p.self) {
    if (trans != 0 && flag == 1) return 0;
    r = delete_row(p.slot);
    return r < 0 ? r : 0;
  }
  if (usrliv(p.users, pid) != 0) return 0;
  r = delete_row(p.slot);
  return r < 0 ? r : 2;
}

int lck_rel() {
  char tlk[256];
  com_svtext(SV_TMRTLK, tlk);
  if (tlk[0] == '\0') return 0;
  int32_t self = usrrec(kSessionUsers);
  if (self <= 0) return 0;
  int slot = com_table(tlk, "lck_");
  if (slot < 0) return slot;
  TypedValue vals[2] = {};
  val_setint(&vals[0], self);
  val_setint(&vals[1], 1);
  int st = com_read(slot, 2, vals, 2, RM_GE);
  int deleted = 0;
  while (st == kTabFound || st == kTabNear) {
    int32_t pid = 0, flag = 0;
    int r = row_owner(slot, &pid, &flag);
    if (r < 0) return r;
    if (pid != self || flag == 0) break;
    int32_t n = 0;
    r = dl_reco(slot, &n);
    if (r < 0) return r;
    ++deleted;
    st = rd_reco1(slot, 2, 0, 0, RM_NEXT, nullptr, 0, 0);
  }
  return st < 0 ? st : deleted;
}

}  // namespace tmr
