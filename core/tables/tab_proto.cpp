// tab_proto.cpp - the protocol's small tables: server kinds of the table
// kinds, the command-to-slot map, the status byte, key 0's key value and the
// acceptance bits of the read modes.
//
// NOTES
// The slot map is the arc table of the request reader read the other way
// round (tab_dispatch.cpp builds ReqNodes from the same two functions).
#include <cstring>

#include "core/tables/tables.h"
#include "core/mem/mem.h"

namespace tmr {

namespace {
// Server kind of each table kind (ServerKind numbers).
constexpr int kSrvKind[kTabKinds] = {0, 2, 3, 4, 8, 10, 12};
}  // namespace

const uint8_t ModeBits[kReadModes] = {2, 1, 6, 5, 4, 12, 10, 14, 9, 13};

int tab_srvkind(int kind) {
  if (kind < 0 || kind >= kTabKinds) return -1;
  return kSrvKind[kind];
}

int tab_connslot(int cmd) {
  if (cmd >= 1 && cmd <= 12) return cmd;
  switch (cmd) {
    case TC_EXECSQL: return DRV_EXECSQL;
    case TC_TRACE: return DRV_TRACE;
    case TC_LOG: return DRV_LOG;
    case TC_DESCSQL: return DRV_DESCSQL;
    case TC_GRANTPRC: return DRV_GRANTPRC;
    case 18:
    case 19: return 0;
    default: return -1;
  }
}

int tab_tableslot(int cmd) {
  if (cmd >= 1 && cmd <= 19) return cmd + 12;
  if (cmd == 20) return DRV_CREIDX;
  if (cmd == 21) return 32;
  if (cmd == 22) return DRV_RESEQ;
  if (cmd >= 23 && cmd <= 29) return cmd + 15;
  if (cmd >= 30 && cmd <= 32) return cmd + 16;
  return -1;
}

int tab_errnum(int status) {
  status &= 0xff;
  return (status & kTabErrBit) != 0 ? 256 - status : 0;
}

int kv_key0(uint8_t kv[kKeyValSize], int32_t recno) {
  std::memset(kv, 0, kKeyValSize);
  kv[0] = 1;
  kv[1] = static_cast<uint8_t>(VT_INT - 256);
  kv[2] = 4;
  wire_put32(kv + 3, recno);
  return 7;
}

int mode_bits(int mode_word) {
  int m = mode_word & kModeMask;
  return m < kReadModes ? ModeBits[m] : 0;
}

}  // namespace tmr
