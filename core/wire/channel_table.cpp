// channel_table.cpp - the table of 50 channels, their records and the
// settings of each slot.
//
// NOTES
// - The table is a slot table keyed by the ident: entry i of the slot
//   table is channel i - 1 (slot tables number their entries from 1).
// - A channel's zone may be freed by its owner without chnfree. The zone
//   of every slot is therefore also kept here, outside the record: before
//   the table is searched or an entry used, entries whose zone is no
//   longer valid are emptied, so no record of a freed zone is ever read.
// - The output buffers live here, outside the records; crechn and chnfree
//   empty the slot's buffer, so a reused slot never sends an older
//   channel's pending bytes.
#include <cstddef>
#include <cstring>

#include "core/wire/channel.h"
#include "core/wire/channel_state.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"

namespace tmr {

namespace {

constexpr int kHostSize = 256;

void* g_entries[kChanCount + 1];      // slot-table entries 1..50
ZoneHandle g_zones[kChanCount];       // zone of each channel, kept aside
OutBuf g_out[kChanCount];
uint8_t g_out_bytes[kChanCount][kOutBufMax];
int g_table = 0;                      // slot-table number, 0 before use
LocalConnector g_connector = nullptr;
char g_hosts[2][kHostSize];

// Empties entry c when its zone has been freed.
void sweep_one(int c) {
  if (g_entries[c + 1] != nullptr && tmg_index(g_zones[c]) == 0) {
    g_entries[c + 1] = nullptr;
    g_zones[c] = 0;
  }
}

// Empties every entry whose zone has been freed.
void sweep() {
  for (int c = 0; c < kChanCount; ++c) sweep_one(c);
}

int write_fn_kind(int kind, ChanWriteFn* w, ChanReadFn* r) {
  switch (kind) {
    case kChanMemory: *w = w_cbuf; *r = r_cbuf; break;
    case kChanDescriptor: *w = w_fd; *r = r_fd; break;
    case kChanSocket: *w = tcpwr; *r = tcprd; break;
    case kChanRing: *w = w_ring; *r = r_ring; break;
    default: *w = w_copy; *r = r_copy; break;
  }
  return 0;
}

}  // namespace

OutBuf& chn_outbuf(int c) { return g_out[c]; }
uint8_t* chn_outbytes(int c) { return g_out_bytes[c]; }

namespace {

// chnptr after the sweep of entry c.
[[gnu::noinline]] ComChannel* swept_entry(int c) {
  sweep_one(c);
  return static_cast<ComChannel*>(g_entries[c + 1]);
}

// Every read and write of a request passes here: a live zone is seen in
// the zone layer's mirror of its used handles, without a call.
inline ComChannel* live_entry(int c) {
  if (c < 0 || c >= kChanCount) return nullptr;
  void* e = g_entries[c + 1];
  const ZoneHandle z = g_zones[c];
  if (e != nullptr && z > 0 && g_zone_live[z & (kZoneCount - 1)] == z) return static_cast<ComChannel*>(e);
  return swept_entry(c);
}

}  // namespace

ComChannel* chnptr(int c) { return live_entry(c); }

ComChannel* chn_open(int c, const char* routine) {
  ComChannel* ch = live_entry(c);
  if (ch == nullptr) seterr(E_INVALID, routine);
  return ch;
}

int chntbl() {
  if (g_table == 0) {
    int t = inislt(kChanCount, g_entries, offsetof(ComChannel, ident), 0,
                   offsetof(ComChannel, zone));
    if (t < 0) return t == -E_TABLEFULL ? seterr(E_TABLEFULL, "inicom") : t;
    g_table = t;
  }
  return g_table;
}

int inicom(const char* client_host, LocalConnector connector) {
  int t = chntbl();
  if (t < 0) return t;
  g_connector = connector;
  int r = sys_hostname(g_hosts[1], kHostSize, "inicom");
  if (r < 0) return r;
  const char* h0 = client_host != nullptr && client_host[0] != '\0' ? client_host : g_hosts[1];
  std::strncpy(g_hosts[0], h0, kHostSize - 1);
  g_hosts[0][kHostSize - 1] = '\0';
  return 0;  // the scratch buffer is made by its first long item
}

const char* com_host(int slot) {
  return slot == 0 || slot == 1 ? g_hosts[slot] : "";
}

LocalConnector com_connector() { return g_connector; }

int chnfind(int32_t ident) {
  int t = chntbl();
  if (t < 0) return t;
  sweep();
  int i = getslt(t, ident);
  if (i < 0) return i;
  return i - 1;  // 0 (none) gives -1
}

int chnrsv(int32_t ident) {
  int t = chntbl();
  if (t < 0) return t;
  sweep();
  int i = rsvslt(t, ident);
  if (i < 0) return i;
  sweep();  // a reclaimed entry's zone is gone; its callback may not say so
  g_entries[i] = nullptr;
  g_zones[i - 1] = 0;
  return i - 1;
}

int crechn(int c, int32_t ident, ZoneHandle zone, int kind, ChanHandle reply_w,
           ChanHandle reply_r, ChanHandle req_w, ChanHandle req_r,
           int32_t peer_level, ChanCallback after_send) {
  if (c < 0 || c >= kChanCount) return seterr(E_INVALID, "crechn");
  int t = chntbl();
  if (t < 0) return t;
  auto* ch = static_cast<ComChannel*>(tmg_malloc(zone, sizeof(ComChannel)));
  if (ch == nullptr) return err_last() != 0 ? -err_last() : seterr(E_NOMEM, "crechn");
  ch->ident = ident;
  ch->zone = zone;
  ch->peer_level = peer_level;
  ch->kind = kind;
  write_fn_kind(kind, &ch->write, &ch->read);
  ch->after_send = after_send;
  ch->reply_w = reply_w;
  ch->reply_r = reply_r;
  ch->req_w = req_w;
  ch->req_r = req_r;
  g_entries[c + 1] = ch;
  g_zones[c] = zone;
  g_out[c].cap = 0;
  g_out[c].pending = 0;
  g_out[c].replies = false;
  return c;
}

ChanHandle chnhdl(int c) {
  ComChannel* ch = chnptr(c);
  return ch != nullptr ? ch->req_r : -1;
}

int32_t chnver(int c) {
  ComChannel* ch = chnptr(c);
  return ch != nullptr ? ch->peer_level : 0;
}

void chnsver(int c, int32_t level) {
  ComChannel* ch = chnptr(c);
  if (ch != nullptr) ch->peer_level = level;
}

int chnbufsz(int c) {
  return c >= 0 && c < kChanCount ? g_out[c].cap : 0;
}

int setbufsz(int c, int capacity) {
  if (c >= 0 && c < kChanCount && capacity >= 0 && capacity <= kOutBufMax)
    g_out[c].cap = capacity;
  return 0;
}

int setrplbuf(int c, int capacity) {
  if (c >= 0 && c < kChanCount && capacity >= 0 && capacity <= kOutBufMax) {
    g_out[c].cap = capacity;
    g_out[c].replies = capacity > 0;
  }
  return 0;
}

int chnfree(int c) {
  ComChannel* ch = chnptr(c);
  if (ch == nullptr) return seterr(E_INVALID, "chnfree");
  // A ring's end lives in the zone: its mapping and pipe ends go first.
  if (ch->kind == kChanRing && ch->req_w >= 0) ring_close(reinterpret_cast<RingEnd*>(ch->req_w));
  const ZoneHandle zone = ch->zone;
  const bool memory = ch->kind == kChanMemory;
  const ChanHandle bufs[] = {ch->reply_w, ch->reply_r, ch->req_w, ch->req_r};
  int r = tmg_free(zone);
  if (r < 0) return r;
  if (memory)
    for (ChanHandle h : bufs) rls_cbuf(h, zone);
  g_entries[c + 1] = nullptr;
  g_zones[c] = 0;
  g_out[c].pending = 0;
  g_out[c].replies = false;
  return 0;
}

}  // namespace tmr
