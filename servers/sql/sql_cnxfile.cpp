// sql_cnxfile.cpp - a folder's connection file ("tmrora", "tmrodbc") read
// back by the SQL servers: the text form the tools write and the older
// fixed form of 13-byte fields.
//
//   text   base\n user\n BBBBBBBB\n tablespace\n ...   (B: stored block)
//   fixed  base\0.. user\0.. BBBBBBBB\0.. tablespace\0.. (13 bytes each)
//
// NOTES
// - A file the reader cannot make sense of is an error named by its path,
//   never a set of defaults: the session would log on as someone else.
// - The password's bytes are cleared from every buffer once unscrambled.
#include <cstring>

#include "core/err/error.h"
#include "core/files/files.h"
#include "core/mem/mem.h"
#include "servers/sql/sql_internal.h"

namespace tmr {

namespace {

constexpr int kFixedField = 13;
// The longest file of either form: six fields of 254 characters with
// their line feeds, the password field among them.
constexpr int kCnxBytesMax = kCnxOdbcFields * (kCnxTextMax + 1) + kCnxPasswordField;

void take_block(const uint8_t* block, SqlCnx* out) {
  bool any = false;
  for (int i = 0; i < kCnxBlock; ++i) any = any || block[i] != 0;
  if (!any) return;
  char pw[kCnxBlock];
  cnxunscr(pw, block);
  std::memcpy(out->password, pw, kCnxBlock);
  out->password[kCnxBlock] = '\0';
  std::memset(pw, 0, sizeof pw);
}

int parse_fixed(const uint8_t* bytes, int n, int fixed, const char* name, SqlCnx* out) {
  if (fixed < kCnxPasswordPos || fixed > kCnxOdbcFields || n < fixed * kFixedField)
    return seterr(E_FORMAT, name);
  for (int f = 0; f < fixed; ++f) {
    const uint8_t* p = bytes + f * kFixedField;
    if (f + 1 == kCnxPasswordPos) {
      take_block(p, out);
      continue;
    }
    int len = 0;
    while (len < kFixedField && p[len] != 0) ++len;
    // A text fills at most 12 bytes: the 13th is its NUL.
    if (len == kFixedField) return seterr(E_FORMAT, name);
    std::memcpy(out->field[f], p, static_cast<size_t>(len));
    out->field[f][len] = '\0';
  }
  return 0;
}

int parse_text(const uint8_t* bytes, int n, int fields, const char* name, SqlCnx* out) {
  if (fields < kCnxPasswordPos || fields > kCnxOdbcFields) return seterr(E_FORMAT, name);
  int at = 0;
  for (int f = 0; f < fields; ++f) {
    if (f + 1 == kCnxPasswordPos) {
      if (n - at < kCnxPasswordField || bytes[at + kCnxBlock] != kCnxFieldEnd) return seterr(E_FORMAT, name);
      take_block(bytes + at, out);
      at += kCnxPasswordField;
      continue;
    }
    // The fields before the password must be there; later ones the bytes
    // do not reach are empty.
    if (at >= n) {
      if (f + 1 < kCnxPasswordPos) return seterr(E_FORMAT, name);
      break;
    }
    int len = 0;
    while (at + len < n && bytes[at + len] != kCnxFieldEnd) {
      if (bytes[at + len] == 0 || len == kCnxTextMax) return seterr(E_FORMAT, name);
      ++len;
    }
    std::memcpy(out->field[f], bytes + at, static_cast<size_t>(len));
    out->field[f][len] = '\0';
    at += len + 1;
  }
  return 0;
}

}  // namespace

int sql_cnxparse(const uint8_t* bytes, int n, int fields, int fixed, const char* name, SqlCnx* out) {
  std::memset(out, 0, sizeof *out);
  if (bytes == nullptr || n < 0) return seterr(E_FORMAT, name);
  // The first field: a NUL before any line feed makes the fixed form.
  int k = 0;
  while (k < n && bytes[k] != 0 && bytes[k] != kCnxFieldEnd) ++k;
  int r = k < n && bytes[k] == 0 ? parse_fixed(bytes, n, fixed, name, out) : parse_text(bytes, n, fields, name, out);
  if (r < 0) std::memset(out, 0, sizeof *out);
  return r;
}

int sql_cnxread(const char* folder, const char* file, int fields, int fixed, SqlCnx* out) {
  std::memset(out, 0, sizeof *out);
  FileRef ref;
  char path[kFileNameMax + 1] = "";
  int r = fn_build(ref, "", file, "", folder, "", nullptr);
  if (r < 0) return r;
  // The client names the folder: a file outside the installation is not
  // read, as if it were not there.
  if (fn_guard("", file, "", folder) < 0) {
    raz_err();
    return 0;
  }
  r = tmf_path(ref, path);
  if (r <= 0) return r;
  ZoneHandle z = tmg_new(nullptr, nullptr);
  if (z == 0) return -err_last();
  int slot = tmf_open(z, ref, "r");
  if (slot < 0) {
    raz_err();
    return seterr(-slot, path);
  }
  static uint8_t bytes[kCnxBytesMax + 1];
  int n = 0;
  while (n < static_cast<int>(sizeof bytes)) {
    int got = tmf_fread(slot, bytes + n, static_cast<int>(sizeof bytes) - n);
    if (got < 0) {
      raz_err();
      r = seterr(-got, path);
      break;
    }
    if (got == 0) break;
    n += got;
  }
  int c = tmf_close(slot);
  if (r >= 0 && c < 0) r = c;
  if (r >= 0 && n > kCnxBytesMax) r = seterr(E_FORMAT, path);
  if (r >= 0) r = sql_cnxparse(bytes, n, fields, fixed, path, out);
  std::memset(bytes, 0, sizeof bytes);
  return r < 0 ? r : 1;
}

}  // namespace tmr
