// seq_channel_remote.cpp - the entries of the remote-runtime layer: a
// channel on the connection to a remote runtime, found by its connection
// and cleared before the connection goes.
//
// A remote-runtime channel has no file of its own: its bytes go to and
// come from the connection (core/wire), so that freeing its zone never
// closes the connection's descriptor, which the connection owns. Its
// record separator is its own line feed; its field separator and encoding
// are the session's.
#include <cstring>

#include "core/mem/mem.h"
#include "core/wire/wire.h"
#include "data/seq/seq_channel.h"
#include "data/seq/seq_channel_internal.h"

namespace tmr {

int opn_rrt(const char* name, int conn) {
  if (conn < 0 || conn >= kChanCount) return seterr(E_INVALID, "opn_rrt");
  if (chn_table() == 0) {
    int rc = ini_chan();
    if (rc < 0) return rc;
  }
  // A name that holds any channel is refused: a file channel would be
  // lost, a remote runtime left without its channel.
  if (fnd_chan(name) != 0) return seterr(E_RRTOPEN, name);
  int slot = rsvslt(chn_table(), chn_key(name));
  if (slot < 0) return slot;
  ZoneHandle zone = tmg_new(chn_release, nullptr);
  if (zone == 0) return -E_NOMEM;
  auto* c = static_cast<SeqChan*>(tmg_malloc(zone, sizeof(SeqChan)));
  if (c == nullptr) {
    tmg_free(zone);
    return -E_NOMEM;
  }
  std::memset(c, 0, sizeof *c);
  c->zone = zone;
  for (int i = 0; name != nullptr && i < kChanNameLen && name[i] != '\0'; i++) c->name[i] = name[i];
  c->enc = kEncSession;
  c->fld_dft = 1;
  c->rec_dft = 0;
  c->rec_sep[0] = '\n';
  c->remote = conn + 1;
  chn_install(slot, c);
  return slot;
}

int rrt_conn(const char* name) {
  SeqChan* c = chn_get(fnd_chan(name));
  return c != nullptr && c->remote != 0 ? c->remote - 1 : -1;
}

int rrt_drop(const char* name) {
  int slot = fnd_chan(name);
  SeqChan* c = chn_get(slot);
  if (c == nullptr) return 0;
  c->remote = 0;
  return cl_iof(slot);
}

int rrt_chan(int conn, char out[5]) {
  out[0] = '\0';
  for (int slot = 1; slot <= kSeqChanCount; slot++) {
    const SeqChan* c = chn_get(slot);
    if (c != nullptr && c->remote == conn + 1) {
      std::memcpy(out, c->name, 4);
      out[4] = '\0';
      return slot;
    }
  }
  return 0;
}

}  // namespace tmr
