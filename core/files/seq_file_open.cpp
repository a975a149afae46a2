// seq_file_open.cpp - opening and closing sequential files, and selecting
// the session's file server.
//
// NOTES
// A failed open gives its slot back and frees the requesting zone unless it
// is the default zone (seq_abandon). Closing always closes the file and
// releases the slot, even when the pending output cannot be written; the
// first error is reported.
#include <cstring>

#include "core/mem/mem.h"
#include "core/files/seq_file.h"
#include "core/files/seq_file_ops.h"
#include "core/files/seq_file_slot.h"
#include "core/sys/sys.h"

namespace tmr {

namespace {

// The reference of a file known only by a text (a descriptor's name, a
// command): its name part is the text's first three characters, its full
// name empty.
void short_ref(FileRef& ref, const char* text) {
  char name[4] = {};
  std::strncpy(name, text ? text : "", 3);
  fn_clear(ref);
  ref.name = fn_put(ref, name, sizeof name);
}

void start_open(SeqSlot& s, int channel, int handle) {
  s.channel = channel;
  s.handle = handle;
  s.rpos = s.pending = s.fill = s.base = 0;
}

}  // namespace

int tmf_conn(const char* host, const char* folder) {
  if (folder == nullptr) folder = "";
  int channel = seq_channel_of(host, "tmf_conn");
  if (channel < 0) return channel;
  int rc = seq_ops(channel).fldchk(channel, folder);
  if (rc < 0) return rc;
  seq_set_default_channel(channel);
  return 0;
}

int tmf_open(ZoneHandle zone, const FileRef& ref, const char* mode) {
  if (tmg_index(zone) == 0) return seterr(E_INVALID, "tmf_open");
  int slot = gt_tmf(zone, ref);
  if (slot < 0) return slot;
  int channel = seq_channel_of(ref.server, "tmf_open");
  int file = channel < 0 ? channel : seq_ops(channel).open(channel, ref.full, mode);
  if (file < 0) {
    seq_abandon(slot, zone);
    return file;
  }
  start_open(seq_slot_at(slot), channel, file);
  return slot;
}

int tmf_sopen(ZoneHandle zone, int fd, const char* mode, const char* name) {
  if (name == nullptr) name = "";
  if (tmg_index(zone) == 0) {
    sys_close(fd);
    return seterr(E_INVALID, "tmf_sopen");
  }
  FileRef ref;
  short_ref(ref, name);
  int slot = gt_tmf(zone, ref);
  if (slot < 0) {
    sys_close(fd);
    return slot;
  }
  int file = loc_fdopen(name, fd, mode);
  if (file < 0) {
    seq_abandon(slot, zone);
    return file;
  }
  start_open(seq_slot_at(slot), 0, file);
  return slot;
}

int tmf_popen(ZoneHandle zone, const char* command, const char* mode, const char* host) {
  if (tmg_index(zone) == 0) return seterr(E_INVALID, "tmf_popen");
  FileRef ref;
  short_ref(ref, command);
  int first = gt_tmf(zone, ref);
  if (first < 0) return first;
  // A second slot gives back a second reserve descriptor while the pipe is
  // made (it needs two).
  int second = gt_tmf(zone, ref);
  if (second < 0) {
    seq_abandon(first, zone);
    return second;
  }
  int channel = host == nullptr ? seq_default_channel() : seq_channel_of(host, "tmf_popen");
  int file = channel < 0 ? channel : seq_ops(channel).popen(channel, command, mode);
  int rc = tmf_free(second);
  if (file >= 0 && rc < 0) {
    seq_ops(channel).close(channel, file);
    file = rc;
  }
  if (file < 0) {
    seq_abandon(first, zone);
    return file;
  }
  start_open(seq_slot_at(first), channel, file);
  return first;
}

int tmf_close(int slot) {
  SeqSlot* s = seq_slot(slot, "tmf_close");
  if (s == nullptr) return -E_INVALID;
  int first = 0;
  auto keep = [&first](int rc) {
    if (rc < 0 && first == 0) first = rc;
  };
  if (s->handle > 0) {
    const SeqOps& ops = seq_ops(s->channel);
    if (s->pending > 0) {
      int n = s->pending;
      s->pending = 0;
      keep(ops.write(s->channel, s->handle, s->buffer, n));
    }
    keep(ops.close(s->channel, s->handle));
  }
  if (s->remove) {
    FileRef ref = s->ref;
    keep(tmf_remove(ref));
  }
  keep(tmf_free(slot));
  return first;
}

}  // namespace tmr
