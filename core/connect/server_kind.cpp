// server_kind.cpp - the table of server kinds and the first byte of a
// connection (kind + 100 x security mode).
#include "core/connect/connect.h"
#include "core/sys/sys.h"

namespace tmr {

namespace {

// Program started by the launcher for each kind; "" where the kind has no
// program of its own (0, 12, 14) and for 15 (none).
constexpr const char* kKindNames[] = {
    "",        "q5",       "stmcis", "stmora",  "stmsys",  "lp",     "stmfsq",  "tamrol",
    "stmodbc", "tmrdwhat", "stmudb", "stmwss",  "",        "stmldap", "",       "",
};
static_assert(sizeof(kKindNames) / sizeof(kKindNames[0]) == kServerKinds);

}  // namespace

const char* srvknd_name(int kind) {
  return kind >= 0 && kind < kServerKinds ? kKindNames[kind] : "";
}

int srvknd_ring(int kind) {
  const char* pipes = sys_getenv("TMRPIPES");
  if (pipes != nullptr && pipes[0] == '1' && pipes[1] == '\0') return 0;
  return kind == kKindStmora || kind == kKindStmsys || kind == kKindStmfsq || kind == kKindStmodbc ||
                 kind == kKindStmldap
             ? 1
             : 0;
}

int cnx_qkind(int kind, int mode) { return (kind + 100 * mode) & 0xff; }

void cnx_split(int byte, int* kind, int* mode) {
  byte &= 0xff;
  *kind = byte >= 100 ? byte % 100 : byte;
  *mode = byte / 100;
}

}  // namespace tmr
