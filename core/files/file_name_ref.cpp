// file_name_ref.cpp - the FileRef record: its part pool, copies, the full
// name without suffix.
//
// NOTES
// Parts are stored one after another in the pool, each zero-terminated;
// nothing is ever removed from a pool except by clearing the whole ref.
#include <cstring>

#include "core/mem/mem.h"
#include "core/files/file_name_parts.h"

namespace tmr {

namespace {

// Member pointers to the six parts, in the same order as the texts array in fn_store, which
// indexes this table by position; copy_ref and fn_clear walk it so that every part is handled
// alike.
char* FileRef::*const kParts[] = {&FileRef::server, &FileRef::volume,
                                  &FileRef::folder, &FileRef::directory,
                                  &FileRef::name,   &FileRef::suffix};

void copy_ref(FileRef& dst, const FileRef& src) {
  std::memcpy(dst.pool, src.pool, sizeof dst.pool);
  std::memcpy(dst.full, src.full, sizeof dst.full);
  dst.used = src.used;
  for (auto part : kParts) {
    const char* p = src.*part;
    // Each part keeps its offset: a name at src.pool + 5 becomes dst.pool + 5. This holds because
    // the whole pool was copied just above.
    dst.*part = p ? dst.pool + (p - src.pool) : nullptr;
  }
}

}  // namespace

FileRef::FileRef(const FileRef& other) { copy_ref(*this, other); }

FileRef& FileRef::operator=(const FileRef& other) {
  // Copying a ref onto itself is skipped, since memcpy's source and destination would then be the
  // same buffer.
  if (this != &other) copy_ref(*this, other);
  return *this;
}

void fn_clear(FileRef& ref) {
  for (auto part : kParts) ref.*part = nullptr;
  ref.used = 0;
  std::memset(ref.pool, 0, sizeof ref.pool);
  std::memset(ref.full, 0, sizeof ref.full);
}

char* fn_put(FileRef& ref, const char* text, size_t n) {
  if (text == nullptr) text = "";
  size_t len = std::strlen(text);
  size_t room = kFileRefPool - ref.used;
  // The n == 0 test keeps n - 1 from wrapping round. The room counts the terminator: with 250
  // bytes used, room is 4, so at most 3 characters fit. On refusal the pool and used stay as they
  // were.
  if (n == 0 || len > n - 1 || len + 1 > room) {
    seterr(E_BOUNDS, text);
    return nullptr;
  }
  char* copy = ref.pool + ref.used;
  std::memcpy(copy, text, len + 1);
  // This stays within uint8_t, because the check above keeps used + len + 1 at or below
  // kFileRefPool (254).
  ref.used = static_cast<uint8_t>(ref.used + len + 1);
  return copy;
}

int fn_store(FileRef& ref, const NameParts& parts, const char* what) {
  auto opt = [](const std::optional<std::string>& t) { return t ? &*t : nullptr; };
  const std::string* texts[] = {opt(parts.server),    opt(parts.volume),
                                opt(parts.folder),    opt(parts.directory),
                                &parts.name,          opt(parts.suffix)};
  // All present parts are measured before anything is stored, so the fn_put calls below cannot
  // fail partway and leave a half-filled ref. For example, a 200-character directory and a
  // 60-character name need 201 + 61 = 262 bytes, more than 254.
  size_t need = 0;
  for (const std::string* t : texts) {
    if (t == nullptr) continue;
    need += t->size() + 1;
    if (t->size() > kFileNameMax) need = kFileRefPool + 1;
  }
  if (need > kFileRefPool) {
    int e = seterr(E_BOUNDS, what);
    fn_clear(ref);
    return e;
  }
  fn_clear(ref);
  for (int i = 0; i < 6; ++i) {
    // Each limit is 256, so only the pool room could refuse a part, and the total was already
    // checked.
    if (texts[i]) ref.*kParts[i] = fn_put(ref, texts[i]->c_str(), kFileNameMax + 1);
  }
  return 0;
}

std::string fn_compose(const NameParts& p) {
  std::string full = p.server ? *p.server : "";
  full += '@';
  if (p.volume && !p.volume->empty()) full += *p.volume + "%";
  if (p.folder && !p.folder->empty()) full += *p.folder + ".";
  if (p.directory) {
    full += *p.directory;
    // A directory already ending in "/" (such as "/" or "C:/") gets no second slash. An empty
    // directory gets one after the "@", giving "@/x".
    if (full.back() != '/') full += '/';
  }
  full += p.name;
  if (p.suffix && !p.suffix->empty()) full += "$" + *p.suffix;
  return full;
}

int fn_make(FileRef& ref, const NameParts& parts, const char* what) {
  std::string full = fn_compose(parts);
  // The full name is measured before storing, so an over-long name clears the ref instead of
  // leaving stored parts with an empty full name.
  if (full.size() > kFileNameMax) {
    int e = seterr(E_BOUNDS, what);
    fn_clear(ref);
    return e;
  }
  int rc = fn_store(ref, parts, what);
  if (rc < 0) return rc;
  std::memcpy(ref.full, full.c_str(), full.size() + 1);
  return 0;
}

int fn_copy(FileRef& dst, const FileRef& src) {
  dst = src;
  return 0;
}

char* fn_nosfx(const FileRef& ref, char* out, size_t n) {
  size_t i = 0;
  // This stops at the first "$" anywhere in the full name. With n = 5, "@APP.TRT/PROC$tmr" gives
  // "@APP".
  for (; i + 1 < n && ref.full[i] != '\0' && ref.full[i] != '$'; ++i) out[i] = ref.full[i];
  out[i] = '\0';
  return out;
}

}  // namespace tmr
