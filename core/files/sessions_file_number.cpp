// sessions_file_number.cpp - session numbers: which record a number
// belongs to and the next number of a record.
//
// NOTES: every number of record r is congruent to r modulo the file's
// modulus m, and its record is ((number - 1) mod m) + 1, so record m (the
// last position a modulus allows) is numbered m, 2m, ... and never maps to
// a record before the file. Counters written under an older modulus (256,
// 1024, 8192) are moved onto the current one when their record is reused.
#include <cstdint>
#include <limits>

#include "core/files/sessions_file_state.h"

namespace tmr::users {

namespace {

// Record (1-based) that counter v belongs to under modulus m; 0 or below for
// a counter that belongs to none.
int64_t record_of(int64_t v, int64_t m) {
  if (v <= 0) return 0;
  return (v - 1) % m + 1;
}

}  // namespace

int64_t record_index(int32_t number, int32_t modulus) {
  return record_of(number, modulus) - 1;
}

int next_number(int32_t v, int32_t r, int32_t m, int32_t* out) {
  if (m <= 0 || r <= 0 || r > m) return -1;
  if (v == 0) {
    *out = r;
    return 0;
  }
  int64_t base;
  if (record_of(v, m) == r) {
    base = v;
  } else {
    bool old = false;
    for (int32_t k : kUsersOldModuli) old = old || record_of(v, k) == r;
    if (!old) return -1;
    base = int64_t{v} - record_of(v, m) + r;  // moved onto record r
  }
  int64_t next = base + m;
  *out = next > std::numeric_limits<int32_t>::max() ? r : static_cast<int32_t>(next);
  return 0;
}

}  // namespace tmr::users
