// dir_walk.cpp - walking a directory tree: filter, collector, descent.
//
// NOTES
// - One path buffer serves the whole walk: each level appends "/" and an
//   entry's name to its own path to descend, and cuts the buffer back to
//   its own path afterwards.
// - A directory is opened by its path without a trailing "/" (a trailing
//   "/" would make the system resolve a link), and subdirectories without
//   following a link (kDirNoFollow): a directory replaced by a link between
//   the listing and the descent is refused, not followed.
// - The listing of a level is closed on every way out; a failure keeps its
//   own error, not a later close error.
#include "core/files/dir_walk.h"

#include <cstring>

#include "core/mem/mem.h"
#include "core/sys/sys.h"

namespace tmr {

namespace {

constexpr size_t kPathRoom = kDirPathMax + 1;

bool dot_or_dotdot(const char* name) {
  return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// Takes one accepted entry: grows the list and calls the collector when
// there is one, then counts it. 0 or error.
int take_entry(WalkCtx* ctx, const char* dir, const char* name, int is_dir,
               int64_t mtime) {
  if (ctx->collector != nullptr) {
    int r = lst_grow(ctx);
    if (r < 0) return r;
    void* entry = static_cast<char*>(ctx->list) +
                  static_cast<size_t>(ctx->count) * static_cast<size_t>(ctx->esize);
    r = ctx->collector(entry, dir, name, is_dir, mtime,
                       (ctx->flags & kWalkPass) != 0 ? 1 : 0);
    if (r < 0) return r;
  }
  ++ctx->count;
  return 0;
}

int walk_dir(char* path, size_t len, int open_flags, WalkCtx* ctx);

// Handles one entry of the directory whose path, "/" included, is
// path[0..base). 0 or error.
int walk_entry(char* path, size_t base, WalkCtx* ctx, const char* name,
               int is_dir, int64_t mtime) {
  if (ctx->filter == nullptr || ctx->filter(ctx, name, is_dir, mtime) != 0) {
    int r = take_entry(ctx, path, name, is_dir, mtime);
    if (r < 0) return r;
  }
  if ((ctx->flags & kWalkDirs) == 0 || is_dir == 0 || dot_or_dotdot(name))
    return 0;
  size_t n = std::strlen(name);
  if (base + n >= kPathRoom) {
    std::memcpy(path + base, name, kPathRoom - 1 - base);
    path[kPathRoom - 1] = '\0';
    return seterr(E_BOUNDS, path);
  }
  std::memcpy(path + base, name, n + 1);
  int r = walk_dir(path, base + n, kDirNoFollow, ctx);
  path[base] = '\0';
  return r;
}

// Walks the directory whose path is path[0..len) (no trailing "/" unless it
// is the root). 0 or error.
int walk_dir(char* path, size_t len, int open_flags, WalkCtx* ctx) {
  path[len] = '\0';
  DirHandle* h = dir_open(path, open_flags);
  if (h == nullptr) return -err_last();
  size_t base = len;
  if (base == 0 || path[base - 1] != '/') {
    if (base + 1 >= kPathRoom) {
      dir_close(h);
      return seterr(E_BOUNDS, path);
    }
    path[base++] = '/';
    path[base] = '\0';
  }
  int* want_dir = nullptr;
  int64_t* want_time = nullptr;
  int is_dir = 0;
  int64_t mtime = 0;
  if ((ctx->flags & kWalkDirs) != 0) want_dir = &is_dir;
  if ((ctx->flags & kWalkTimes) != 0) want_time = &mtime;
  char name[kDirNameMax + 1];
  int r;
  while ((r = dir_read(h, name, sizeof name, want_dir, want_time)) > 0) {
    r = walk_entry(path, base, ctx, name, is_dir, mtime);
    if (r < 0) break;
  }
  if (r < 0) {
    dir_close(h);
    return r;
  }
  return dir_close(h);
}

}  // namespace

int dir_walk(const char* path, WalkCtx* ctx) {
  if (ctx == nullptr || path == nullptr) return seterr(E_INVALID, "dir_walk");
  char buf[kPathRoom];
  size_t len = std::strlen(path);
  if (len >= kPathRoom) return seterr(E_BOUNDS, path);
  std::memcpy(buf, path, len + 1);
  while (len > 1 && buf[len - 1] == '/') --len;  // "dir/" names "dir"
  int r = walk_dir(buf, len, 0, ctx);
  if (r < 0) return r;
  raz_err();
  return 0;
}

}  // namespace tmr
