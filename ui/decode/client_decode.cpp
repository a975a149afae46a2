// client_decode.cpp - decoding what a session sends to its
// in-process client: the cursor over a body, the walk of the node tables
// and the after-send callback of the client channel.
//
// The walk (one message body):
//
//   read a byte c (0 or the end: done)
//   n = start node
//   loop: t = arc(n, c); no arc -> n = fallback(n), try c again
//         callback of t set -> t's decoder reads the fields, callback runs
//         read the next byte c (0 or the end: done, t's fallback)
//         n = t
//
// NOTES
// - Every reader stops at the end of the body: a field cut short reads as
//   zeros and nothing past the body is ever read.
// - Messages a session writes without waiting for an answer collect in the
//   channel's request stream; the after-send callback decodes all of them,
//   in order, so that the answer goes to the last one.
#include <cstddef>
#include <cstring>

#include "core/wire/wire.h"
#include "core/mem/mem.h"
#include "core/values/values.h"
#include "ui/decode/decode.h"
#include "ui/decode/decode_internal.h"

namespace tmr {

CliCallback CliCb[kCliNodes];

namespace {

int g_dec_chan = -1;
bool g_drain_args = false;
bool g_relay = true;

// The error state, saved while the client reads its own streams to their
// end (the reads that find the end record an error that is not the
// session's).
struct ErrGuard {
  int16_t last = err_last();
  int32_t first = err_first();
  char name[256];
  char16_t namew[256];
  ErrGuard() {
    std::strncpy(name, err_name(), sizeof name - 1);
    name[sizeof name - 1] = 0;
    int i = 0;
    for (const char16_t* w = err_namew(); *w != 0 && i < 255; ++w) namew[i++] = *w;
    namew[i] = 0;
  }
  ~ErrGuard() {
    raz_err();
    if (first != 0) {
      if (name[0] != 0) {
        seterr(first, name);
      } else if (namew[0] != 0) {
        seterrw(first, namew);
      } else {
        seterr(first, nullptr);
      }
    }
    set_err_last(last);
  }
};

// One step of the walk from node s (rq_node): the node to go on from, or a
// negative result.
int walk(CliCursor* cur, int s) {
  int c = cr_byte(cur);
  if (c == 0) return s;
  int n = s;
  while (n >= 0) {
    int t = cli_arc(n, c);
    if (t < 0) {
      n = cli_fallback(n);
      continue;
    }
    if (CliCb[t] != nullptr && t == kCliNode17_10 && g_relay) {
      // The local server request does its own work, not its callback's.
      ErrGuard guard;
      int r = cli_server_relay(cur->chan);
      if (r < 0) return r;
    } else if (CliCb[t] != nullptr) {
      const char* fields = cli_fields(t);
      std::memset(&cur->f, 0, offsetof(CliFields, label) + 1);
      if (fields != nullptr) {
        cr_fields(cur, fields);
        cli_extra(t, &cur->f);
      }
      int r = CliCb[t](cur, t);
      if (r < 0) return r;
      r = cli_answer(cur, t, r);
      if (r < 0) return r;
    }
    c = cr_byte(cur);
    if (c == 0) return cli_fallback(t);
    n = t;
  }
  return n;
}

// Reads and drops the argument blocks of a client call: status blocks
// (status byte, 4-byte length, data) up to an empty one or the end.
void drain_args(int chan) {
  ErrGuard guard;
  for (;;) {
    uint8_t status;
    if (r_qraw(chan, &status, 1) < 0) return;
    if (status != 0) continue;  // a status without data
    int32_t len = 0;
    if (r_qlong(chan, &len) < 0 || len <= 0) return;
    if (r_qraw(chan, nullptr, len) < 0) return;
  }
}

// The long-text block that follows 14/1/87 outside the message: a 4-byte
// length and the bytes, read and dropped (a negative length drops nothing).
void drop_block(int chan) {
  ErrGuard guard;
  int32_t len = 0;
  if (r_qlong(chan, &len) < 0 || len <= 0) return;
  r_qraw(chan, nullptr, len);
}

}  // namespace

// ---- cursor readers -----------------------------------------------------------

int cr_byte(CliCursor* c) {
  if (c->pos >= c->len) return 0;
  return c->body[c->pos++];
}

int cr_short(CliCursor* c) {
  if (c->len - c->pos < 2) return 0;
  int v = static_cast<int16_t>((c->body[c->pos] << 8) | c->body[c->pos + 1]);
  c->pos += 2;
  return v;
}

int32_t cr_long(CliCursor* c) {
  if (c->len - c->pos < 4) return 0;
  const uint8_t* p = c->body + c->pos;
  c->pos += 4;
  return static_cast<int32_t>((static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) |
                              p[3]);
}

void cr_skip(CliCursor* c, int n) {
  if (n < 0) return;
  c->pos = n > c->len - c->pos ? c->len : c->pos + n;
}

void cr_skipstr(CliCursor* c) {
  if (c->len - c->pos < kWireStringHead) {
    c->pos = c->len;
    return;
  }
  int bytes = ((c->body[c->pos] << 8) | c->body[c->pos + 1]) - 2;
  cr_skip(c, kWireStringHead);
  cr_skip(c, bytes);
}

void cr_drop(CliCursor* c) {
  c->pos = c->len;
  c->stop = 1;
}

namespace {

void f_num(CliFields* f, int32_t v) {
  if (f->nnum < kCliNums) f->num[f->nnum++] = v;
}

// A WireString: its bytes within the body (cut at the body's end).
void f_text(CliCursor* c, CliFields* f) {
  CliText t = {c->body + c->pos, 0, 0};
  if (c->len - c->pos >= kWireStringHead) {
    int bytes = ((c->body[c->pos] << 8) | c->body[c->pos + 1]) - 2;
    t.chars = (c->body[c->pos + 2] << 8) | c->body[c->pos + 3];
    cr_skip(c, kWireStringHead);
    if (bytes < 0) bytes = 0;
    if (bytes > c->len - c->pos) bytes = c->len - c->pos;
    t.p = c->body + c->pos;
    t.bytes = bytes;
    cr_skip(c, bytes);
  } else {
    c->pos = c->len;
  }
  if (f->ntext < kCliTexts) f->text[f->ntext++] = t;
}

// A BE16 count n and n bytes (cut at the body's end).
void f_block(CliCursor* c, CliFields* f) {
  int n = cr_short(c) & 0xFFFF;
  if (n > c->len - c->pos) n = c->len - c->pos;
  CliText t = {c->body + c->pos, n, -1};
  cr_skip(c, n);
  if (f->ntext < kCliTexts) f->text[f->ntext++] = t;
}

}  // namespace

void cr_fields(CliCursor* c, const char* fields) {
  CliFields* f = &c->f;
  for (const char* k = fields; *k != 0; ++k) {
    switch (*k) {
      case 'b': f_num(f, cr_byte(c)); break;
      case 'w': f_num(f, cr_short(c)); break;
      case 'l': f_num(f, cr_long(c)); break;
      case 'd':
        f->has_desig = 1;
        for (int i = 0; i < 4; ++i) f->desig[i] = static_cast<uint8_t>(cr_byte(c));
        f->desig_no = cr_short(c);
        break;
      case 't': f_text(c, f); break;
      case 'T':
        for (int i = 0; i < 17; ++i) f_text(c, f);
        break;
      case 'n': f_block(c, f); break;
      case 'c': {
        int n = cr_short(c) & 0xFFFF;
        if (n > (c->len - c->pos) / 2) n = (c->len - c->pos) / 2;
        f->list = c->body + c->pos;
        f->list_count = n;
        cr_skip(c, 2 * n);
        break;
      }
      case 'v': {
        f->val = c->body + c->pos;
        if (c->len - c->pos < 2) {
          c->pos = c->len;
          f->val_len = 0;
          break;
        }
        int type = c->body[c->pos];
        int k2 = c->body[c->pos + 1];
        int start = c->pos;
        cr_skip(c, 2);
        if (type != 0) cr_skip(c, valsiz(type + 256, k2));
        f->val_len = c->pos - start;
        break;
      }
      default: break;
    }
  }
}

// ---- tables and decoding ------------------------------------------------------

void cpy_cbtab(const CliCallback* table) {
  for (int i = 0; i < kCliNodes; ++i) CliCb[i] = table[i];
}

int cli_decode(int chan, int code, const uint8_t* body, int len) {
  if (body == nullptr || len < 0) return 0;
  if (len == 0) len = static_cast<int>(std::strlen(reinterpret_cast<const char*>(body)));
  static CliCursor cur;
  cur.body = body;
  cur.len = len;
  cur.pos = 0;
  cur.chan = chan;
  cur.code = code;
  cur.stop = 0;
  int last = 0;
  while (cur.pos < cur.len && body[cur.pos] != 0 && last >= 0) last = walk(&cur, kCliNodeRoot);
  return last < 0 ? last : 0;
}

void dfc_set_chan(int chan) { g_dec_chan = chan; }

int cli_set_relay(int on) {
  int was = g_relay ? 1 : 0;
  g_relay = on != 0;
  return was;
}

void dfc_drain_args() { g_drain_args = true; }

void dfc_drain_reply(int chan) {
  ComChannel* ch = chnptr(chan);
  if (ch == nullptr || ch->kind != kChanMemory) return;
  ErrGuard guard;
  uint8_t b;
  while (r_cbuf(ch->reply_r, &b, 1) == 0) {
  }
}

int cli_recv() {
  int chan = g_dec_chan;
  if (chnptr(chan) == nullptr) return seterr(E_INVALID, "cli_recv");
  if (g_drain_args) {
    g_drain_args = false;
    drain_args(chan);
  }
  static uint8_t body[kMsgBodyMax + 1];
  for (;;) {
    int code = 0, len = 0;
    int r;
    {
      // The end of the request stream is found by a read that fails.
      ErrGuard guard;
      uint8_t head[kMsgHead];
      r = r_qraw(chan, head, 1);
      if (r < 0) return 0;
      r = r_qraw(chan, head + 1, 2);
      if (r < 0) return 0;
      code = head[0];
      len = static_cast<int16_t>((head[1] << 8) | head[2]);
    }
    if (len < 0) len = 0;
    if (len > kMsgBodyMax) len = kMsgBodyMax;
    r = r_qraw(chan, body, len);
    if (r < 0) return r;
    body[len] = 0;
    r = cli_decode(chan, code, body, len);
    if (r < 0 && r != -1) return r;
    if (len >= 3 && body[0] == 14 && body[1] == 1 && body[2] == 87) drop_block(chan);
    if (g_drain_args) return 0;  // the call's arguments come next
  }
}

}  // namespace tmr
