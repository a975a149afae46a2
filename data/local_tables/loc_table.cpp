// loc_table.cpp - opening, reading, appending to and closing one local
// table file.
//
// NOTES
// The file goes through the local file layer (core/sys/fs/local_file.h): a
// buffered stream, positioned explicitly whenever the direction changes,
// and its byte-range lock for writers.
#include "data/local_tables/loc_table.h"

#include <cstring>

#include "core/files/files.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "core/values/values.h"
#include "data/local_tables/loc_commit.h"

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
  t->at_end = false;
  int r = loc_fread(t->fn, n, buf);
  if (r < 0) return seterr(-r, t->name);
  return r == n ? 1 : 0;
}

// Positions the stream for reading at the kept read position when the
// last operation wrote.
int to_read(LocTable* t) {
  if (!t->wrote) return 0;
  t->wrote = false;
  t->at_end = false;
  t->has_ahead = false;
  return loc_fseek(t->fn, 0, t->rdpos);
}

int count_of(LocTable* t) {
  uint8_t b[kTivCountBytes];
  t->at_end = false;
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

// A reader's view of what is committed, taken at a first read: a binary
// table's count (bytes 0-3), a text table's committed end; a writer of the
// same table in this session shows its own records. The stream's buffer is
// dropped, so that nothing read before the last commit is used again.
int committed(LocTable* t) {
  if (const LocTable* w = lt_writer_of(t)) {
    int r = loc_fflush(w->fn);
    if (r < 0) return r;
    t->left = w->count;
    t->count = w->count;
    t->limit = w->size;
  } else if (t->kind == 1) {
    uint8_t b[kTivCountBytes];
    int r = loc_pread(t->fn, 0, kTivCountBytes, b);
    if (r < 0) return r;
    if (r < kTivCountBytes || wire_get32(b) < 0) return seterr(E_FORMAT, t->name);
    t->count = t->left = wire_get32(b);
  } else {
    int64_t size = 0;
    int r = loc_fsize(t->fn, &size);
    if (r >= 0) r = lt_committed_text(t, size, &t->limit);
    if (r < 0) return r;
  }
  int r = loc_fflush(t->fn);
  t->wrote = true;
  t->at_end = false;
  return r;
}

}  // namespace

int lt_path(const char* name, const char* folder, char out[256]) {
  return lt_file(name, folder, "dat", out);
}

int lt_file(const char* name, const char* folder, const char* suffix, char out[256]) {
  if (bad_name(name)) return seterr(E_INVALID, name == nullptr ? "" : name);
  FileRef ref;
  int r = fn_build(ref, "FIL", name, suffix, folder, "", nullptr);
  if (r < 0) return r;
  std::memcpy(out, ref.full, sizeof ref.full);
  return 0;
}

int lt_open(LocTable* t, int kind, const char* name, int flags, int32_t reclen,
            const LocField* fields, int n, ZoneHandle zone, int wait_ms) {
  std::memset(t, 0, sizeof *t);
  t->kind = kind;
  int r = lt_path(name, "", t->path);
  if (r >= 0) r = lt_file(name, "", "mrk", t->mark);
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
    t->enc = static_cast<uint8_t*>(tmg_malloc(zone, static_cast<size_t>(t->enclen) + kTivLenBytes));
    t->fields = static_cast<LocField*>(tmg_malloc(zone, sizeof(LocField) * (n > 0 ? n : 1)));
    t->elems = static_cast<int32_t*>(tmg_malloc(zone, sizeof(int32_t) * (n > 0 ? n : 1)));
    if (t->enc == nullptr || t->fields == nullptr || t->elems == nullptr) return -E_NOMEM;
    if (n > 0) std::memcpy(t->fields, fields, sizeof(LocField) * n);
    for (int i = 0; i < n; i++) t->elems[i] = valsiz(fields[i].type, fields[i].size);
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
  t->wrote = true;  // position explicitly before the first read
  if ((flags & kLocWrite) && lt_adopt(t)) {
    // Closed and opened again inside the transaction: the same writer.
    t->rdpos = kind == 1 ? kTivCountBytes : 0;
    lt_enlist(t);
    return 0;
  }
  // Writing always opens for reading too: the lock and the count need it.
  int fn = loc_open(t->path, (flags & kLocWrite) ? "r+b" : "rb");
  if (fn < 0) return fn;
  t->fn = fn;
  t->wait_ms = wait_ms;
  r = kind == 1 ? count_of(t) : 0;
  if (r >= 0) r = committed(t);
  if (r < 0) {
    loc_close(t->fn);
    t->fn = 0;
    return r;
  }
  if (flags & kLocWrite) lt_enlist(t);
  return 0;
}

