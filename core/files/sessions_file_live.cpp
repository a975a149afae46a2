// sessions_file_live.cpp - liveness of sessions and the count of live ones.
//
// NOTES: a session is alive while its record is locked. A test (lock mode
// 3) takes nothing: it tells whether another open of the file holds the
// range. A locked record whose counter carries another number belongs to a
// newer session, so the older number is dead.
#include "core/mem/mem.h"
#include "core/files/seq_file.h"
#include "core/files/sessions_file.h"
#include "core/files/sessions_file_state.h"

namespace tmr {

using users::UsersFile;

int usrliv(int n, int32_t number) {
  UsersFile* f = users::open_file(n);
  if (f == nullptr || number <= 0) return 0;
  int64_t off = users::record_index(number, f->modulus) * f->recsize;
  int r = tmf_lock(f->slot, 3, off, f->recsize);
  if (r < 0) {
    raz_err();
    return 0;
  }
  if (r == 1) return 0;  // nobody holds it
  uint8_t b[kUsersCounterSize];
  int got = users::read_at(*f, off, b, sizeof b);
  int32_t v = 0;
  if (got != sizeof b || usr_read_counter(b, got, &v) < 0) {
    raz_err();
    return 0;
  }
  return v == number ? 1 : 0;
}

int getnbu(int n) {
  int r = users::range_of(n, "getnbu");
  if (r < 0) return r;
  UsersFile& f = *users::open_file(n);
  int64_t own = f.held > 0 ? users::record_index(f.number, f.modulus) : -1;
  int live = 0;
  for (int64_t i = f.first - 1; i < int64_t{f.first} - 1 + f.count; ++i) {
    if (own >= 0 && i >= own && i < own + f.held) {
      ++live;
      continue;
    }
    int t = tmf_lock(f.slot, 3, i * f.recsize, f.recsize);
    if (t < 0) return t;
    if (t == 0) ++live;
  }
  return live;
}

int nbrusr(int n) {
  UsersFile* f = users::open_file(n);
  if (f == nullptr) return seterr(E_INVALID, "nbrusr");
  if (f->held > 0 && f->held == f->count) return 1;
  if (n == 1 || n == 3) return 0;
  return getnbu(n);
}

}  // namespace tmr
