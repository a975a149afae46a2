// seq_channel_open.cpp - opening a channel on a file, on the standard
// streams or on a TCP connection.
//
// NOTES
// - The channel's zone is made first and its record and file live in it:
//   any failure frees the zone, which closes whatever was opened, and the
//   reserved table entry stays free because the record is installed last.
// - A file opened for writing at a position is first made exactly that
//   long by the system layer (sys_file_cut), which never truncates the
//   original before a complete copy of the kept bytes exists; a file of a
//   file server, which cannot cut a file, through a temporary file beside
//   it that the kept bytes go to and come back from.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/mem/mem.h"
#include "core/files/files.h"
#include "core/sys/sys.h"
#include "core/connect/connect.h"
#include "core/wire/wire.h"
#include "data/seq/seq_channel.h"
#include "data/seq/seq_channel_internal.h"

namespace tmr {

namespace {

// Frees the channel's zone when it is still live (a failed open may have
// freed it already) and passes the error on.
int give_up(ZoneHandle zone, int rc) {
  if (tmg_index(zone) != 0) tmg_free(zone);
  return rc;
}

// Copies n bytes from slot `from` to slot `to` in pieces of 1024; a short
// read is error 24 named by `path`.
int copy_n(int from, int to, int32_t n, const char* path) {
  char piece[1024];
  while (n > 0) {
    const int k = n < static_cast<int32_t>(sizeof piece) ? static_cast<int>(n) : static_cast<int>(sizeof piece);
    int got = tmf_fread(from, piece, k);
    if (got < 0) return got;
    if (got < k) return seterr(E_CHANNEL, path);
    int rc = tmf_fwrite(to, piece, k);
    if (rc < 0) return rc;
    n -= k;
  }
  return 0;
}

// Removes the temporary file and passes rc on (a failed removal after a
// success is not the open's error).
int gone_tmp(const FileRef& tmp, int rc) {
  if (tmf_remove(tmp) < 0 && rc >= 0) raz_err();
  return rc;
}

// A file of a file server at position n: the server cannot cut a file, so
// a longer file keeps its first n bytes through a temporary file beside it
// ("openo." and a number unique to this process), copied there and back;
// a shorter one (or none) is extended with zero bytes. Any failure after
// the temporary file exists removes it. Returns the slot, open for
// writing at n, or error.
int opn_at_remote(ZoneHandle zone, const FileRef& ref, int32_t n) {
  // A failed open frees the zone: the size is asked first (0: no file).
  int64_t size = tmf_stat(ref, 0);
  if (size > 0) size = tmf_stat(ref, 8);
  if (size < 0) return static_cast<int>(size);
  if (size <= n) {
    int slot = tmf_open(zone, ref, "a");
    if (slot < 0) return slot;
    static const char kZeros[1024] = {};
    for (int64_t left = n - size; left > 0;) {
      const int k = left < 1024 ? static_cast<int>(left) : 1024;
      int rc = tmf_fwrite(slot, kZeros, k);
      if (rc < 0) return rc;
      left -= k;
    }
    return slot;
  }
  // The temporary file's full name: the file's own, its name (and suffix)
  // replaced.
  static int g_serial = 0;
  FileRef tmp = ref;
  char base[kFileNameMax + 1];
  fn_nosfx(ref, base, sizeof base);
  const size_t keep = std::strlen(base) - (ref.name != nullptr ? std::strlen(ref.name) : 0);
  int len = std::snprintf(tmp.full, sizeof tmp.full, "%.*sopeno.%d.%d", static_cast<int>(keep), base, sys_pid(),
                          ++g_serial);
  if (len < 0 || len >= static_cast<int>(sizeof tmp.full)) return seterr(E_BOUNDS, ref.full);
  // A failed open frees the zone and so closes the other slots it holds.
  int slot = tmf_open(zone, ref, "r");
  if (slot < 0) return slot;
  int out = tmf_open(zone, tmp, "w");
  if (out < 0) return gone_tmp(tmp, out);
  int rc = tmf_fseek(slot, 0, 0);
  if (rc >= 0) rc = copy_n(slot, out, n, ref.full);
  tmf_close(slot);
  int closed = tmf_close(out);
  if (rc >= 0 && closed < 0) rc = closed;
  if (rc < 0) return gone_tmp(tmp, rc);
  out = tmf_open(zone, tmp, "r");
  if (out < 0) return gone_tmp(tmp, out);
  slot = tmf_open(zone, ref, "w");
  if (slot < 0) return gone_tmp(tmp, slot);
  rc = copy_n(out, slot, n, ref.full);
  tmf_close(out);
  if (rc < 0) {
    tmf_close(slot);
    return gone_tmp(tmp, rc);
  }
  gone_tmp(tmp, 0);
  return slot;
}

// Opens the file at position n >= 0 for writing: the file is made exactly
// n bytes long, then opened for writing at n. A local file is cut by the
// system layer (sys_file_cut), a file server's through a copy. Returns the
// slot or error.
int opn_at(ZoneHandle zone, const FileRef& ref, int32_t n) {
  if (ref.server != nullptr && ref.server[0] != '\0') return opn_at_remote(zone, ref, n);
  char path[256];
  int rc = tmf_path(ref, path);
  if (rc < 0) return rc;
  rc = sys_file_cut(path, n);
  if (rc < 0) return rc;
  int slot = tmf_open(zone, ref, "r+");
  if (slot < 0) return slot;
  rc = tmf_fseek(slot, n, 0);
  return rc < 0 ? rc : slot;
}

// Opens a file channel. Returns the slot, *at the position reached.
int open_file(ZoneHandle zone, const char* file, int32_t pos, int mode, int32_t* at) {
  FileRef ref;
  int rc = fn_build(ref, "", file, "", "", "", nullptr);
  if (rc < 0) return rc;
  if (mode == kChanWrite && pos > 0) {
    *at = pos;
    return opn_at(zone, ref, pos);
  }
  if (pos < 0 && mode != kChanWrite) return seterr(E_BOUNDS, file);
  const char* text = mode == kChanRead ? "r" : mode == kChanReadWrite ? "r+" : pos < 0 ? "a" : "w";
  int slot = tmf_open(zone, ref, text);
  if (slot < 0 || pos == 0) return slot;
  if (pos > 0) {
    rc = tmf_fseek(slot, pos, 0);
    *at = pos;
  } else {
    // Appending: the position is the file's size (0 when it cannot be told).
    rc = tmf_fseek(slot, 0, 2);
    int64_t size = rc < 0 ? 0 : tmf_ftell(slot);
    if (rc < 0 || size < 0) raz_err();
    rc = 0;
    *at = size > 0 && size <= INT32_MAX ? static_cast<int32_t>(size) : 0;
  }
  return rc < 0 ? rc : slot;
}

// Opens a socket channel on host:port. Returns the slot.
int open_socket(ZoneHandle zone, const char* host, int port, const char* hostport) {
  int s = tcpopn(host, port);
  if (s < 0) return s;
  return tmf_sopen(zone, s, "a+", hostport);
}

// The standard streams cannot be positioned: a position they cannot
// honour is recorded (error 57 "*") and the channel opens all the same.
void std_position(int mode, int32_t pos) {
  bool refused = mode == kChanReadWrite || (mode == kChanRead && pos != 0) ||
                 (mode == kChanWrite && pos >= 0);
  if (refused) seterr(E_SEEK, "*");
}

}  // namespace

int opn_chan(const char* file, int32_t pos, const char* name, int mode) {
  if (file == nullptr) file = "";
  if (mode < kChanRead || mode > kSeqChanSocket || std::strlen(file) > kChanPathMax)
    return seterr(E_BOUNDS, file);
  char hostport[kChanPathMax + 1] = {};
  if (mode == kSeqChanSocket) {
    int len = std::snprintf(hostport, sizeof hostport, "%s:%d", file, static_cast<int>(pos));
    if (len < 0 || len > kChanPathMax) return seterr(E_BOUNDS, file);
  }
  if (chn_table() == 0) {
    int rc = ini_chan();
    if (rc < 0) return rc;
  }
  int slot = rsvslt(chn_table(), chn_key(name));
  if (slot < 0) return slot;
  ZoneHandle zone = tmg_new(chn_release, nullptr);
  if (zone == 0) return -E_NOMEM;
  auto* c = static_cast<SeqChan*>(tmg_malloc(zone, sizeof(SeqChan)));
  if (c == nullptr) return give_up(zone, -E_NOMEM);
  std::memset(c, 0, sizeof *c);
  c->zone = zone;
  int fslot = 0;
  int32_t at = 0;
  if (mode == kSeqChanSocket) {
    fslot = open_socket(zone, file, pos, hostport);
    c->sock = fslot;
  } else if (std::strcmp(file, "*") == 0) {
    std_position(mode, pos);
  } else {
    fslot = open_file(zone, file, pos, mode, &at);
  }
  if (fslot < 0) return give_up(zone, fslot);
  for (int i = 0; name != nullptr && i < kChanNameLen && name[i] != '\0'; i++) c->name[i] = name[i];
  c->file = fslot;
  c->enc = kEncSession;
  c->fld_dft = 1;
  c->rec_dft = 1;
  c->pos = at;
  chn_install(slot, c);
  return 0;
}

}  // namespace tmr
