// loc_table.cpp - opening, reading, appending to and closing one local
// table file.
//
// NOTES
// The file goes through the local file layer (core/sys/local_file.h): a
// buffered stream, positioned explicitly whenever the direction changes,
// and its byte-range lock for writers.
#include "data/local_tables/loc_table.h"

#include <cstring>

#include "core/files/files.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"

namespace tmr {

namespace {

constexpr int kLockPollMs = 20;

// A table name is a plain name, or the full name of its description
// (folder, directory FIL, name): any other directory, "..", a backslash
// or an empty name is refused.
bool bad_name(const char* name) {
  if (name == nullptr || name[0] == '\0' || std::strlen(name) > kLocTableNameMax ||
      std::strstr(name, "..") != nullptr || std::strchr(name, '\\') != nullptr)
    return true;
  FileRef ref;
  const char* base = fn_parse(ref, name);
  if (base == nullptr) {
    raz_err();
    return true;
  }
  if (base[0] == '\0' || std::strchr(base, '/') != nullptr) return true;
  return ref.directory != nullptr && std::strcmp(ref.directory, "FIL") != 0;
}

const char* rd_name(const LocTable* t) { return t->kind == 0 ? "rd_tif" : "rd_tiv"; }

// Takes the exclusive lock of a file open for writing, waiting up to
// wait_ms. Returns 0, or error 43 named by the table, or the lock error.
int take_lock(LocTable* t, int wait_ms) {
  int64_t until = sys_mono_ms() + wait_ms;
  for (;;) {
    int r = loc_lock(t->fn, kLockTake, 0, 1);
    if (r < 0) return r;
    if (r == 1) return 0;
    if (sys_mono_ms() >= until) return seterr(E_LOCKED, t->name);
    sys_sleep_ms(kLockPollMs);
  }
}

// Reads exactly n bytes at the current position. Returns 1 when all were
// read, 0 at the end of the file (a short read), or the read error.
int read_all(LocTable* t, void* buf, int n) {
  int r = loc_fread(t->fn, n, buf);
  if (r < 0) return seterr(-r, t->name);
  return r == n ? 1 : 0;
}

// Positions the stream for reading at the kept read position when the
// last operation wrote.
int to_read(LocTable* t) {
  if (!t->wrote) return 0;
  t->wrote = false;
  return loc_fseek(t->fn, 0, t->rdpos);
}

int count_of(LocTable* t) {
  uint8_t b[kTivCountBytes];
  int r = loc_fseek(t->fn, 0, 0);
  if (r < 0) return r;
  r = read_all(t, b, kTivCountBytes);
  if (r < 0) return r;
  if (r == 0) return seterr(E_FORMAT, t->name);
  t->count = wire_get32(b);
  if (t->count < 0) return seterr(E_FORMAT, t->name);
  t->rdpos = kTivCountBytes;
  return 0;
}

}  // namespace

int lt_path(const char* name, const char* folder, char out[256]) {
  if (bad_name(name)) return seterr(E_INVALID, name == nullptr ? "" : name);
  FileRef ref;
  int r = fn_build(ref, "FIL", name, "dat", folder, "", nullptr);
  if (r < 0) return r;
  std::memcpy(out, ref.full, sizeof ref.full);
  return 0;
}

int lt_open(LocTable* t, int kind, const char* name, int flags, int32_t reclen,
            const LocField* fields, int n, ZoneHandle zone, int wait_ms) {
  std::memset(t, 0, sizeof *t);
  t->kind = kind;
  int r = lt_path(name, "", t->path);
  if (r < 0) return r;
  std::strncpy(t->name, name, kLocTableNameMax);
  if (reclen <= 0 || (kind != 0 && kind != 1) || n < 0) return seterr(E_INVALID, name);
  t->reclen = reclen;
  t->rec = static_cast<uint8_t*>(tmg_malloc(zone, static_cast<size_t>(reclen) + 1));
  if (t->rec == nullptr) return -E_NOMEM;
  if (kind == 1) {
    int max = tiv_maxlen(fields, n, reclen);
    if (max < 0) return seterr(E_INVALID, name);
    t->enclen = max + 1;
    t->enc = static_cast<uint8_t*>(tmg_malloc(zone, static_cast<size_t>(t->enclen)));
    t->fields = static_cast<LocField*>(tmg_malloc(zone, sizeof(LocField) * (n > 0 ? n : 1)));
    if (t->enc == nullptr || t->fields == nullptr) return -E_NOMEM;
    if (n > 0) std::memcpy(t->fields, fields, sizeof(LocField) * n);
    t->nfields = n;
  }
  flags &= kLocRead | kLocWrite;
  if (flags == 0) {
    int64_t perm = 0;
    r = loc_stat(0, t->path, &perm);
    if (r < 0) return r;
    if (perm & 4) flags |= kLocRead;
    if (perm & 2) flags |= kLocWrite;
  }
  t->flags = flags;
  // Writing always opens for reading too: the lock and the count need it.
  int fn = loc_open(t->path, (flags & kLocWrite) ? "r+b" : "rb");
  if (fn < 0) return fn;
  t->fn = fn;
  r = (flags & kLocWrite) ? take_lock(t, wait_ms) : 0;
  if (r >= 0 && kind == 1) r = count_of(t);
  if (r < 0) {
    loc_close(t->fn);
    t->fn = 0;
    return r;
  }
  t->wrote = true;  // position explicitly before the first read
  return 0;
}

int lt_read(LocTable* t, int mode) {
  mode &= 0x0F;
  if (mode != 0 && mode != 2) return seterr(E_NOTAVAIL, rd_name(t));
  if (mode == 0) {
    t->rdpos = t->kind == 1 ? kTivCountBytes : 0;
    t->counter = 0;
    t->wrote = true;
  }
  int r = to_read(t);
  if (r < 0) return r;
  for (;;) {
    uint8_t end;
    if (t->kind == 0) {
      r = read_all(t, t->rec, t->reclen + 1);
      if (r <= 0) return r < 0 ? r : 4;
      t->rdpos += t->reclen + 1;
      end = t->rec[t->reclen];
    } else {
      uint8_t b[kTivLenBytes];
      r = read_all(t, b, kTivLenBytes);
      if (r <= 0) return r < 0 ? r : 4;
      int32_t n = wire_get32(b);
      // A stored length beyond the largest record of this layout is not
      // a record of this table.
      if (n < 0 || n >= t->enclen) return seterr(E_FORMAT, t->name);
      r = read_all(t, t->enc, n + 1);
      if (r <= 0) return r < 0 ? r : 4;
      t->rdpos += kTivLenBytes + n + 1;
      end = t->enc[n];
      if (end != 0) {
        r = tiv_decode(t->enc, n, t->fields, t->nfields, t->rec, t->reclen, t->name);
        if (r < 0) return r;
      }
    }
    if (end != 0) break;
  }
  if (t->counter < 127) t->counter++;
  return 0;
}

int lt_insert(LocTable* t, const uint8_t* rec) {
  if (!(t->flags & kLocWrite)) return seterr(E_ACCESS, t->name);
  int r = loc_fseek(t->fn, 2, 0);
  if (r < 0) return r;
  t->wrote = true;
  if (t->kind == 0) {
    std::memcpy(t->rec, rec, static_cast<size_t>(t->reclen));
    t->rec[t->reclen] = kRecEnd;
    r = loc_fwrite(t->fn, t->rec, t->reclen + 1);
    return r < 0 ? seterr(-r, ".dat") : 0;
  }
  int n = tiv_encode(rec, t->reclen, t->fields, t->nfields, t->enc, t->enclen - 1);
  if (n < 0) return n;
  uint8_t b[kTivLenBytes];
  wire_put32(b, n);
  t->enc[n] = kRecEnd;
  r = loc_fwrite(t->fn, b, kTivLenBytes);
  if (r >= 0) r = loc_fwrite(t->fn, t->enc, n + 1);
  if (r < 0) return seterr(-r, ".dt2");
  t->count++;
  return 0;
}

int lt_count(LocTable* t, int32_t* out) {
  if (t->kind == 1) {
    *out = t->count;
    return 0;
  }
  int64_t size = 0;
  if (loc_fflush(t->fn) < 0 || loc_stat(8, t->path, &size) < 0) return seterr(E_SYSTEM, "nr_tif");
  *out = static_cast<int32_t>(size / (t->reclen + 1));
  return 0;
}

int lt_close(LocTable* t) {
  if (t->fn == 0) return 0;
  int r = 0;
  if (t->kind == 1 && (t->flags & kLocWrite)) {
    uint8_t b[kTivCountBytes];
    wire_put32(b, t->count);
    r = loc_fseek(t->fn, 0, 0);
    if (r >= 0) r = loc_fwrite(t->fn, b, kTivCountBytes);
    if (r < 0) r = seterr(-r, ".dt2");
  }
  int c = loc_close(t->fn);
  t->fn = 0;
  return r < 0 ? r : c < 0 ? c : 0;
}

int lt_create(int kind, const char* name, const char* folder) {
  char path[256];
  int r = lt_path(name, folder, path);
  if (r < 0) return r;
  int fn = loc_open(path, "wb");
  if (fn < 0) return fn;
  if (kind == 1) {
    static const uint8_t zero[kTivCountBytes] = {};
    r = loc_fwrite(fn, zero, kTivCountBytes);
  }
  int c = loc_close(fn);
  return r < 0 ? seterr(-r, name) : c < 0 ? c : 0;
}

int lt_drop(const char* name, const char* folder) {
  char path[256];
  int r = lt_path(name, folder, path);
  return r < 0 ? r : loc_remove(path);
}

int lt_exists(const char* name) {
  char path[256];
  if (lt_path(name, "", path) < 0) {
    raz_err();
    return 0;
  }
  int64_t perm = 0;
  if (loc_stat(0, path, &perm) < 0) {
    raz_err();
    return 0;
  }
  return static_cast<int>(perm & 7);
}

int lt_rename(int kind, const char* old_name, const char* new_name, const char* folder) {
  char from[256], to[256];
  int r = lt_path(old_name, folder, from);
  if (r >= 0) r = lt_path(new_name, folder, to);
  if (r < 0) return r;
  FileRef a, b;
  char pa[256], pb[256];
  if (fn_build(a, "FIL", old_name, "dat", folder, "", nullptr) < 0 ||
      fn_build(b, "FIL", new_name, "dat", folder, "", nullptr) < 0)
    return -E_BOUNDS;
  if (loc_path(a.full, pa) < 0 || loc_path(b.full, pb) < 0) return -E_BOUNDS;
  r = fn_rename(pa, pb);
  if (r < 0 || kind != 0) return r;
  if (fn_build(a, "FIL", old_name, "lob", folder, "", nullptr) >= 0 &&
      fn_build(b, "FIL", new_name, "lob", folder, "", nullptr) >= 0 &&
      loc_path(a.full, pa) >= 0 && loc_path(b.full, pb) >= 0 && fn_rename(pa, pb) < 0)
    raz_err();  // a text table without companion file renames all the same
  return 0;
}

}  // namespace tmr
