// seq_file_write.cpp - buffered writing and flushing.
//
// Read-ahead is dropped first by moving the file back over the unread
// bytes. A file that cannot seek (a pipe, a socket) keeps its read-ahead,
// and the bytes are then written straight to the file instead of through
// the buffer, which still holds the bytes to read. Otherwise the bytes are
// gathered in the buffer, written out whenever it is full.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/mem/mem.h"
#include "core/files/seq_file.h"
#include "core/files/seq_file_ops.h"
#include "core/files/seq_file_slot.h"

namespace tmr {

namespace {

// Drops the read-ahead before writing. Returns 0 (the read-ahead dropped or
// kept for a file that cannot seek), or error.
int drop_read_ahead(SeqSlot& s) {
  if (s.fill <= 0) return 0;
  int unread = s.fill - s.rpos;
  if (unread > 0) {
    int rc = seq_ops(s.channel).seek(s.channel, s.handle, 1, -unread);
    if (rc < 0) {
      if (err_syscode() != ESPIPE) return rc;
      raz_err();
      return 0;
    }
  }
  s.fill = 0;
  s.base = 0;
  return 0;
}

int write_bytes(SeqSlot& s, const char* data, int n) {
  int rc = drop_read_ahead(s);
  if (rc < 0) return rc;
  const SeqOps& ops = seq_ops(s.channel);
  if (s.fill > 0) return n > 0 ? ops.write(s.channel, s.handle, data, n) : 0;
  while (n > 0) {
    int take = std::min(kSeqBufferSize - s.pending, n);
    std::memcpy(s.buffer + s.pending, data, take);
    s.pending += take;
    data += take;
    n -= take;
    if (s.pending == kSeqBufferSize) {
      rc = seq_flush_pending(s);
      if (rc < 0) return rc;
    }
  }
  return 0;
}

}  // namespace

int tmf_fwrite(int slot, const void* buffer, int n) {
  SeqSlot* s = seq_slot(slot, "tmf_fwrite");
  if (s == nullptr) return -E_INVALID;
  if (n < 0) return seterr(E_INVALID, "tmf_fwrite");
  return write_bytes(*s, static_cast<const char*>(buffer), n);
}

int tmf_uput(int slot, const char* text, char delimiter) {
  SeqSlot* s = seq_slot(slot, "tmf_uget");
  if (s == nullptr) return -E_INVALID;
  int rc = write_bytes(*s, text, static_cast<int>(std::strlen(text)));
  if (rc < 0) return rc;
  return write_bytes(*s, &delimiter, 1);
}

int tmf_fflush(int slot) {
  SeqSlot* s = seq_slot(slot, "tmf_fflush");
  if (s == nullptr) return -E_INVALID;
  int rc = seq_flush_pending(*s);
  if (rc < 0) return rc;
  return seq_ops(s->channel).flush(s->channel, s->handle);
}

}  // namespace tmr
