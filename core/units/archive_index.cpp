// archive_index.cpp - reading the archive's index file.
//
// The index is a sequence of 18-byte entries (atx_format.h), read from the
// start in blocks of 227 entries. Only whole entries count: a last entry
// cut short is one a writer is still appending.
//
// NOTES
// The first entry whose 12 name bytes match decides; its position below 12
// means that the unit was compiled without the archive, which is "not in
// the archive", so such names are neither found nor listed.
#include <cstdlib>
#include <cstring>

#include "core/units/archive_internal.h"
#include "core/units/atx_file.h"
#include "core/units/atx_format.h"
#include "core/mem/mem.h"
#include "core/text/text.h"

namespace tmr {

namespace {

constexpr uint32_t kPosMax = 0x7fffffff;

// Calls fn(entry bytes) for each whole entry from the start, block by
// block, until fn returns non-zero (then returns that) or the entries end
// (0). Read errors are returned; an index of more than kIndMaxEntries
// entries is refused with error 65 under the source's name, before any
// entry past the first block is read when its size already says so. An
// index that a first short block shows whole (the usual few names) is not
// sized: its one read is the whole look.
template <class Fn>
int each_entry(AtxSource& src, Fn fn) {
  int r = src.seek(0);
  if (r < 0) return r;
  uint8_t block[kIndBlock];
  int64_t seen = 0;
  for (bool first = true;; first = false) {
    int got = src.read(block, kIndBlock);
    if (got < 0) return got;
    if (first && got == kIndBlock) {
      int64_t size = src.size();
      if (size < 0) return static_cast<int>(size);
      if (size / kIndEntry > kIndMaxEntries) return seterr(E_FBIG, src.name());
    }
    int n = got / kIndEntry;
    seen += n;
    if (seen > kIndMaxEntries) return seterr(E_FBIG, src.name());  // grew meanwhile
    for (int i = 0; i < n; ++i) {
      int v = fn(block + i * kIndEntry);
      if (v != 0) return v;
    }
    if (got < kIndBlock) return 0;
  }
}

int by_name(const void* a, const void* b) {
  return std::strncmp(static_cast<const char*>(a), static_cast<const char*>(b),
                      kIndNameLen);
}

}  // namespace

int ind_find(AtxSource& src, const char* name) {
  if (name == nullptr || name[0] == '\0') return seterr(E_INVALID, "ind_fnd");
  char key[kIndNameLen] = {};
  std::memcpy(key, name, strnlen(name, kIndNameLen));
  // 0 none yet; 1 + position found (kept in 64 bits); -1 damaged.
  int64_t found = 0;
  int r = each_entry(src, [&](const uint8_t* e) {
    if (std::memcmp(e + kIndNameOff, key, kIndNameLen) != 0) return 0;
    uint32_t pos = wire_get32u(e + kIndPosOff);
    found = pos > kPosMax ? -1 : int64_t{pos} + 1;
    return 1;
  });
  if (r < 0) return r;
  if (found < 0) return seterr(E_FORMAT, src.name());
  if (found == 0 || found - 1 < kAtxFirstEntry) return 0;
  return static_cast<int>(found - 1);
}

int ind_list(AtxSource& src, ZoneHandle zone, AtxName** names,
             const char* pattern) {
  *names = nullptr;
  if (pattern == nullptr) pattern = "*";
  // The room grows with the names kept, never from the file's size: an
  // index grown with empty (or sparse) space costs its reading, not room.
  int64_t room = 64;
  auto* out = static_cast<AtxName*>(
      tmg_malloc(zone, static_cast<size_t>(room) * sizeof(AtxName)));
  if (out == nullptr) return -err_last();
  int64_t kept = 0;
  int failed = 0;
  int r = each_entry(src, [&](const uint8_t* e) {
    uint32_t pos = wire_get32u(e + kIndPosOff);
    if (e[kIndNameOff] == 0 || pos < kAtxFirstEntry || pos > kPosMax) return 0;
    if (kept + 1 >= room) {  // one more for the closing empty name
      auto* more = static_cast<AtxName*>(
          tmg_realloc(zone, out, static_cast<size_t>(room) * 2 * sizeof(AtxName)));
      if (more == nullptr) {
        failed = -err_last();
        return 1;
      }
      out = more;
      room *= 2;
    }
    char* slot = out[kept];
    std::memcpy(slot, e + kIndNameOff, kIndNameLen);
    slot[kIndNameLen] = 0;
    if (patcmp(slot, pattern) != 0) ++kept;
    return 0;
  });
  if (failed < 0) r = failed;
  if (r < 0) {
    tmg_memfree(zone, out);
    return r;
  }
  std::qsort(out, static_cast<size_t>(kept), sizeof(AtxName), by_name);
  out[kept][0] = 0;
  *names = out;
  return static_cast<int>(kept);
}

int ind_fnd(int fn, const char* name) {
  AtxWindowSource src(fn, atx_file_name(fn));
  return ind_find(src, name);
}

int ind_lst(int fn, ZoneHandle zone, AtxName** names, const char* pattern) {
  AtxWindowSource src(fn, atx_file_name(fn));
  return ind_list(src, zone, names, pattern);
}

int ind_cnt(int fn) {
  int64_t size = atx_fsize(fn);
  if (size < 0) return static_cast<int>(size);
  int64_t n = size / kIndEntry;
  return n > kPosMax ? static_cast<int>(kPosMax) : static_cast<int>(n);
}

}  // namespace tmr
