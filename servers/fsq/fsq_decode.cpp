// fsq_decode.cpp - the file server's decoding tables and the decoding of
// one message.
//
// One list drives the tables: each node's start node, code, fallback and
// operation; the arc table and the node table follow from it.
#include <cstring>

#include "core/mem/mem.h"
#include "core/text/text.h"
#include "core/wire/wire.h"
#include "servers/fsq/fsq.h"
#include "servers/fsq/fsq_internal.h"

namespace tmr {

int g_fsq_reply = 1;

namespace {

constexpr int kEnd = -1;
constexpr int kNone = -2;  // fallback of the start nodes

struct FsqNode {
  int start;      // the node whose code byte leads here
  int code;       // that code byte
  int fallback;   // where the next code byte is decoded
  FsqOp op;       // null: accepted, nothing answered
};

// node: {start, code, fallback, operation}
constexpr FsqNode kNodes[kFsqNodes] = {
    {0, 0, kNone, nullptr},             // 0: start of server requests
    {0, 1, 0, fsq_select},              // 1 select folder
    {0, 2, 0, fsq_open},                // 2 open
    {0, 3, 0, fsq_sopen},               // 3 open with flags
    {0, 4, 0, fsq_popen},               // 4 open a pipe
    {0, 5, kEnd, fsq_end},              // 5 end of session
    {0, 6, 0, fsq_errtext},             // 6 error text
    {0, 7, 0, fsq_stat},                // 7 status field
    {0, 8, 0, fsq_path},                // 8 path
    {0, 9, 0, fsq_fldchk},              // 9 folder check
    {0, 10, 0, fsq_remove},             // 10 remove
    {0, 11, 0, nullptr},                // 11..14 no operation
    {0, 12, 0, nullptr},
    {0, 13, 0, nullptr},
    {0, 14, 0, nullptr},
    {0, 15, 0, fsq_kill},               // 15 end a process
    {0, 16, 0, fsq_atx_open},           // 16 open an archive
    {35, 1, 35, fsq_close},             // 17 close
    {35, 2, 35, fsq_flush},             // 18 flush
    {35, 3, 35, fsq_eof},               // 19 end of file
    {35, 4, 35, fsq_tell},              // 20 position
    {35, 5, 35, fsq_read},              // 21 read
    {35, 6, 35, nullptr},               // 22
    {35, 7, 35, nullptr},               // 23
    {35, 8, 35, fsq_write},             // 24 write
    {35, 9, 35, nullptr},               // 25
    {35, 10, 35, nullptr},              // 26
    {35, 11, 35, nullptr},              // 27
    {35, 12, 35, fsq_seek},             // 28 seek
    {35, 13, 35, fsq_lock},             // 29 lock
    {35, 14, 35, fsq_atx_load},         // 30 load a unit
    {35, 15, 35, fsq_atx_pos},          // 31 unit position
    {35, 16, 35, fsq_atx_head},         // 32 unit header
    {35, 17, 35, fsq_atx_find},         // 33 unit in the archive
    {35, 18, 35, fsq_atx_tree},         // 34 index into the name tree
    {35, 0, kNone, nullptr},            // 35: start of requests on a handle
};
static_assert(sizeof(kNodes) / sizeof(kNodes[0]) == kFsqNodes);

// Arcs: code c from node 0 at index c, from node 35 at index 20 + c.
constexpr int kArcCount = 20 + 19;
struct Arc {
  int target;
  int owner;
};

struct ArcTable {
  Arc arcs[kArcCount] = {};
  constexpr ArcTable() {
    for (int i = 0; i < kArcCount; ++i) arcs[i] = {-1, -1};
    for (int n = 1; n < kFsqNodes; ++n) {
      if (kNodes[n].fallback == kNone) continue;
      int base = kNodes[n].start == 0 ? 0 : 20;
      arcs[base + kNodes[n].code] = {n, kNodes[n].start};
    }
  }
};
constexpr ArcTable kArcs;

int arc_target(int node, int code) {
  int base = node == 0 ? 0 : 20;
  int i = base + code;
  if (code <= 0 || i >= kArcCount || kArcs.arcs[i].owner != node) return -1;
  return kArcs.arcs[i].target;
}

}  // namespace

bool FsqCursor::byte(int* out) {
  if (at + 1 > len) return ok = false;
  *out = body[at++];
  return true;
}

bool FsqCursor::long32(int32_t* out) {
  if (at + 4 > len) return ok = false;
  *out = wire_get32(body + at);
  at += 4;
  return true;
}

bool FsqCursor::text(char out[kFsqTextSize]) {
  out[0] = '\0';
  if (at + kWireStringHead > len) return ok = false;
  int field = wire_get16u(body + at);
  int bytes = field - 2;
  if (bytes < 0 || at + kWireStringHead + bytes > len || bytes >= kFsqTextSize) return ok = false;
  char utf8[kFsqTextSize];
  memcpy(utf8, body + at + kWireStringHead, static_cast<size_t>(bytes));
  utf8[bytes] = '\0';
  at += kWireStringHead + bytes;
  u8toa(out, utf8, kFsqTextSize);
  return true;
}

int fsq_answer(int result) { return w_byte(g_fsq_reply, result & 0xff); }

int fsq_decode(int code, const uint8_t* body, int len) {
  FsqCursor cur{body, len, 0, true};
  int node = code == 0 ? 0 : kFsqHandleStart;
  while (cur.at < len) {
    int c = body[cur.at++];
    if (c == 0) break;
    int target = arc_target(node, c);
    if (target < 0) {
      fsq_answer(seterr(E_BADANSWER, "stmfsq"));
      return 0;
    }
    const FsqNode& n = kNodes[target];
    // Each failure's text is its own: the state is cleared before every
    // operation but the one that reads it (request 6).
    if (target != 6) raz_err();
    if (n.op != nullptr) {
      int r = n.op(cur, code);
      if (!cur.ok) {
        fsq_answer(seterr(E_BADANSWER, "stmfsq"));
        return 0;
      }
      if (r < 0) return r;
    }
    if (n.fallback == kEnd) return -1;
    node = n.fallback;
  }
  return 0;
}

int fsq_dispatch(int code, const uint8_t* body, int len) {
  return fsq_decode(code, body, len) < 0 ? -1 : 0;
}

}  // namespace tmr
