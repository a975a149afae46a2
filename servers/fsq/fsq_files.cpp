// fsq_files.cpp - the file server's file operations: folders, opens,
// pipes, reads and writes, positions, locks, status, paths, removal, and
// the end of a process.
#include <cstdio>
#include <cstring>

#include "core/files/files.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "core/wire/wire.h"
#include "servers/fsq/fsq.h"
#include "servers/fsq/fsq_internal.h"
#include "servers/shell/shell.h"

namespace tmr {

namespace {

constexpr int kReadMax = 1 << 20;  // largest read or write of one request
constexpr int kSigKill = 9;

uint8_t g_work[kReadMax];

// Requests that act beyond reading need an authenticated connection.
int allowed(const char* what) {
  if (srv_secmode() != 0) return 0;
  const char* v = sys_getenv(kFsqAllowEnv);
  if (v != nullptr && strcmp(v, "1") == 0) return 0;
  return seterr(E_ACCESS, what);
}

bool under(const char* path, const char* dir) {
  size_t n = strlen(dir);
  while (n > 1 && dir[n - 1] == '/') --n;
  return n > 0 && strncmp(path, dir, n) == 0 && (path[n] == '/' || path[n] == '\0');
}

// The files this client opened (requests 2, 3, 4), by file number: the
// requests on a handle reach these only, never a file the server holds
// for itself (an archive's data or index file).
bool g_client_file[kLocCount];

// 0 when `h` is a file of the client, else error 26 named by `op`.
int client_file(int h, const char* op) {
  return h > 0 && h < kLocCount && g_client_file[h] ? 0 : seterr(E_INVALID, op);
}

// Records an open's file number as the client's; the result as it came.
int opened(int fn) {
  if (fn > 0 && fn < kLocCount) g_client_file[fn] = true;
  return fn;
}

// The installation's folders a process's program may lie in.
bool in_installation(const char* exe) {
  if (vol_root()[0] != '\0' && under(exe, vol_root())) return true;
  char dir[1024];
  return sys_exe_dir(dir, sizeof dir) > 0 && under(exe, dir);
}

int killpid(int32_t pid) {
  char name[16];
  snprintf(name, sizeof name, "%d", pid);
  int uid = -1;
  char exe[1024];
  int r = sys_proc_info(pid, &uid, exe, sizeof exe, name);
  if (r < 0) return r;
  if (uid != sys_uid() || !in_installation(exe)) return seterr(E_ACCESS, name);
  r = sys_kill(pid, kSigKill);
  if (r < 0) {
    raz_err();
    return seterr(E_ACCESS, name);
  }
  return 0;
}

int answer_text_after(int r, const char* text) {
  int w = fsq_answer(r);
  if (w >= 0 && r >= 0) w = w_str(g_fsq_reply, text);
  return w;
}

}  // namespace

int fsq_select(FsqCursor& cur, int) {
  char folder[kFsqTextSize];
  if (!cur.text(folder)) return 0;
  return fsq_answer(loc_init(folder));
}

int fsq_fldchk(FsqCursor& cur, int) {
  int unused;
  char folder[kFsqTextSize];
  if (!cur.byte(&unused) || !cur.text(folder)) return 0;
  return fsq_answer(loc_fldchk(folder));
}

int fsq_open(FsqCursor& cur, int) {
  char name[kFsqTextSize], mode[kFsqTextSize];
  if (!cur.text(name) || !cur.text(mode)) return 0;
  char path[256];
  int r = loc_guard(name, path);
  if (r >= 0) r = opened(loc_open(name, mode));
  return fsq_answer(r);
}

int fsq_sopen(FsqCursor& cur, int) {
  char name[kFsqTextSize];
  int32_t flags = 0, perm = 0;
  if (!cur.text(name) || !cur.long32(&flags) || !cur.long32(&perm)) return 0;
  char path[256];
  int r = loc_guard(name, path);
  if (r >= 0) r = opened(loc_sopen(name, flags, perm));
  return fsq_answer(r);
}

int fsq_popen(FsqCursor& cur, int) {
  char command[kFsqTextSize], mode[kFsqTextSize];
  if (!cur.text(command) || !cur.text(mode)) return 0;
  int r = allowed("popen");
  if (r >= 0) r = opened(loc_popen(command, mode));
  return fsq_answer(r);
}

int fsq_end(FsqCursor&, int) { return fsq_answer(0); }

int fsq_errtext(FsqCursor&, int) {
  char text[256];
  errnam(text);
  int r = answer_text_after(0, text);
  raz_err();
  return r;
}

int fsq_stat(FsqCursor& cur, int) {
  int field = 0;
  char name[kFsqTextSize];
  if (!cur.byte(&field) || !cur.text(name)) return 0;
  int64_t value = 0;
  char path[256];
  int r = loc_guard(name, path);
  if (r >= 0) r = loc_stat(field, name, &value);
  uint8_t b[5];
  b[0] = static_cast<uint8_t>(r & 0xff);
  wire_put32(b + 1, r < 0 ? 0 : static_cast<int32_t>(value));
  return w_raw(g_fsq_reply, b, 5);
}

int fsq_path(FsqCursor& cur, int) {
  char name[kFsqTextSize];
  if (!cur.text(name)) return 0;
  char path[256] = "";
  int r = loc_guard(name, path);
  if (r >= 0) r = loc_path(name, path);
  return answer_text_after(r, path);
}

int fsq_remove(FsqCursor& cur, int) {
  char name[kFsqTextSize];
  if (!cur.text(name)) return 0;
  char path[256];
  int r = allowed("remove");
  if (r >= 0) r = loc_guard(name, path);
  if (r >= 0) r = loc_remove(name);
  return fsq_answer(r);
}

int fsq_kill(FsqCursor& cur, int) {
  int unused;
  int32_t pid = 0;
  if (!cur.byte(&unused) || !cur.long32(&pid)) return 0;
  int r = allowed("kill");
  if (r >= 0) r = killpid(pid);
  return fsq_answer(r);
}

int fsq_close(FsqCursor&, int h) {
  int r = client_file(h, "loc_close");
  if (r < 0) return fsq_answer(r);
  g_client_file[h] = false;  // closed even when the close reports an error
  return fsq_answer(loc_close(h));
}

int fsq_flush(FsqCursor&, int h) {
  int r = client_file(h, "loc_fflush");
  return fsq_answer(r < 0 ? r : loc_fflush(h));
}

int fsq_eof(FsqCursor&, int h) {
  int r = client_file(h, "loc_feof");
  return fsq_answer(r < 0 ? r : (loc_feof(h) != 0 ? 1 : 0));
}

int fsq_tell(FsqCursor&, int h) {
  int64_t pos = 0;
  int r = client_file(h, "loc_ftell");
  if (r >= 0) r = loc_ftell(h, &pos);
  if (r >= 0 && pos > 0x7fffffff) r = seterr(E_RANGE, "loc_ftell");
  int w = fsq_answer(r);
  if (w < 0 || r < 0) return w;
  uint8_t b[4];
  wire_put32(b, static_cast<int32_t>(pos));
  return w_raw(g_fsq_reply, b, 4);
}

int fsq_read(FsqCursor& cur, int h) {
  int32_t n = 0;
  if (!cur.long32(&n)) return 0;
  int r = client_file(h, "loc_fread");
  if (r >= 0) r = n < 0 || n > kReadMax ? seterr(E_BOUNDS, "loc_fread") : loc_fread(h, n, g_work);
  int w = fsq_answer(r < 0 ? r : 0);
  if (w < 0 || r < 0) return w;
  uint8_t b[4];
  wire_put32(b, r);
  w = w_raw(g_fsq_reply, b, 4);
  if (w >= 0 && r > 0) w = w_raw(g_fsq_reply, g_work, r);
  return w;
}

int fsq_write(FsqCursor& cur, int h) {
  int32_t n = 0;
  if (!cur.long32(&n)) return 0;
  if (n < 0) return fsq_answer(seterr(E_BOUNDS, "loc_fwrite"));
  // The bytes follow the message on the stream: always taken, so that the
  // stream stays in step even when they are refused.
  if (n > kReadMax) {
    int r = r_qraw(g_fsq_reply, nullptr, n);
    return r < 0 ? r : fsq_answer(seterr(E_BOUNDS, "loc_fwrite"));
  }
  int r = r_qraw(g_fsq_reply, g_work, n);
  if (r < 0) return r;
  r = client_file(h, "loc_fwrite");
  return fsq_answer(r < 0 ? r : loc_fwrite(h, g_work, n));
}

int fsq_seek(FsqCursor& cur, int h) {
  int whence = 0;
  int32_t offset = 0;
  if (!cur.byte(&whence) || !cur.long32(&offset)) return 0;
  int r = client_file(h, "loc_fseek");
  return fsq_answer(r < 0 ? r : loc_fseek(h, whence, offset));
}

int fsq_lock(FsqCursor& cur, int h) {
  int mode = 0;
  int32_t offset = 0, length = 0;
  if (!cur.byte(&mode) || !cur.long32(&offset) || !cur.long32(&length)) return 0;
  int r = client_file(h, "loc_lock");
  return fsq_answer(r < 0 ? r : loc_lock(h, mode, offset, length));
}

void fsq_files_reset() {
  for (int h = 1; h < kLocCount; ++h) {
    if (g_client_file[h]) loc_close(h);
    g_client_file[h] = false;
  }
}

}  // namespace tmr
