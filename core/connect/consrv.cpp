// consrv.cpp - connecting to a server kind on a server slot: the channel
// of the pair, its transport and the handshake.
//
//   consrv(name, kind)
//     srvslt -> slot; cnxslt -> open channel? give it again (1)
//     zone; in-process server? memory channel, done (0)
//     transport: slot 0 local connector | 1 pipsrv | else tcpcnx
//     channel (descriptor for slot 1, socket otherwise; the pipes of a
//     server other than the client program end with error 24, chn_srvpipe)
//     w_qkind; slot != 1: w_cred (mode 1 or slot 0) | krbcon (mode 2)
//     r_cnx -> 0 (a data server on pipes: its channel becomes the rings
//     made with the pipes, chn_ring)
//   any failure: the channel (or its zone) is freed, the transport closed
#include <cstring>

#include "core/auth/auth.h"
#include "core/connect/connect.h"
#include "core/files/seq_file_ops.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "core/wire/wire.h"

namespace tmr {

namespace {

LocalConnector g_local = nullptr;

// The part of a user name after its first backslash.
const char* after_backslash(const char* user) {
  const char* b = strchr(user, '\\');
  return b != nullptr ? b + 1 : user;
}

int handshake(int c, int slot, int kind) {
  int r = w_qkind(c, kind);
  if (r < 0) return r;
  ServerSlot* s = srv_slot(slot);
  if (slot != kSlotLauncher) {
    if (getauth() != kAuthKerberos || slot == kSlotClient) {
      r = w_cred(c, s->user, s->password);
    } else {
      char spn[256];
      r = krbmks(spn, s->host, "HOST", sizeof spn);
      if (r >= 0) r = krbcon(c, spn);
      libctx(0);
    }
    if (r < 0) return r;
  }
  return r_cnx(c, slot, kind);
}

}  // namespace

void setloc(LocalConnector connector) { g_local = connector; }

int32_t cnxid(int kind, int slot) {
  return static_cast<int32_t>(static_cast<uint32_t>(kind * 256 + slot) << 16);
}

int cnxslt(int kind, int slot, int* chan) {
  int32_t id = cnxid(kind, slot);
  int c = chnfind(id);
  if (c < -1) return c;
  if (c >= 0) {
    *chan = c;
    return 1;
  }
  c = chnrsv(id);
  if (c < 0) return c;
  *chan = c;
  return 0;
}

int w_qkind(int c, int kind) {
  uint8_t b = static_cast<uint8_t>(cnx_qkind(kind, getauth()));
  return w_qraw(c, &b, 1);
}

int w_cred(int c, const char* user, const char* password) {
  const ServerSlot* client = srv_slot(kSlotClient);
  const char* os_user = after_backslash(client->user);
  const char* u = user != nullptr && user[0] != '\0' ? user : os_user;
  const char* p = password != nullptr && password[0] != '\0' ? password : client->password;
  return w_credblk(c, u, os_user, p);
}

int consrv(const char* name, int kind, ChanCallback inproc, int* chan) {
  int slot = srvslt(name);
  if (slot < 0) return slot;
  int c = -1;
  int r = cnxslt(kind, slot, &c);
  if (r != 0) {
    if (r == 1) *chan = c;
    return r;
  }
  int32_t id = cnxid(kind, slot);
  ZoneHandle zone = tmg_new(nullptr, nullptr);
  if (zone == 0) return err_last() > 0 ? -err_last() : seterr(E_NOMEM, "consrv");
  if (inproc != nullptr) {
    int idx[2];
    r = alccbuf(zone, idx, 2);
    if (r >= 0) r = crechn(c, id, zone, kChanMemory, idx[1], idx[1], idx[0], idx[0], 0, inproc);
    if (r < 0) {
      tmg_free(zone);
      return r;
    }
    *chan = c;
    return 0;
  }
  ChanHandle h[2] = {-1, -1};
  RingEnd* ring = nullptr;
  if (slot == kSlotClient) {
    LocalConnector local = g_local != nullptr ? g_local : com_connector();
    r = local == nullptr ? seterr(E_NOTAVAIL, "consrv") : local(h);
  } else if (slot == kSlotLauncher) {
    r = srvknd_ring(kind) ? pipsrv_ring(h, zone, &ring) : pipsrv(h);
  } else {
    ServerSlot* s = srv_slot(slot);
    r = tcpcnx(s->host, s->port, h);
  }
  if (r < 0) {
    tmg_free(zone);
    return r;
  }
  int kind_ch = slot == kSlotLauncher ? kChanDescriptor : kChanSocket;
  r = crechn(c, id, zone, kind_ch, h[1], h[0], h[1], h[0], 0, nullptr);
  if (r < 0) {
    ring_close(ring);
    tmg_free(zone);
    sys_sock_close(static_cast<int>(h[0]));
    if (h[1] != h[0]) sys_sock_close(static_cast<int>(h[1]));
    return r;
  }
  // Only the client program (q5 in pipe mode) is the session's lifeline:
  // the end of any other server's pipes fails its request, not the session.
  if (slot == kSlotLauncher && kind != kKindQ5) chn_srvpipe(c);
  r = handshake(c, slot, kind);
  if (r < 0) {
    ring_close(ring);
    clschn(c);  // closes the transport: both pipe ends, or the socket
    chnfree(c);
    return r;
  }
  // The start answered on the pipes: the requests go on the rings from
  // now on, the pipes stay open to watch the server (and be watched).
  if (ring != nullptr) chn_ring(c, ring, static_cast<int>(h[0]), static_cast<int>(h[1]), 0);
  *chan = c;
  return 0;
}

// The file server's channel of the sequential files (core/files) on
// another host.
int seq_connect(const char* host, const char* op) {
  (void)op;
  int c = -1;
  int r = consrv(host, kKindStmfsq, nullptr, &c);
  return r < 0 ? r : c;
}

}  // namespace tmr
