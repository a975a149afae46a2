// seq_file_seek.cpp - positions and byte-range locks.
//
// Before the file is moved or locked (tmf_sync): a relative seek that lands
// inside the read-ahead only moves the read position; otherwise the offset
// of a relative seek is corrected by the unread bytes and the read-ahead is
// dropped without moving the file; pending output is written.
#include "core/mem/mem.h"
#include "core/files/seq_file.h"
#include "core/files/seq_file_ops.h"
#include "core/files/seq_file_slot.h"

namespace tmr {

namespace {

// Prepares slot `s` for a move relative by *offset (whence 1) or any other
// operation on the file (whence -1). Returns 1 when the move was done inside
// the buffer, 0 when the file must be asked, or error.
int tmf_sync(SeqSlot& s, int whence, int64_t* offset) {
  if (s.fill > 0) {
    if (whence == 1) {
      int64_t target = s.rpos + *offset;
      if (target >= s.base && target <= s.fill) {
        s.rpos = static_cast<int32_t>(target);
        return 1;
      }
      *offset -= s.fill - s.rpos;
    }
    s.fill = s.rpos = s.base = 0;
  }
  return seq_flush_pending(s);
}

}  // namespace

int tmf_fseek(int slot, int64_t offset, int whence) {
  SeqSlot* s = seq_slot(slot, "tmf_fseek");
  if (s == nullptr) return -E_INVALID;
  int rc = tmf_sync(*s, whence, &offset);
  if (rc != 0) return rc < 0 ? rc : 0;
  return seq_ops(s->channel).seek(s->channel, s->handle, whence, offset);
}

int tmf_lock(int slot, int mode, int64_t offset, int64_t length) {
  SeqSlot* s = seq_slot(slot, "tmf_lock");
  if (s == nullptr) return -E_INVALID;
  int64_t none = 0;
  int rc = tmf_sync(*s, -1, &none);
  if (rc < 0) return rc;
  return seq_ops(s->channel).lock(s->channel, s->handle, mode, offset, length);
}

int64_t tmf_ftell(int slot) {
  SeqSlot* s = seq_slot(slot, "tmf_ftell");
  if (s == nullptr) return -E_INVALID;
  int64_t pos = 0;
  int rc = seq_ops(s->channel).tell(s->channel, s->handle, &pos);
  if (rc < 0) return rc;
  if (s->fill > 0) return pos - (s->fill - s->rpos);
  return pos + s->pending;
}

}  // namespace tmr
