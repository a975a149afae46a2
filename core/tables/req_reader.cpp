// req_reader.cpp - the request reader: the cursor over a received body, the
// readers on it and the node/arc engine that walks command bytes to their
// decoders.
//
// NOTES
// - One cursor per process; rq_exec saves and restores it, so a handler may
//   decode another body.
// - Readers never fail on a short body (they give zeros); the text and
//   value readers refuse counts that pass the body or the destination.
// - A command byte that no arc of the current level takes is answered with
//   error 26 as a status byte and ends the body (the walk never loops: it
//   visits each node at most once per byte).
#include <cstring>

#include "core/files/files.h"
#include "core/mem/mem.h"
#include "core/tables/tables.h"
#include "core/text/text.h"
#include "core/wire/wire.h"

namespace tmr {

namespace {

ReqCursor g_cur{nullptr, nullptr, -1};

// UTF-8 work area of the text readers.
constexpr int kTextWork = 1504;

int left_of(const uint8_t* pos, const uint8_t* end) {
  return pos != nullptr && end != nullptr && end > pos
             ? static_cast<int>(end - pos) : 0;
}

// Reads a WireString at *pos into UCS-2 (at most min(255, size - 1)
// characters). Moves *pos past the text, or to the end when its count
// passes the body. Returns the characters stored or an error.
int read_wstring(const uint8_t** pos, const uint8_t* end, char16_t* dst,
                 int size, const char* name) {
  if (dst == nullptr || size < 1) return seterr(E_INVALID, name);
  dst[0] = 0;
  int left = left_of(*pos, end);
  if (left < kWireStringHead) return 0;
  int count = wire_get16u(*pos);
  int bytes = count < 2 ? 0 : count - 2;
  if (bytes > left - kWireStringHead || bytes >= kTextWork) {
    *pos = end;
    return seterr(E_BOUNDS, name);
  }
  char work[kTextWork];
  std::memcpy(work, *pos + kWireStringHead, static_cast<size_t>(bytes));
  work[bytes] = '\0';
  *pos += kWireStringHead + bytes;
  int room = size < kText1Max + 1 ? size : kText1Max + 1;
  int n = u8ntow(dst, work, bytes, room);
  if (n < 0) {
    dst[0] = 0;
    return seterr(E_BOUNDS, name);
  }
  return n;
}

}  // namespace

ReqCursor* rq_cursor() { return &g_cur; }

int rq_left() { return left_of(g_cur.pos, g_cur.end); }

void rq_skip() {
  if (g_cur.end != nullptr) g_cur.pos = g_cur.end;
}

int rq_byte() {
  if (rq_left() < 1) return 0;
  return *g_cur.pos++;
}

int rq_short() { return cr_short(&g_cur.pos, g_cur.end); }

int32_t rq_long() {
  if (rq_left() < 4) return 0;
  int32_t v = wire_get32(g_cur.pos);
  g_cur.pos += 4;
  return v;
}

int rq_bytes(void* dst, int n) { return cr_bytes(&g_cur.pos, g_cur.end, dst, n); }

int rq_wstr(char16_t* dst, int size) {
  return read_wstring(&g_cur.pos, g_cur.end, dst, size, "rq_wstr");
}

int rq_str(char* dst, int size) {
  if (dst == nullptr || size < 1) return seterr(E_INVALID, "rq_str");
  char16_t w[kText1Max + 1];
  int room = size < kText1Max + 1 ? size : kText1Max + 1;
  int n = read_wstring(&g_cur.pos, g_cur.end, w, room, "rq_str");
  if (n < 0) {
    dst[0] = '\0';
    return n;
  }
  for (int i = 0; i < n; ++i) dst[i] = static_cast<char>(w[i] & 0xff);
  dst[n] = '\0';
  return n;
}

int rq_val(TypedValue* v) {
  int left = rq_left();
  if (left < kWireHead) return 0;
  if (g_cur.pos[0] == 0) {
    v->type = VT_EMPTY;
    g_cur.pos += kWireHead;
    return 0;
  }
  int whole = hvalsz(g_cur.pos);
  if (whole <= kWireHead) {
    g_cur.pos += kWireHead;
    return seterr(E_BADANSWER, "rq_val");
  }
  if (whole > left) return 0;
  int r = up_val(v, g_cur.pos, static_cast<size_t>(whole), 0);
  g_cur.pos += whole;
  return r < 0 ? r : 0;
}

int cr_short(const uint8_t** pos, const uint8_t* end) {
  if (left_of(*pos, end) < 2) return 0;
  int v = wire_get16s(*pos);
  *pos += 2;
  return v;
}

int cr_bytes(const uint8_t** pos, const uint8_t* end, void* dst, int n) {
  if (n <= 0) return 0;
  int left = left_of(*pos, end);
  int take = n < left ? n : left;
  if (take > 0) std::memcpy(dst, *pos, static_cast<size_t>(take));
  std::memset(static_cast<uint8_t*>(dst) + take, 0,
              static_cast<size_t>(n - take));
  *pos += take;
  return take;
}

int cr_wstr(const uint8_t** pos, const uint8_t* end, char16_t* dst,
            int size) {
  return read_wstring(pos, end, dst, size, "cr_wstr");
}

int rq_node(const ProtoTables* t, const ProtoFn* handlers, int ctx,
            int start) {
  int c = rq_byte();
  if (c == 0) return start;
  int n = start;
  while (n >= 0) {
    if (n >= t->nnodes) return seterr(E_INVALID, "rq_node");
    // Find the node that takes c, following continuations; each node is
    // tried once for a byte.
    int target = -1;
    int tries = 0;
    while (n >= 0 && n < t->nnodes && tries <= t->nnodes) {
      const ProtoNode& pn = t->nodes[n];
      int a = pn.arcs >= 0 ? pn.arcs + c : -1;
      if (a >= 0 && a < t->narcs && t->arcs[a].owner == n &&
          t->arcs[a].target >= 0 && t->arcs[a].target < t->nnodes) {
        target = t->arcs[a].target;
        break;
      }
      if (pn.cont == n) break;
      n = pn.cont;
      ++tries;
    }
    if (n < 0) return n;
    if (target < 0) {
      // Not a command of this level: answer an error and end the body.
      int e = seterr(E_INVALID, "rq_node");
      if (g_cur.reply >= 0) w_byte(g_cur.reply, e);
      rq_skip();
      return e;
    }
    tranod(target, 2);
    const ProtoNode& from = t->nodes[n];
    if (from.leave != nullptr && n != target) from.leave(ctx, c);
    ProtoFn h = handlers != nullptr ? handlers[target] : nullptr;
    if (h != nullptr) {
      const ProtoNode& tn = t->nodes[target];
      // An operation's negative result has been answered as a status:
      // decoding goes on.
      if (tn.decode != nullptr)
        tn.decode(ctx, c, h);
      else
        reinterpret_cast<ProtoPlain>(h)(ctx, c);
    }
    c = rq_byte();
    if (c == 0) return t->nodes[target].cont;
    n = target;
  }
  return n;
}

int rq_exec(const ProtoTables* t, const ProtoFn* handlers, int reply,
            int ctx, int start, const uint8_t* buf, int len) {
  ReqCursor saved = g_cur;
  g_cur.pos = buf;
  g_cur.end = buf != nullptr && len > 0 ? buf + len : buf;
  g_cur.reply = reply;
  int r = 0;
  while (r >= 0 && rq_left() > 0 && *g_cur.pos != 0)
    r = rq_node(t, handlers, ctx, start);
  g_cur = saved;
  return r < 0 ? r : 0;
}

}  // namespace tmr
