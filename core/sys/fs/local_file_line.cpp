// local_file_line.cpp - reading a local file up to a delimiter byte.
//
// NOTES
// - Lines are taken from the stream's own buffer byte by byte, the stream
//   locked once for the whole line: the file moves exactly as far as the
//   bytes delivered and the delimiter, as when each byte is asked for alone,
//   so that a command's output or a file another process appends to is
//   never read ahead.
// - As for every read, the stream's error and end-of-file indications are
//   cleared first.
#include <cerrno>
#include <cstdio>

#include "core/err/err.h"
#include "core/sys/fs/local_file.h"
#include "core/sys/fs/local_file_table.h"

namespace tmr {

int loc_fgetline(int fn, char delim, int max, char* out, int* stored) {
  *stored = 0;
  LocalEntry* e = loc_entry(fn, "loc_fread");
  if (e == nullptr) return -E_INVALID;
  if (max < 0) return seterr(E_INVALID, e->path);
  std::clearerr(e->stream);
  errno = 0;
  const int want = static_cast<unsigned char>(delim);
  int n = 0;
  int rc = 1;
  flockfile(e->stream);
  while (n < max) {
    int c = getc_unlocked(e->stream);
    if (c == EOF) {
      rc = std::ferror(e->stream) ? -1 : 0;
      break;
    }
    if (c == want) break;
    out[n++] = static_cast<char>(c);
  }
  funlockfile(e->stream);
  *stored = n;
  if (rc < 0) return loc_fail(*e, errno != 0 ? errno : EIO);
  return rc;
}

}  // namespace tmr
