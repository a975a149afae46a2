// rem_callbacks.cpp - the remote-session callbacks (RemCb): what this
// session answers, as an unattended client, to the messages of a remote
// runtime it drives.
//
//   node(s)                               answer
//   14, 17, 18, 19 (14/1), 22 (class 19)  no callback
//   2 (18/12)                             the call's blocks read (1500
//                                         bytes kept), the peer's level
//                                         taken from its version call;
//                                         an empty status block
//   1, 42, 164, 165, 169, 173, 175        the call's blocks read; an empty
//                                         status block
//   43 (17/10)                            refused: length 0 (TMRRRTLFS=1:
//                                         the decoder relays a local
//                                         file server's report)
//   28 (14/60)                            1
//   32, 158 (18/1, 18/5)                  the pieces after them read; 0
//   61, 62, 63, 65 (boxes)                code 1, the box's default choice
//   64 (14/1/13)                          code 1, 0
//   87 (14/1/87)                          the long block after it read
//   163 (17/24)                           code 7, the empty value
//   176 (19/1)                            the call's error recorded
//   any other                             nothing (result 0)
//
// NOTES
// - Everything read after a message comes from the connection and is
//   bounded: at most kRrtBlocks blocks or pieces per message, each read
//   whole by its length (dropped beyond what is kept).
#include <cstring>

#include "core/err/err.h"
#include "core/text/text.h"
#include "core/wire/wire.h"
#include "ui/channel/channel.h"
#include "ui/remote/remote.h"

