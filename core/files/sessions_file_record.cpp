// sessions_file_record.cpp - reading fields out of record images and the
// record layout's look-up.
//
// NOTES: an image comes from a file that other processes write (or damage),
// so every count is checked against the field and the image before a byte
// is read: a field past the image, a text count past its field or a process
// count above 10 is error 19.
#include <cstring>

#include "core/mem/mem.h"
#include "core/files/sessions_file.h"

namespace tmr {

namespace {

constexpr const char kReader[] = "usrrd";

const UsersFieldDesc* find_field(int bit) {
  for (const UsersFieldDesc& d : kUsersFields)
    if (d.bit == bit) return &d;
  return nullptr;
}


// Copies at most n bytes of p up to a zero into text (cap bytes), cut to
// cap - 1 characters and terminated.
void copy_text(const uint8_t* p, size_t n, char* text, size_t cap) {
  size_t i = 0;
  for (; i < n && i + 1 < cap && p[i] != 0; ++i) text[i] = static_cast<char>(p[i]);
  text[i] = '\0';
}

}  // namespace

int gttyos(int bit, char* kind, int* offset, int* size) {
  const UsersFieldDesc* d = find_field(bit);
  if (d == nullptr) return seterr(E_INVALID, "gttyos");
  *kind = d->kind;
  *offset = d->offset;
  *size = d->size;
  return 0;
}

int usr_read_counter(const uint8_t* rec, size_t len, int32_t* counter) {
  if (len == 0) {
    *counter = 0;
    return 0;
  }
  if (rec == nullptr || len < kUsersCounterSize) return seterr(E_FORMAT, kReader);
  static_assert(kUsersCounterSize == 4, "the counter is a 32-bit number");
  *counter = wire_get32(rec);
  return 0;
}

int usr_read_field(const uint8_t* rec, size_t len, int bit, int32_t* number, char* text,
                   size_t cap) {
  const UsersFieldDesc* d = find_field(bit);
  if (d == nullptr || d->offset < 0 || d->kind == 'o') return seterr(E_INVALID, kReader);
  if (d->kind == 'n' ? number == nullptr : (text == nullptr || cap == 0))
    return seterr(E_INVALID, kReader);
  size_t end = static_cast<size_t>(d->offset) + d->size;
  if (rec == nullptr || len < end) return seterr(E_FORMAT, kReader);
  const uint8_t* p = rec + d->offset;
  if (d->kind == 'n') {
    *number = d->size == 2 ? wire_get16s(p) : wire_get32(p);  // 2 or 4 bytes
    return 'n';
  }
  size_t count = p[0];  // characters + 1, 0 for a field never written
  if (count > static_cast<size_t>(d->size) - 1) return seterr(E_FORMAT, kReader);
  copy_text(p + 1, count == 0 ? 0 : count - 1, text, cap);
  return 'c';
}

int usr_read_proc(const uint8_t* rec, size_t len, int index, int32_t* pid, char* text,
                  size_t cap) {
  if (index < 1 || index > kUsersProcMax || pid == nullptr || text == nullptr || cap == 0)
    return seterr(E_INVALID, kReader);
  size_t end = kUsersProcOffset + 1 + kUsersProcMax * kUsersProcEntry;
  if (rec == nullptr || len < end) return seterr(E_FORMAT, kReader);
  const uint8_t* list = rec + kUsersProcOffset;
  if (list[0] > kUsersProcMax) return seterr(E_FORMAT, kReader);
  if (index > list[0]) return 0;
  const uint8_t* e = list + 1 + (index - 1) * kUsersProcEntry;
  *pid = wire_get32(e);
  copy_text(e + 4, kUsersProcTextMax + 1, text, cap);
  return 1;
}

}  // namespace tmr
