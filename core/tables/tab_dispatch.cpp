// tab_dispatch.cpp - the table server's static node tables (ReqNodes), the
// dispatch of one received message (tab_dsp), the in-process after-send
// callback (srv_cb) and the purge-consent flag.
//
// ReqNodes:
//   node 0   connection-level start, arcs 0..19 (bytes 1..19)
//   node 50  table-level start, arcs 20..52 (bytes 1..32)
//   node n   (1..49) operation slot n: its decoder calls slot n of the
//            kind's DrvOps row; continuation 0 (connection slots), 50
//            (table slots) or -1 (slot 8, disconnect)
//   bytes 18 and 19 at connection level lead to node 0 itself, whose
//   operation (slot 0) is called without decoder.
//
// NOTES
// The arcs are generated from tab_connslot / tab_tableslot, so the map and
// the tables cannot disagree.
#include <array>
#include <cstring>

#include "core/mem/mem.h"
#include "core/tables/tab_decoders.h"
#include "core/tables/tables.h"
#include "core/wire/wire.h"

namespace tmr {

namespace {

constexpr int kConnBase = 0;
constexpr int kTableBase = 20;
constexpr int kTableStart = 50;

int cont_of(int slot) {
  if (slot == DRV_DISCONNECT) return -1;
  if ((slot >= 13 && slot <= 34) || (slot >= 38 && slot <= 44))
    return kTableStart;
  return 0;
}

struct Tables {
  std::array<ProtoNode, kReqNodes> nodes{};
  std::array<ProtoArc, kReqArcs> arcs{};
};

Tables build() {
  Tables t;
  for (int n = 0; n < kReqNodes; ++n)
    t.nodes[n] = ProtoNode{nullptr, n < kDrvSlots ? slot_decoder(n) : nullptr,
                           static_cast<int16_t>(n < kDrvSlots ? cont_of(n) : n),
                           -1};
  t.nodes[0].cont = 0;
  t.nodes[0].arcs = kConnBase;
  t.nodes[0].decode = nullptr;
  t.nodes[kTableStart].cont = kTableStart;
  t.nodes[kTableStart].arcs = kTableBase;
  for (auto& a : t.arcs) a = ProtoArc{-1, -1};
  for (int c = 1; c < kTableBase; ++c) {
    int s = tab_connslot(c);
    if (s >= 0) t.arcs[kConnBase + c] = ProtoArc{static_cast<int16_t>(s), 0};
  }
  for (int c = 1; kTableBase + c < kReqArcs; ++c) {
    int s = tab_tableslot(c);
    if (s >= 0)
      t.arcs[kTableBase + c] =
          ProtoArc{static_cast<int16_t>(s), static_cast<int16_t>(kTableStart)};
  }
  return t;
}

const Tables& tables() {
  static const Tables t = build();
  return t;
}

int g_chan = -1;
int g_purge = 1;

}  // namespace

const ProtoTables ReqNodes = {tables().nodes.data(), kReqNodes,
                              tables().arcs.data(), kReqArcs};

int tab_setchn(int chan) {
  int old = g_chan;
  g_chan = chan;
  return old;
}

int tab_chn() { return g_chan; }

int purge_ok(ZoneHandle) { return g_purge; }

int tab_dsp(int code, const uint8_t* body, int len) {
  if (body == nullptr || len < 1) return 0;
  int kind = static_cast<int8_t>(body[0]);
  if (kind < 0 || kind >= kTabKinds) {
    int e = seterr(E_INVALID, "tab_dsp");
    if (g_chan >= 0) w_byte(g_chan, e & 0xff);
    return e;
  }
  // No zone of an open table is purged while a request is served: in a
  // data-server process everything runs here, and a purge would free a
  // table its driver still holds.
  int saved = g_purge;
  g_purge = 0;
  int r = rq_exec(&ReqNodes, drv_row(kind), g_chan, code,
                  code == 0 ? 0 : kTableStart, body + 1, len - 1);
  g_purge = saved;
  return r < 0 ? r : 0;
}

int tab_rdnow(int kind, int h, int keyword, int parts, int mode, const uint8_t* kv, int link,
              const char* origin, TabImageFn take, void* ctx) {
  const DrvFn* row = drv_row(kind);
  if (row == nullptr) return seterr(E_INVALID, "tab_dsp");
  // What the stream would carry: the key value read into a buffer of its
  // own with a terminator, the numbers cut to their widths.
  uint8_t buf[kKeyValSize + 1];
  if (kv != nullptr) {
    std::memcpy(buf, kv, kKeyValSize);
    buf[kKeyValSize] = 0;
    kv = buf;
  }
  struct Taken {
    int result;
    TabImageFn take;
    void* ctx;
  } got{0, take, ctx};
  ReadSink sink{[](void* c, int r) { static_cast<Taken*>(c)->result = r; },
                [](void* c, int i, const uint8_t* img, int32_t len) {
                  auto* g = static_cast<Taken*>(c);
                  g->take(g->ctx, i, img, len);
                },
                &got};
  int saved = g_purge;
  g_purge = 0;
  serve_read(h & 0xff, keyword & 0xffff, parts & 0xff, mode & 0xffff, kv, link & 0xff,
             origin != nullptr ? origin : "", row[DRV_READ], sink);
  g_purge = saved;
  return got.result;
}

int srv_cb() {
  uint8_t body[kMsgBodyMax + 1];  // per call: a handler may nest
  int chan = g_chan;
  int code = 0, len = 0;
  int r = r_msg(chan, &code, &len, body, static_cast<int>(sizeof body));
  if (r < 0) return r;
  int saved = g_purge;
  g_purge = 0;
  r = tab_dsp(code, body, len < 0 ? 0 : len);
  g_purge = saved;
  // Whatever a failed request left of its stream blocks is dropped: the
  // in-process client writes one request at a time.
  f_cbuf(chan);
  return r;
}

}  // namespace tmr