namespace tmr {

CliCallback RemCb[kCliNodes];

namespace {

constexpr int kRrtBlocks = 4096;   // blocks or pieces read after one message
constexpr int kVersKeep = 1500;    // bytes kept of a version call

// Reads status blocks from the connection up to an empty one, keeping at
// most `room` bytes of their data in keep (a block that would pass it is
// dropped). Returns the bytes kept or an error.
int read_blocks(int chan, uint8_t* keep, int room) {
  int kept = 0;
  for (int i = 0; i < kRrtBlocks; ++i) {
    uint8_t status = 0;
    int r = r_qraw(chan, &status, 1);
    if (r < 0) return r;
    if (status != 0) continue;
    int32_t len = 0;
    if ((r = r_qlong(chan, &len)) < 0) return r;
    if (len <= 0) return kept;
    if (keep != nullptr && len <= room - kept) {
      if ((r = r_qraw(chan, keep + kept, len)) < 0) return r;
      kept += len;
    } else if ((r = r_qraw(chan, nullptr, len)) < 0) {
      return r;
    }
  }
  return seterr(E_BADANSWER, "rrt_blocks");
}

int empty_block(int chan) {
  int r = w_stblk(chan, nullptr, 0);
  return r < 0 ? r : w_flush(chan);
}

// The first occurrence of `what` (n bytes) in p[0..len), or -1.
int find(const uint8_t* p, int len, const char* what, int n) {
  for (int i = 0; i + n <= len; ++i)
    if (std::memcmp(p + i, what, static_cast<size_t>(n)) == 0) return i;
  return -1;
}

// The peer's level from its version call: "UIAction=" 1 "SetTechnoVers"
// ... "Protocol=" 1 and at least 6 characters: the 4th to 6th as a
// number when the 6th is a digit, else the 6th's code; kept in 0..66.
void take_level(int chan, const uint8_t* p, int len) {
  static const char kHead[] = "UIAction=\001SetTechnoVers";
  int hn = static_cast<int>(sizeof kHead - 1);
  if (len < hn || std::memcmp(p, kHead, static_cast<size_t>(hn)) != 0) return;
  static const char kProto[] = "Protocol=\001";
  int pn = static_cast<int>(sizeof kProto - 1);
  int at = find(p, len, kProto, pn);
  if (at < 0 || len - (at + pn) < 6) return;
  const uint8_t* v = p + at + pn;
  int level = v[5];
  if (v[5] >= '0' && v[5] <= '9') {
    level = 0;
    for (int i = 3; i < 6; ++i) level = v[i] >= '0' && v[i] <= '9' ? level * 10 + (v[i] - '0') : level;
  }
  if (level < 0) level = 0;
  if (level > kCliLevelMax) level = kCliLevelMax;
  chnsver(chan, level);
}

// A text of a decoded message as UCS-2 (at most 255 characters).
void utext(const CliText& t, char16_t* out, int cap) {
  out[0] = 0;
  if (t.p == nullptr || t.bytes <= 0) return;
  if (u8ntow(out, reinterpret_cast<const char*>(t.p), t.bytes, cap) < 0) out[0] = 0;
}

int cb_none(CliCursor*, int) { return 0; }

int cb_version(CliCursor* cur, int) {
  static uint8_t keep[kVersKeep];
  int n = read_blocks(cur->chan, keep, kVersKeep);
  if (n < 0) return n;
  take_level(cur->chan, keep, n);
  return empty_block(cur->chan);
}

int cb_blocks(CliCursor* cur, int) {
  int n = read_blocks(cur->chan, nullptr, 0);
  return n < 0 ? n : empty_block(cur->chan);
}

int cb_refuse_server(CliCursor* cur, int) {
  int r = w_byte(cur->chan, 0);
  return r < 0 ? r : w_flush(cur->chan);
}

int cb_one(CliCursor*, int) { return 1; }

// 18/1, 18/5: pieces (a length byte and its bytes; a length 0 is followed
// by 4 bytes) up to one whose first four bytes are zero.
int cb_pieces(CliCursor* cur, int) {
  for (int i = 0; i < kRrtBlocks; ++i) {
    uint8_t n = 0;
    int r = r_qraw(cur->chan, &n, 1);
    if (r < 0) return r;
    uint8_t piece[256] = {};
    int len = n == 0 ? 4 : n;
    if ((r = r_qraw(cur->chan, piece, len)) < 0) return r;
    if (len >= 4 && piece[0] == 0 && piece[1] == 0 && piece[2] == 0 && piece[3] == 0) return 0;
  }
  return seterr(E_BADANSWER, "rrt_pieces");
}

int cb_box(CliCursor* cur, int) {
  TypedValue v{};
  v.type = VT_INT;
  v.integer = rrt_boxchoice(cur->f.pair[0], cur->f.pair[1]);
  return rrt_answer(cur->chan, &v, 1);
}

int cb_box_record(CliCursor* cur, int node) {
  char16_t a[256], b[256];
  utext(cur->f.text[1], a, 256);
  utext(cur->f.text[0], b, 256);
  int r = rrt_err(0, a, b);
  return r < 0 ? r : cb_box(cur, node);
}

int cb_box0(CliCursor* cur, int) {
  TypedValue v{};
  v.type = VT_INT;
  v.integer = 0;
  return rrt_answer(cur->chan, &v, 1);
}

int cb_longblock(CliCursor* cur, int) {
  int32_t len = 0;
  int r = r_qlong(cur->chan, &len);
  if (r < 0) return r;
  return len > 0 ? r_qraw(cur->chan, nullptr, len) : 0;
}


int cb_callend(CliCursor* cur, int) {
  if (cur->f.num[0] == 0) return 0;
  char16_t a[256], b[256];
  utext(cur->f.text[0], a, 256);
  utext(cur->f.text[1], b, 256);
  return rrt_err(cur->f.num[0], a, b);
}

}  // namespace

void rrt_cbbox(int record) { RemCb[65] = record ? cb_box_record : cb_box; }

int rrt_boxchoice(int t, int k) {
  switch (t) {
    case 1: return k == 2 ? 1 : 5;
    case 2: return k == 2 ? 3 : 4;
    case 3: return k == 2 ? 3 : k == 3 ? 1 : 4;
    case 4: return 1;
    case 5: return k == 3 ? 2 : 0;
    default: return 5;
  }
}

int rrt_empty7(CliCursor* cur, int) { return rrt_answer(cur->chan, nullptr, 7); }

int rrt_answer(int conn, TypedValue* v, int code) {
  int r;
  if (v == nullptr || v->type == VT_EMPTY) {
    static const uint8_t kEmpty[2] = {0, 0};
    r = w_raw(conn, kEmpty, 2);
  } else {
    r = w_val(conn, v);
  }
  uint8_t tail[5] = {0, 0, 2, 0, 0};
  wire_put16(tail + 3, code + kRrtCodeBase);
  if (r >= 0) r = w_raw(conn, tail, 5);
  if (r >= 0) r = w_flush(conn);
  return r < 0 ? r : 0;
}

void rrt_cbtab() {
  for (CliCallback& c : RemCb) c = cb_none;
  for (int n : {kCliNode14, kCliNode17, kCliNode18, kCliNode14_1, kCliNode19}) RemCb[n] = nullptr;
  RemCb[2] = cb_version;
  for (int n : {1, 42, 164, 165, 169, 173, 175}) RemCb[n] = cb_blocks;
  RemCb[kCliNode17_10] = cb_refuse_server;
  RemCb[kCliNode14_60] = cb_one;
  RemCb[kCliNode18_1] = cb_pieces;
  RemCb[kCliNode18_5] = cb_pieces;
  for (int n : {61, 62, 63, 65}) RemCb[n] = cb_box;
  RemCb[64] = cb_box0;
  RemCb[87] = cb_longblock;
  RemCb[163] = rrt_empty7;
  RemCb[176] = cb_callend;
}

}  // namespace tmr
