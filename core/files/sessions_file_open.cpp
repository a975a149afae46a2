// sessions_file_open.cpp - the table of open sessions files: opening,
// finding, ranges, closing, and the record I/O the other routines share.
//
// NOTES: each open file has a memory zone of its own that owns its
// sequential-file slot; closing a file releases its records, closes the
// slot and frees the zone. Record reads first flush the slot so that no
// input buffered earlier hides what another process wrote since.
#include <cstdio>
#include <cstring>

#include "core/mem/mem.h"
#include "core/files/seq_file.h"
#include "core/files/sessions_file.h"
#include "core/files/sessions_file_state.h"
#include "core/files/volume.h"
#include "core/files/volume_internal.h"

namespace tmr {

int32_t tmrmua = 2047;

namespace users {

namespace {

UsersFile g_files[kUsersFiles + 1];
int g_kind = 1;

// Mapped session kind for the ranges of file 1 (1..5, or another number that
// has no range).
int mapped_kind(int k) {
  if (k >= 9) return k % 8;
  return k == 4 ? 1 : k;
}

void compute_range(UsersFile& f) {
  int64_t first = 1;
  int64_t count;
  if (f.install) {
    int k = mapped_kind(g_kind);
    count = 0;
    if (k >= 1 && k <= kUsersKinds) {
      for (int i = 0; i < k - 1; ++i) first += f.kind_counts[i] > 0 ? f.kind_counts[i] : 0;
      count = f.kind_counts[k - 1] > 0 ? f.kind_counts[k - 1] : 0;
    }
  } else {
    count = tmrmua > 0 ? tmrmua : 0;
  }
  // Records past the modulus could never be given a number of their own.
  if (first > f.modulus) count = 0;
  else if (first + count - 1 > f.modulus) count = f.modulus - first + 1;
  f.first = static_cast<int32_t>(first);
  f.count = static_cast<int32_t>(count);
  f.offset = (first - 1) * f.recsize;
  f.ranged = true;
}

}  // namespace

int open_as(const FileRef& ref, const int32_t* kind_counts, int32_t modulus, int n,
            bool install) {
  UsersFile& f = g_files[n];
  if (f.open) close_file(f);
  ZoneHandle zone = tmg_new(nullptr, nullptr);
  if (zone == 0) return -E_NOMEM;
  int slot = tmf_open(zone, ref, "r+");
  if (slot < 0) return slot;  // the zone is freed by the failed open
  f = UsersFile{};
  f.open = true;
  f.ref = ref;
  // The path only: a local one is mapped without asking whether it exists
  // (the file was just opened).
  bool local = ref.server == nullptr || ref.server[0] == '\0';
  int mapped = local ? loc_map(ref.full, f.path) : tmf_path(ref, f.path);
  if (mapped < 0) std::snprintf(f.path, sizeof f.path, "%s", ref.full);
  f.zone = zone;
  f.slot = slot;
  f.modulus = modulus;
  f.install = install;
  f.recsize = static_cast<int32_t>(install ? kUsersRecordSize : kFolderRecordSize);
  if (install && kind_counts != nullptr)
    for (int i = 0; i < kUsersKinds; ++i) f.kind_counts[i] = kind_counts[i];
  return n;
}

UsersFile* file_entry(int n) {
  return n >= 1 && n <= kUsersFiles ? &g_files[n] : nullptr;
}

UsersFile* open_file(int n) {
  UsersFile* f = file_entry(n);
  return f != nullptr && f->open ? f : nullptr;
}

int read_at(UsersFile& f, int64_t offset, uint8_t* buf, int n) {
  int r = tmf_fflush(f.slot);
  if (r >= 0) r = tmf_fseek(f.slot, offset, 0);
  if (r >= 0) r = tmf_fread(f.slot, buf, n);
  return r;
}

int write_at(UsersFile& f, int64_t offset, const uint8_t* buf, int n) {
  int r = tmf_fseek(f.slot, offset, 0);
  if (r >= 0) r = tmf_fwrite(f.slot, buf, n);
  if (r >= 0) r = tmf_fflush(f.slot);
  return r < 0 ? r : 0;
}

int close_file(UsersFile& f) {
  int r = f.held > 0 ? release(f) : 0;
  int c = tmf_close(f.slot);
  if (f.zone != 0) tmg_free(f.zone);
  f = UsersFile{};
  return r < 0 ? r : c < 0 ? c : 0;
}

int range_of(int n, const char* op) {
  UsersFile* f = open_file(n);
  if (f == nullptr) return seterr(E_INVALID, op);
  if (!f->ranged) compute_range(*f);
  return f->first;
}

}  // namespace users

using users::UsersFile;

void usrlay() {
  for (int n = 1; n <= kUsersFiles; ++n) {
    UsersFile* f = users::file_entry(n);
    if (f->open) users::close_file(*f);
    *f = UsersFile{};
  }
  users::clear_pending();
}

int usrtyp(int get, int kind) {
  if (get != 0) return users::g_kind;
  users::g_kind = kind;
  return 0;
}

int usrfnd(const FileRef& ref) {
  char path[kFileNameMax + 1];
  int r = tmf_path(ref, path);
  int free_n = 0;
  for (int n = 1; n <= kUsersFiles; ++n) {
    UsersFile* f = users::file_entry(n);
    if (f->open) {
      if (r >= 0 && std::strcmp(f->path, path) == 0) return n;
    } else if (free_n == 0) {
      free_n = n;
    }
  }
  return -free_n;
}

int iniusr(const FileRef& ref, const int32_t* kind_counts, int32_t modulus, int n) {
  if (n < 0 || n > kUsersFiles || modulus < 1) return seterr(E_INVALID, "iniusr");
  if (n == 0) {
    int found = usrfnd(ref);
    if (found > 0) return seterr(E_INVALID, "iniusr(2)");
    if (found == 0) return seterr(E_INVALID, "iniusr(1)");
    n = -found;
  }
  return users::open_as(ref, kind_counts, modulus, n, n == 1);
}

int usr_open_install() {
  FileRef ref;
  int r = fn_build(ref, "!", kInstallUsersName, "", "", "", nullptr);
  if (r < 0) return r;
  return iniusr(ref, kInstallKindRecords, kInstallUsersModulus, 1);
}

int usrrng(int n) { return users::range_of(n, "usrrng"); }

int ismusr(int n) {
  UsersFile* f = users::open_file(n);
  if (f == nullptr) return seterr(E_INVALID, "ismusr");
  return f->ranged ? f->count : 0;
}

int opnusr(const FileRef& ref) {
  int found = usrfnd(ref);
  if (found > 0) return found;
  if (found == 0) return seterr(E_NOMEM, "iniusr");
  int n = users::open_as(ref, nullptr, kFolderUsersModulus, -found, false);
  if (n < 0) return n;
  int r = addusr(n);
  return r < 0 ? r : n;
}

int clousr(int n) {
  UsersFile* f = users::open_file(n);
  if (f == nullptr) return seterr(E_INVALID, "clousr");
  return users::close_file(*f);
}

int endusr() {
  for (int n = 1; n <= kUsersFiles; ++n) {
    UsersFile* f = users::file_entry(n);
    if (f->open) users::close_file(*f);
  }
  usrlay();
  raz_err();
  return 0;
}

int usrget(int n, int32_t record, uint8_t* out, size_t cap) {
  UsersFile* f = users::open_file(n);
  if (f == nullptr || record < 1 || out == nullptr || cap < static_cast<size_t>(f->recsize))
    return seterr(E_INVALID, "usrget");
  int got = users::read_at(*f, int64_t{record - 1} * f->recsize, out, f->recsize);
  if (got <= 0) return got;
  // The last record of a file ends after its last field written.
  std::memset(out + got, 0, static_cast<size_t>(f->recsize - got));
  return f->recsize;
}

}  // namespace tmr
