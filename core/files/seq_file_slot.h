// seq_file_slot.h - the sequential-file slot table (internal).
//
// Slot states:
//
//     free ---gt_tmf---> claimed ---open---> open
//       ^                   |                  |
//       +-----tmf_free------+-----tmf_close----+
//
// A free slot holds a reserve descriptor (none when it could not be opened);
// a claimed slot holds none and no file yet (handle 0); an open slot holds
// the file number of its file (handle 1.., locally or on the file server).
// A slot's buffer lies apart from the slot table, so that the buffers of
// slots never claimed are never touched.
//
// Buffer: read-ahead when fill > 0 (bytes base..fill-1 are the file's, the
// next one at rpos), or pending writes when pending > 0; never both. After
// the read-ahead is dropped rpos keeps its value, so that a byte can still
// be put back (tmf_ungetc).
#pragma once

#include <cstdint>

#include "core/files/file_name.h"
#include "core/files/seq_file.h"
#include "core/mem/mem.h"

namespace tmr {

struct SeqSlot {
  int channel = 0;     // file-server channel, 0 for a local file
  int handle = 0;      // file number, 0 while claimed
  int reserve = 0;     // reserve descriptor + 1 while free, 0: none (the
                       // table starts as zeros: it lies in .bss, and only
                       // the slots used are ever touched)
  ZoneHandle zone = 0;  // owner, 0 when free
  FileRef ref;
  bool remove = false;  // remove the file at close
  int32_t rpos = 0;
  int32_t pending = 0;
  int32_t fill = 0;
  int32_t base = 0;     // first valid byte of the read-ahead
  char* buffer = nullptr;  // kSeqBufferSize bytes of the slot's own, set when
                           // the slot is first claimed
};

// Slot `slot` (1..64; 0 is never used).
SeqSlot& seq_slot_at(int slot);

// The slot when `slot` is 1..64 and in use, else null with error 26 named
// `op`.
SeqSlot* seq_slot(int slot, const char* op);

// The configured slot count.
int seq_count();

// Claims a free slot among 1..count for `zone`, copying `ref` into it and
// closing its reserve descriptor. A full table is purged (never the
// requesting zone) and searched again while purging frees slots. Returns the
// slot number. Errors: 26 "gt_tmf" for a stale zone; 60 named by the ref's
// full name when no slot can be had, the zone being then freed unless it is
// the default zone.
int gt_tmf(ZoneHandle zone, const FileRef& ref);

// Releases a slot: clears it and opens its reserve descriptor again.
// Returns 0, or the error of the reserve's open (the slot is released
// anyway, without reserve).
int tmf_free(int slot);

// Frees the zone of the first slot among 1..count-1 whose zone is not kept,
// is not `requester`, and lets itself be freed. Returns that slot number, 0
// when none.
int tmf_purge(ZoneHandle requester);

// Gives up a claimed or open slot after a failed open: releases it when
// `zone` still owns it, then frees the zone unless it is the default zone.
void seq_abandon(int slot, ZoneHandle zone);

// Writes the pending output of an open slot. Returns 0 or the write's
// error (the pending bytes are dropped either way).
int seq_flush_pending(SeqSlot& s);

// The default file-server channel (slot 0's channel).
int seq_default_channel();
void seq_set_default_channel(int channel);

}  // namespace tmr
