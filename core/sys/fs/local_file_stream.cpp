// local_file_stream.cpp - reading, writing and positioning local files.
//
// NOTES
// - The stream's error and end-of-file indications are cleared before each
//   read, so that a failure is this read's, and so that data another
//   process appended since the last end of file can be read.
#include <cerrno>
#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

#include "core/err/err.h"
#include "core/sys/fs/local_file.h"
#include "core/sys/fs/local_file_table.h"
#include "core/sys/base/fault.h"

namespace tmr {

namespace {

// The errno of a failure that may not have set one.
int failure_code() { return errno != 0 ? errno : EIO; }

}  // namespace

// ftello counts the bytes held in the stream's buffer; a stream that cannot tell its position (a
// pipe, for instance) gives the mapped error.
int loc_ftell(int fn, int64_t* pos) {
  LocalEntry* e = loc_entry(fn, "loc_ftell");
  if (e == nullptr) return -E_INVALID;
  off_t p = ::ftello(e->stream);
  if (p < 0) return loc_fail(*e, failure_code());
  *pos = p;
  return 0;
}

int loc_fseek(int fn, int whence, int64_t offset) {
  LocalEntry* e = loc_entry(fn, "loc_fseek");
  if (e == nullptr) return -E_INVALID;
  static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  // whence is checked before it indexes kWhence, so 3 or -1 never reads outside the table.
  if (whence < 0 || whence > 2) return seterr(E_INVALID, e->path);
  if (::fseeko(e->stream, static_cast<off_t>(offset), kWhence[whence]) != 0)
    return loc_fail(*e, failure_code());
  return 0;
}

int loc_fflush(int fn) {
  LocalEntry* e = loc_entry(fn, "loc_fflush");
  if (e == nullptr) return -E_INVALID;
  if (std::fflush(e->stream) != 0) return loc_fail(*e, failure_code());
  return 0;
}

int loc_feof(int fn) {
  LocalEntry* e = loc_entry(fn, "loc_feof");
  // No error code here: a number that is not open answers 0, after loc_entry records error 26.
  return e != nullptr && std::feof(e->stream) != 0 ? 1 : 0;
}

// clearerr lets a read go on past an earlier end of file when another process has appended since.
// n == 1 goes through fgetc; for larger n a short count without ferror is the end of the file (10
// asked, 4 left: 4), while ferror makes it an error and the bytes read are not counted.
int loc_fread(int fn, int n, void* buf) {
  LocalEntry* e = loc_entry(fn, "loc_fread");
  if (e == nullptr) return -E_INVALID;
  if (n < 0) return seterr(E_INVALID, e->path);
  std::clearerr(e->stream);
  errno = 0;
  if (n == 1) {
    int c = std::fgetc(e->stream);
    if (c != EOF) {
      *static_cast<unsigned char*>(buf) = static_cast<unsigned char>(c);
      return 1;
    }
    return std::ferror(e->stream) ? loc_fail(*e, failure_code()) : 0;
  }
  size_t got = std::fread(buf, 1, static_cast<size_t>(n), e->stream);
  if (got < static_cast<size_t>(n) && std::ferror(e->stream)) return loc_fail(*e, failure_code());
  return static_cast<int>(got);
}

int loc_fwrite(int fn, const void* buf, int n) {
  LocalEntry* e = loc_entry(fn, "loc_fwrite");
  if (e == nullptr) return -E_INVALID;
  if (n < 0) return seterr(E_INVALID, e->path);
  // errno is cleared so that failure_code gives EIO when fwrite fails without setting one; any
  // short write is a failure.
  errno = 0;
  if (std::fwrite(buf, 1, static_cast<size_t>(n), e->stream) != static_cast<size_t>(n))
    return loc_fail(*e, failure_code());
  return 0;
}

int loc_fsync(int fn) {
  LocalEntry* e = loc_entry(fn, "loc_fsync");
  if (e == nullptr) return -E_INVALID;
  // The stream's buffer is flushed first, since fsync writes out only what the descriptor already
  // holds; an armed kSync fault fails between the two steps.
  if (std::fflush(e->stream) != 0) return loc_fail(*e, failure_code());
  if (int code = sys_fault_hit(SysCall::kSync)) return loc_fail(*e, code);
  if (::fsync(::fileno(e->stream)) != 0) return loc_fail(*e, failure_code());
  return 0;
}

int loc_ftrunc(int fn, int64_t size) {
  LocalEntry* e = loc_entry(fn, "loc_ftrunc");
  if (e == nullptr) return -E_INVALID;
  if (size < 0) return seterr(E_INVALID, e->path);
  // Flushing before ftruncate keeps buffered bytes from being written after the cut: 100 bytes
  // buffered at 500 with size 200 would otherwise regrow the file to 600. The seek then leaves the
  // stream at size.
  if (std::fflush(e->stream) != 0) return loc_fail(*e, failure_code());
  if (::ftruncate(::fileno(e->stream), static_cast<off_t>(size)) != 0)
    return loc_fail(*e, failure_code());
  if (::fseeko(e->stream, static_cast<off_t>(size), SEEK_SET) != 0)
    return loc_fail(*e, failure_code());
  return 0;
}

int loc_pread(int fn, int64_t offset, int n, void* buf) {
  LocalEntry* e = loc_entry(fn, "loc_pread");
  if (e == nullptr) return -E_INVALID;
  if (n < 0 || offset < 0) return seterr(E_INVALID, e->path);
  // Only a seekable file reads by position, and it comes short only at its
  // end: one call answers.
  for (;;) {
    // pread works on the descriptor, so bytes still in the stream's write buffer are not seen; 0
    // means offset is at or past the end.
    ssize_t r = ::pread(::fileno(e->stream), buf, static_cast<size_t>(n),
                        static_cast<off_t>(offset));
    if (r >= 0) return static_cast<int>(r);
    if (errno != EINTR) return loc_fail(*e, failure_code());
  }
}

int loc_pwrite(int fn, int64_t offset, const void* buf, int n) {
  LocalEntry* e = loc_entry(fn, "loc_pwrite");
  if (e == nullptr) return -E_INVALID;
  if (n < 0 || offset < 0) return seterr(E_INVALID, e->path);
  const char* p = static_cast<const char*>(buf);
  // pwrite may write fewer bytes than asked, so the loop advances p, offset and n; a return of 0
  // is taken as ENOSPC so the loop cannot spin, and EINTR is retried.
  while (n > 0) {
    ssize_t r = ::pwrite(::fileno(e->stream), p, static_cast<size_t>(n),
                         static_cast<off_t>(offset));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return loc_fail(*e, r < 0 ? failure_code() : ENOSPC);
    p += r;
    offset += r;
    n -= static_cast<int>(r);
  }
  return 0;
}

int loc_fsize(int fn, int64_t* size) {
  LocalEntry* e = loc_entry(fn, "loc_fsize");
  if (e == nullptr) return -E_INVALID;
  // Flushing first makes the size include writes still in the stream's buffer.
  if (std::fflush(e->stream) != 0) return loc_fail(*e, failure_code());
  struct stat st {};
  if (::fstat(::fileno(e->stream), &st) != 0) return loc_fail(*e, failure_code());
  *size = st.st_size;
  return 0;
}

int loc_fstamp(int fn, LocStamp* stamp) {
  LocalEntry* e = loc_entry(fn, "loc_fstamp");
  if (e == nullptr) return -E_INVALID;
  if (std::fflush(e->stream) != 0) return loc_fail(*e, failure_code());
  struct stat st {};
  if (::fstat(::fileno(e->stream), &st) != 0) return loc_fail(*e, failure_code());
  stamp->dev = static_cast<int64_t>(st.st_dev);
  stamp->ino = static_cast<int64_t>(st.st_ino);
  stamp->size = st.st_size;
  // Seconds and nanoseconds are joined as one count: tv_sec 5, tv_nsec 7 gives 5000000007.
  stamp->mtime_ns = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  stamp->ctime_ns = int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec;
  return 0;
}

}  // namespace tmr
