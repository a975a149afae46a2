// sessions_file_fields.cpp - writing fields and the process list of this
// session's installation record, and the queue of process-list entries
// waiting for that record.
//
// NOTES: only files with installation records (585 bytes) carry fields; a
// field write on a folder file would overwrite other sessions' counters and
// is refused. The process list's entry count is kept per process, so a
// reused record's list restarts.
#include <cstring>

#include "core/mem/mem.h"
#include "core/files/sessions_file.h"
#include "core/files/sessions_file_state.h"

namespace tmr {

using users::UsersFile;

namespace {

struct Pending {
  int32_t pid;
  char text[kUsersProcTextMax + 1];
};

Pending g_pending[kUsersProcMax];
int g_npending = 0;


// This session's installation-style record of file n, else null.
UsersFile* own_record(int n) {
  UsersFile* f = users::open_file(n);
  if (f == nullptr || f->held == 0 || !f->install) return nullptr;
  return f;
}

int64_t record_start(const UsersFile& f) {
  return users::record_index(f.number, f.modulus) * f.recsize;
}

// Reads a decimal number (optional sign) from [p, end), bounded.
int32_t read_number(const char* p, const char* end) {
  bool neg = p < end && *p == '-';
  if (p < end && (*p == '-' || *p == '+')) ++p;
  int64_t v = 0;
  for (; p < end && *p >= '0' && *p <= '9'; ++p)
    if (v < INT32_MAX) v = v * 10 + (*p - '0');
  if (v > INT32_MAX) v = INT32_MAX;
  return static_cast<int32_t>(neg ? -v : v);
}

}  // namespace

namespace users {
void clear_pending() { g_npending = 0; }
}  // namespace users

int usrsti(int n, int bit, int32_t number, const char* text) {
  constexpr const char kOp[] = "usrsti";
  UsersFile* f = own_record(n);
  const UsersFieldDesc* d = nullptr;
  for (const UsersFieldDesc& x : kUsersFields)
    if (x.bit == bit) d = &x;
  if (f == nullptr || d == nullptr || d->offset < 0) return seterr(E_INVALID, kOp);
  char kind = d->kind;
  int offset = d->offset, size = d->size;
  uint8_t buf[kUsersRecordSize];
  int len;
  if (kind == 'c') {
    if (text == nullptr) return seterr(E_INVALID, kOp);
    size_t chars = std::strlen(text);
    if (chars > static_cast<size_t>(size) - 2) chars = size - 2;
    buf[0] = static_cast<uint8_t>(chars + 1);
    std::memcpy(buf + 1, text, chars);
    buf[chars + 1] = 0;
    len = static_cast<int>(chars) + 2;
  } else if (kind == 'n') {
    if (number == -1) return seterr(E_INVALID, kOp);
    if (size == 2) wire_put16(buf, number);  // number fields are 2 or 4 bytes
    else wire_put32(buf, number);
    len = size;
  } else {
    return seterr(E_INVALID, kOp);
  }
  if (users::write_at(*f, record_start(*f) + offset, buf, len) < 0)
    return seterr(E_INVALID, kOp);
  return 0;
}

int usrapr(int n, int32_t number, const char* text) {
  constexpr const char kOp[] = "usrapr";
  UsersFile* f = own_record(n);
  if (f == nullptr || f->entries >= kUsersProcMax) return seterr(E_INVALID, kOp);
  int64_t list = record_start(*f) + kUsersProcOffset;
  uint8_t count = static_cast<uint8_t>(f->entries + 1);
  uint8_t entry[4 + kUsersProcTextMax + 1];
  wire_put32(entry, number);
  size_t chars = text != nullptr ? std::strlen(text) : 0;
  if (chars > kUsersProcTextMax) chars = kUsersProcTextMax;
  if (chars > 0) std::memcpy(entry + 4, text, chars);
  entry[4 + chars] = 0;
  if (users::write_at(*f, list, &count, 1) < 0 ||
      users::write_at(*f, list + 1 + int64_t{f->entries} * kUsersProcEntry, entry,
                      static_cast<int>(chars) + 5) < 0)
    return seterr(E_INVALID, kOp);
  ++f->entries;
  return 0;
}

int usrpnd(int32_t number, const char* text) {
  if (g_npending >= kUsersProcMax) return 0;
  Pending& p = g_pending[g_npending++];
  p.pid = number;
  size_t chars = text != nullptr ? std::strlen(text) : 0;
  if (chars > kUsersProcTextMax) chars = kUsersProcTextMax;
  if (chars > 0) std::memcpy(p.text, text, chars);
  p.text[chars] = '\0';
  return 0;
}

int usrflu(int n) {
  int first = 0;
  for (int i = 0; i < g_npending; ++i) {
    int r = usrapr(n, g_pending[i].pid, g_pending[i].text);
    if (r < 0 && first == 0) first = r;
  }
  g_npending = 0;
  return first;
}

int usrchp(const char* list) {
  if (list == nullptr) return seterr(E_INVALID, "usrchp");
  const char* p = list;
  while (*p != '\0') {
    const char* colon = std::strchr(p, ':');
    if (colon == nullptr) return seterr(E_INVALID, "usrpq5");
    int32_t pid = read_number(p, colon);
    const char* t = colon + 1;
    const char* next = std::strchr(t, ':');
    const char* end = next != nullptr ? next : t + std::strlen(t);
    if (next == nullptr && end == t) return seterr(E_INVALID, "usrpq5");
    char text[kUsersProcTextMax + 1];
    size_t chars = static_cast<size_t>(end - t);
    if (chars > kUsersProcTextMax) chars = kUsersProcTextMax;
    std::memcpy(text, t, chars);
    text[chars] = '\0';
    usrpnd(pid, text);
    p = next != nullptr ? next + 1 : end;
  }
  return 0;
}

int usrlog(int32_t pid, const char* text) {
  int r = usrrec(1) != 0 ? usrapr(1, pid, text) : usrpnd(pid, text);
  if (r < 0) raz_err();
  return 0;
}

}  // namespace tmr
