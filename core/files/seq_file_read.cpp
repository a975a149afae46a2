// seq_file_read.cpp - buffered reading: bytes, single bytes, lines, and
// putting a byte back.
//
// Pending output is written first. When the read position reaches the
// fill, the buffer is refilled: a remote file always asks for 4096 bytes (a
// request each), a local file for the smaller of 4096 and the bytes still
// wanted (its stream buffers on its own). A line of a local file is read
// from its stream up to the delimiter in one call.
#include <algorithm>
#include <cstring>

#include "core/mem/mem.h"
#include "core/files/seq_file.h"
#include "core/files/seq_file_ops.h"
#include "core/files/seq_file_slot.h"
#include "core/sys/sys.h"

namespace tmr {

namespace {

// Refills the buffer: the count read (then the read-ahead), 0 at the end of
// the file, or error.
int refill(SeqSlot& s, int wanted) {
  int ask = s.channel != 0 ? kSeqBufferSize : std::min(kSeqBufferSize, wanted);
  int got = seq_ops(s.channel).read(s.channel, s.handle, ask, s.buffer);
  if (got > 0) {
    s.fill = got;
    s.rpos = 0;
    s.base = 0;
  }
  return got;
}

// Reads up to n bytes through the buffer (pending output written already).
int read_bytes(SeqSlot& s, char* out, int n) {
  int done = 0;
  while (done < n) {
    if (s.rpos >= s.fill) {
      int got = refill(s, n - done);
      if (got < 0) return got;
      if (got == 0) break;
    }
    int take = std::min(s.fill - s.rpos, n - done);
    std::memcpy(out + done, s.buffer + s.rpos, take);
    s.rpos += take;
    done += take;
  }
  return done;
}

// The slot, ready for reading: pending output written. Null on error (the
// error number in *rc).
SeqSlot* for_reading(int slot, const char* op, int* rc) {
  SeqSlot* s = seq_slot(slot, op);
  if (s == nullptr) {
    *rc = -E_INVALID;
    return nullptr;
  }
  *rc = seq_flush_pending(*s);
  return *rc < 0 ? nullptr : s;
}

}  // namespace

int seq_flush_pending(SeqSlot& s) {
  if (s.pending <= 0) return 0;
  int n = s.pending;
  s.pending = 0;
  return seq_ops(s.channel).write(s.channel, s.handle, s.buffer, n);
}

int tmf_fread(int slot, void* buffer, int n) {
  int rc;
  SeqSlot* s = for_reading(slot, "tmf_fread", &rc);
  if (s == nullptr) return rc;
  if (n < 0) return seterr(E_INVALID, "tmf_fread");
  return read_bytes(*s, static_cast<char*>(buffer), n);
}

int tmf_getc(int slot, char* out) {
  int rc;
  SeqSlot* s = for_reading(slot, "tmf_getc", &rc);
  if (s == nullptr) return rc;
  return read_bytes(*s, out, 1);
}

int tmf_ungetc(int slot, char byte) {
  SeqSlot* s = seq_slot(slot, "tmf_ungetc");
  if (s == nullptr) return -E_INVALID;
  if (s->rpos <= 0) return seterr(E_INVALID, "tmf_ungetc");
  int rc = seq_flush_pending(*s);
  if (rc < 0) return rc;
  if (s->fill == 0) {
    // The read-ahead was dropped: the byte alone is delivered next.
    s->fill = kSeqBufferSize;
    s->rpos = s->base = kSeqBufferSize - 1;
  } else {
    --s->rpos;
    s->base = std::min(s->base, s->rpos);
  }
  s->buffer[s->rpos] = byte;
  return 1;
}

int tmf_uget(int slot, char* buffer, char delimiter, int max, int* count) {
  int rc;
  SeqSlot* s = for_reading(slot, "tmf_uget", &rc);
  if (s == nullptr) return rc;
  if (max < 0) return seterr(E_INVALID, "tmf_uget");
  int n = 0;
  int status = 1;
  while (n < max) {
    if (s->rpos < s->fill) {
      // Bytes of the read-ahead (a remote file's, or a byte put back).
      const char* from = s->buffer + s->rpos;
      int avail = std::min(s->fill - s->rpos, max - n);
      const void* hit = std::memchr(from, delimiter, avail);
      int take = hit != nullptr ? static_cast<int>(static_cast<const char*>(hit) - from) : avail;
      std::memcpy(buffer + n, from, take);
      n += take;
      s->rpos += take;
      if (hit != nullptr) {
        ++s->rpos;
        break;
      }
      continue;
    }
    if (s->channel != 0) {
      status = refill(*s, kSeqBufferSize);
      if (status <= 0) break;
      status = 1;
      continue;
    }
    // A local file: the rest of the line straight from its stream. The last
    // byte taken stays in the buffer as a one-byte read-ahead, consumed, so
    // that it can be put back as after a read of one byte.
    int got = 0;
    status = loc_fgetline(s->handle, delimiter, max - n, buffer + n, &got);
    bool ended = status == 1 && got < max - n;
    n += got;
    if (ended || got > 0) {
      s->buffer[0] = ended ? delimiter : buffer[n - 1];
      s->fill = s->rpos = 1;
      s->base = 0;
    }
    break;
  }
  buffer[n] = '\0';
  if (count != nullptr) *count = n;
  return status;
}

}  // namespace tmr
