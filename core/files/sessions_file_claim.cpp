// sessions_file_claim.cpp - claiming and releasing records, and giving a
// claimed record its new session number.
//
// NOTES: a record is claimed by locking its byte range without waiting
// (mode 2); the lock layer's guard makes each test-then-lock atomic between
// processes. The counter of a record is written only by the process that
// holds its lock, and only after the lock is taken.
#include "core/mem/mem.h"
#include "core/files/seq_file.h"
#include "core/files/sessions_file.h"
#include "core/files/sessions_file_state.h"

namespace tmr {

namespace users {

int release(UsersFile& f) {
  int64_t off = record_index(f.number, f.modulus) * f.recsize;
  int r = tmf_lock(f.slot, 0, off, int64_t{f.held} * f.recsize);
  f.held = 0;
  f.number = 0;
  f.entries = 0;
  return r < 0 ? r : 0;
}

}  // namespace users

using users::UsersFile;

namespace {

// The open file n that holds no record yet, else null with error 26 named op.
UsersFile* claimable(int n, const char* op, int* err) {
  UsersFile* f = users::open_file(n);
  if (f == nullptr || f->held != 0) {
    *err = seterr(E_INVALID, op);
    return nullptr;
  }
  *err = users::range_of(n, op);
  return *err < 0 ? nullptr : f;
}

// Numbers the claimed span (first record `record`, `held` records) or
// unlocks it again when the counter is damaged.
int take(int n, UsersFile& f, int32_t record, int32_t held, int64_t off) {
  int num = getnid(n, record);
  if (num < 0) {
    tmf_lock(f.slot, 0, off, int64_t{held} * f.recsize);
    return num;
  }
  f.held = held;
  f.number = num;
  f.entries = 0;
  return num;
}

}  // namespace

int addusr(int n) {
  int err;
  UsersFile* f = claimable(n, "addusr", &err);
  if (f == nullptr) return err;
  for (int32_t i = 0; i < f->count; ++i) {
    int32_t record = f->first + i;
    int64_t off = int64_t{record - 1} * f->recsize;
    int r = tmf_lock(f->slot, 2, off, f->recsize);
    if (r < 0) return r;
    if (r == 1) return take(n, *f, record, 1, off);
  }
  return 0;
}

int monusr(int n) {
  int err;
  UsersFile* f = claimable(n, "monusr", &err);
  if (f == nullptr) return err;
  if (f->count == 0) return 0;
  int r = tmf_lock(f->slot, 2, f->offset, int64_t{f->count} * f->recsize);
  if (r <= 0) return r;
  return take(n, *f, f->first, f->count, f->offset);
}

int getnid(int n, int32_t record) {
  UsersFile* f = users::open_file(n);
  if (f == nullptr || record < 1 || record > f->modulus) return seterr(E_INVALID, "getnid");
  uint8_t b[kUsersCounterSize];
  int got = users::read_at(*f, int64_t{record - 1} * f->recsize, b, sizeof b);
  if (got < 0) return got;
  int32_t v = 0;
  if (got != 0 && (got != sizeof b || usr_read_counter(b, got, &v) < 0))
    return seterr(E_FORMAT, f->path);
  int32_t num;
  if (users::next_number(v, record, f->modulus, &num) < 0) return seterr(E_FORMAT, f->path);
  uint8_t w[kUsersCounterSize];
  static_assert(kUsersCounterSize == 4, "the counter is a 32-bit number");
  wire_put32(w, num);
  int64_t off = users::record_index(num, f->modulus) * f->recsize;
  if (users::write_at(*f, off, w, sizeof w) < 0) return seterr(E_INVALID, "getnid");
  return num;
}

int subusr(int n) {
  UsersFile* f = users::open_file(n);
  if (f == nullptr || f->held == 0) return seterr(E_INVALID, "subusr");
  return users::release(*f);
}

int32_t usrrec(int n) {
  UsersFile* f = users::open_file(n);
  return f != nullptr ? f->number : 0;
}

}  // namespace tmr
