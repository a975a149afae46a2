// cmd_table.cpp - copying a command's output and reading it back by lines.
#include "data/command_tables/cmd_table.h"

#include <cstdio>
#include <cstring>

#include "core/mem/mem.h"
#include "core/sys/sys.h"

namespace tmr {

namespace {

bool blank(uint8_t c) { return c == ' ' || c == '\t'; }

// Writes one record (n bytes and LF) to the copy.
int put_record(int fn, const uint8_t* p, int n, int64_t* size) {
  int r = n > 0 ? loc_fwrite(fn, p, n) : 0;
  if (r >= 0) r = loc_fwrite(fn, "\n", 1);
  if (r >= 0) *size += n + 1;
  return r;
}

// The command's output: the command pipe's file number (words), or the
// stream of a shell command line.
struct Output {
  int pipe = 0;
  std::FILE* shell = nullptr;
  int read(uint8_t* p, int n) {
    if (shell == nullptr) return loc_fread(pipe, n, p);
    size_t got = std::fread(p, 1, static_cast<size_t>(n), shell);
    if (got == 0 && std::ferror(shell)) return seterr(E_SYSTEM, "popen_shell");
    return static_cast<int>(got);
  }
  // The command's exit code does not make a table fail.
  void close() {
    if (shell != nullptr) {
      pclosew32(shell);
    } else {
      loc_close(pipe);
    }
  }
};

// Copies the command's output into the copy, a record per line piece.
int copy_output(Output* out, int fn, int64_t* size) {
  uint8_t in[4096];
  uint8_t line[kCmdPiece];
  int n = 0;
  bool split = false;  // the last record ended because it was full
  for (;;) {
    int got = out->read(in, static_cast<int>(sizeof in));
    if (got < 0) return got;
    if (got == 0) break;
    for (int i = 0; i < got; i++) {
      if (in[i] == '\n') {
        // A full piece followed by its line feed is one record, not two.
        if (n > 0 || !split) {
          int r = put_record(fn, line, n, size);
          if (r < 0) return r;
        }
        n = 0;
        split = false;
        continue;
      }
      line[n++] = in[i];
      split = false;
      if (n == kCmdPiece) {
        int r = put_record(fn, line, n, size);
        if (r < 0) return r;
        n = 0;
        split = true;
      }
    }
  }
  return n > 0 ? put_record(fn, line, n, size) : 0;  // the last line, even without LF
}

// Start of the line before position p (a line start), or -1 at the start.
int64_t line_before(CmdTable* t, int64_t p) {
  if (p <= 0) return -1;
  uint8_t buf[kCmdPiece + 1];
  int64_t from = p - 1 - kCmdPiece > 0 ? p - 1 - kCmdPiece : 0;
  int n = static_cast<int>(p - 1 - from);  // the bytes before the line's LF
  if (n > 0) {
    if (loc_fseek(t->fn, 0, from) < 0 || loc_fread(t->fn, n, buf) != n) return 0;
  }
  for (int i = n - 1; i >= 0; i--)
    if (buf[i] == '\n') return from + i + 1;
  return from;
}

}  // namespace

int cmd_open(CmdTable* t, const char* name, int nfields) {
  std::memset(t, 0, sizeof *t);
  t->nfields = nfields;
  t->start = -1;
  const char* at = std::strchr(name, '@');
  const char* command = name;
  if (at != nullptr) {
    char server[256] = {};
    std::memcpy(server, name, static_cast<size_t>(at - name < 255 ? at - name : 255));
    if (server[0] != '\0') return seterr(E_SYSTEM, server);
    command = at + 1;
  }
  return cmd_run(t, command, nfields, kCmdWords);
}

int cmd_run(CmdTable* t, const char* command, int nfields, CmdRun how) {
  std::memset(t, 0, sizeof *t);
  t->nfields = nfields;
  t->start = -1;
  int fd = sys_tmpfile("tmrt");
  if (fd < 0) return fd;
  int fn = loc_fdopen("tmrt", fd, "w+b");
  if (fn < 0) return fn;
  Output out;
  int r = how == kCmdShell ? popen_shell(command, "r", &out.shell) : (out.pipe = loc_popen(command, "r"));
  if (r < 0) {
    loc_close(fn);
    return r;
  }
  r = copy_output(&out, fn, &t->size);
  out.close();
  if (r >= 0) r = loc_fflush(fn);
  if (r < 0) {
    loc_close(fn);
    return r;
  }
  t->fn = fn;
  return 0;
}

int cmd_read(CmdTable* t, int mode, uint8_t* rec) {
  int64_t p = t->pos;
  switch (mode & 0x0F) {
    case 0:
      p = 0;
      break;
    case 1:
      p = line_before(t, t->size);
      break;
    case 2:
      break;
    case 3:
      // Back two lines: over the record last read, then to the one before;
      // right after the end, the first step only leaves the end.
      if (t->eof) {
        p = line_before(t, t->size);
      } else {
        p = line_before(t, p);
        if (p >= 0) p = line_before(t, p);
      }
      break;
    case 4:
      p = t->start;
      break;
    default:
      return seterr(E_NOTAVAIL, "rd_sys");
  }
  if (p < 0 || p >= t->size) {
    // No record there: before the first one, or at the end.
    if (p >= t->size) {
      t->eof = true;
      t->pos = t->size;
    }
    return 4;
  }
  t->eof = false;
  uint8_t line[kCmdPiece + 1];
  int want = static_cast<int>(t->size - p < kCmdPiece + 1 ? t->size - p : kCmdPiece + 1);
  if (loc_fseek(t->fn, 0, p) < 0) return -E_SEEK;
  int got = loc_fread(t->fn, want, line);
  if (got < 0) return got;
  const uint8_t* lf = static_cast<const uint8_t*>(std::memchr(line, '\n', static_cast<size_t>(got)));
  int len = lf == nullptr ? got : static_cast<int>(lf - line);
  t->start = p;
  t->pos = p + len + (lf != nullptr ? 1 : 0);
  std::memset(rec, 0, static_cast<size_t>(t->nfields) * kCmdField);
  int i = 0;
  for (int k = 0; k < t->nfields; k++) {
    while (i < len && blank(line[i])) i++;
    int n = 0;
    while (i < len && !blank(line[i])) {
      if (n < kCmdField) rec[k * kCmdField + n++] = line[i];
      i++;
    }
  }
  return 0;
}

int cmd_close(CmdTable* t) {
  if (t->fn != 0) loc_close(t->fn);
  t->fn = 0;
  return 0;
}

}  // namespace tmr