int lt_take(LocTable* t) {
  if (t->locked) return 0;
  int r = take_lock(t, t->wait_ms);
  if (r < 0) return r;
  t->locked = true;
  r = lt_recover(t);
  // The count is read again; the read under way goes on where it was
  // (below the committed end, which a recovery never cuts).
  int64_t rdpos = t->rdpos;
  if (r >= 0 && t->kind == 1) r = count_of(t);
  t->rdpos = rdpos;
  if (r >= 0) r = loc_fsize(t->fn, &t->size);
  if (r >= 0) r = loc_fflush(t->fn);  // nothing read before the lock is used again
  t->wrote = true;
  t->at_end = false;
  if (r < 0) {
    lt_release(t);
    return r;
  }
  if (t->kind == 0) t->count = static_cast<int32_t>(t->size / (t->reclen + 1));
  t->csize = t->size;
  t->ccount = t->count;
  t->dirty = false;
  return 0;
}

int lt_read(LocTable* t, int mode) {
  mode &= 0x0F;
  if (mode != 0 && mode != 2) return seterr(E_NOTAVAIL, rd_name(t));
  if (mode == 0) {
    t->rdpos = t->kind == 1 ? kTivCountBytes : 0;
    t->counter = 0;
    t->wrote = true;
    if (!t->locked) {
      int r = committed(t);
      if (r < 0) return r;
    }
  }
  int r = to_read(t);
  if (r < 0) return r;
  // The holder of the lock reads its own records too.
  const bool reader = !t->locked;
  for (;;) {
    uint8_t end;
    if (t->kind == 0) {
      if (reader && t->rdpos + t->reclen + 1 > t->limit) return 4;
      r = read_all(t, t->rec, t->reclen + 1);
      if (r <= 0) return r < 0 ? r : 4;
      t->rdpos += t->reclen + 1;
      end = t->rec[t->reclen];
    } else {
      if (reader && t->left <= 0) return 4;
      int32_t n = t->ahead;
      bool had = t->has_ahead;
      t->has_ahead = false;
      if (!had) {
        uint8_t b[kTivLenBytes];
        r = read_all(t, b, kTivLenBytes);
        if (r <= 0) return r < 0 ? r : 4;
        n = wire_get32(b);
      }
      // A stored length beyond the largest record of this layout is not
      // a record of this table.
      if (n < 0 || n >= t->enclen) return seterr(E_FORMAT, t->name);
      // The record, its final byte and the next record's length in one
      // read: one call of the stream a record.
      t->at_end = false;
      r = loc_fread(t->fn, n + 1 + kTivLenBytes, t->enc);
      if (r < 0) return seterr(-r, t->name);
      if (r < n + 1) return 4;
      if (r == n + 1 + kTivLenBytes) {
        t->ahead = wire_get32(t->enc + n + 1);
        t->has_ahead = true;
      }
      t->rdpos += kTivLenBytes + n + 1;
      t->left--;
      end = t->enc[n];
      if (end != 0) {
        r = tiv_decode(t->enc, n, t->fields, t->elems, t->nfields, t->rec, t->reclen, t->name);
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
  int n = 0;
  if (t->kind == 1) {
    n = tiv_encode(rec, t->reclen, t->fields, t->nfields, t->enc, t->enclen - 1);
    if (n < 0) return n;
  }
  // The lock is held and the mark exists before the first record goes
  // past the committed end.
  // Appends follow one another in the stream's buffer: the stream is
  // positioned only when something else moved it (a seek gives the
  // buffer to the system at each record).
  int r = lt_take(t);
  if (r >= 0 && !t->marked) r = lt_mark(t);
  if (r >= 0 && !t->at_end) r = loc_fseek(t->fn, 0, t->size);
  if (r < 0) return r;
  t->wrote = true;
  t->at_end = false;
  int64_t at = t->size;
  if (t->kind == 0) {
    std::memcpy(t->rec, rec, static_cast<size_t>(t->reclen));
    t->rec[t->reclen] = kRecEnd;
    r = loc_fwrite(t->fn, t->rec, t->reclen + 1);
    t->size += t->reclen + 1;
  } else {
    uint8_t b[kTivLenBytes];
    wire_put32(b, n);
    t->enc[n] = kRecEnd;
    r = loc_fwrite(t->fn, b, kTivLenBytes);
    if (r >= 0) r = loc_fwrite(t->fn, t->enc, n + 1);
    t->size += kTivLenBytes + n + 1;
  }
  if (r < 0) {
    // A record written in part is cut off again.
    t->size = at;
    if (loc_ftrunc(t->fn, at) < 0) raz_err();
    return seterr(-r, t->kind == 0 ? ".dat" : ".dt2");
  }
  t->at_end = true;
  t->count++;
  t->dirty = true;
  return 0;
}

int lt_count(LocTable* t, int32_t* out) {
  if (t->locked) {
    *out = t->kind == 1 ? t->count : static_cast<int32_t>(t->size / (t->reclen + 1));
    return 0;
  }
  int64_t keep = t->limit;
  int32_t left = t->left;
  int r = committed(t);
  if (r < 0) return t->kind == 0 ? seterr(E_SYSTEM, "nr_tif") : r;
  *out = t->kind == 1 ? t->left : static_cast<int32_t>(t->limit / (t->reclen + 1));
  t->limit = keep;  // the read under way keeps its own
  t->left = left;
  return 0;
}

int lt_close(LocTable* t) {
  if (t->fn == 0) return 0;
  if (t->flags & kLocWrite) return lt_end(t);
  int c = loc_close(t->fn);
  t->fn = 0;
  return c < 0 ? c : 0;
}

namespace {

// Removes the commit mark of table `name` of `folder`, if any: a mark left
// by a writer of a table of that name that is gone must never apply to
// another file. Returns 0 or the error.
int drop_mark(const char* name, const char* folder) {
  char mark[256];
  int r = lt_file(name, folder, "mrk", mark);
  if (r < 0) return r;
  r = loc_remove(mark);
  if (r == -E_NOTFOUND) {
    raz_err();
    r = 0;
  }
  return r;
}

}  // namespace

int lt_create(int kind, const char* name, const char* folder) {
  char path[256];
  int r = lt_path(name, folder, path);
  if (r >= 0) r = drop_mark(name, folder);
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
  if (r >= 0) r = loc_remove(path);
  return r < 0 ? r : drop_mark(name, folder);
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
  if (r < 0) return r;
  // The commit mark goes with its file; the new name keeps none of its own.
  if (fn_build(a, "FIL", old_name, "mrk", folder, "", nullptr) >= 0 &&
      fn_build(b, "FIL", new_name, "mrk", folder, "", nullptr) >= 0 &&
      loc_path(a.full, pa) >= 0 && loc_path(b.full, pb) >= 0) {
    r = sys_exists(pa) ? fn_rename(pa, pb) : drop_mark(new_name, folder);
    if (r < 0) return r;
  }
  if (kind != 0) return 0;
  if (fn_build(a, "FIL", old_name, "lob", folder, "", nullptr) >= 0 &&
      fn_build(b, "FIL", new_name, "lob", folder, "", nullptr) >= 0 &&
      loc_path(a.full, pa) >= 0 && loc_path(b.full, pb) >= 0 && fn_rename(pa, pb) < 0)
    raz_err();  // a text table without companion file renames all the same
  return 0;
}

}  // namespace tmr
