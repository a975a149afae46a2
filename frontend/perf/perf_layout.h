// perf_layout.h - byte layout of the daemon's performance memory.
//
// Two named blocks, all numbers 32-bit little-endian, texts zero-ended,
// both zeroed when first made:
//
// Daemon block "TMRD_PERF_DATAV150": 1120 bytes, 10 daemon slots of 112:
//
//   off size field
//     0   1  in use: 1 once a daemon attached (never cleared)
//     1   3  reserved
//     4   4  slot index 0..9
//     8   4  listening port of the daemon; 0 after it detaches
//    12  16  name of the slot's liveness lock, "MTXV150<index>"
//    28   4  session count
//    32   4  refused connections (classic logons refused)
//    36   4  monotonic tick in ms (low 32 bits) when the daemon attached
//    40   8  reserved
//    48  64  instance name, UTF-16LE, at most 31 units and a zero
//
// Session block "TMR<port>": 13312 bytes, 256 session slots of 52:
//
//   off size field
//     0   1  in use (readers stop at the first 0)
//     1   3  reserved
//     4   4  slot index 0..255
//     8   4  process id of the session
//    12  16  name of the slot's liveness lock, "MTX<index>.<port>"
//    28  16  counters 0..3
//    44   8  reserved
//
// Guarding mutexes: "TMRD_PERF_DATA_MUTEXV150" (daemon block) and
// "MUTV150<port>" (session block of a port).
//
// Liveness: a slot is live while some process holds the one-byte lock at
// the slot's index in its block (open-file-description lock). The session
// block's creator holds byte 13312 (past the end) for its whole life.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace tmr {

static_assert(std::endian::native == std::endian::little,
              "the performance memory is read and written in place as little-endian");

constexpr const char* kPerfDaemonBlock = "TMRD_PERF_DATAV150";
constexpr const char* kPerfDaemonMutex = "TMRD_PERF_DATA_MUTEXV150";
constexpr const char* kPerfSessionBlockFmt = "TMR%d";
constexpr const char* kPerfSessionMutexFmt = "MUTV150%d";
constexpr const char* kPerfDaemonLockFmt = "MTXV150%d";
constexpr const char* kPerfSessionLockFmt = "MTX%d.%d";

constexpr int kPerfDaemonSlots = 10;
constexpr int kPerfDaemonSlotSize = 112;
constexpr int kPerfDaemonBlockSize = kPerfDaemonSlots * kPerfDaemonSlotSize;  // 1120
constexpr int kPerfSessionSlots = 256;
constexpr int kPerfSessionSlotSize = 52;
constexpr int kPerfSessionBlockSize = kPerfSessionSlots * kPerfSessionSlotSize;  // 13312
constexpr long kPerfSessionOwnerByte = kPerfSessionBlockSize;

// PerfDaemonSlot offsets.
constexpr int kDsInUse = 0;
constexpr int kDsIndex = 4;
constexpr int kDsPort = 8;
constexpr int kDsLockName = 12;
constexpr int kDsLockNameSize = 16;
constexpr int kDsSessions = 28;
constexpr int kDsRefused = 32;
constexpr int kDsStartTick = 36;
constexpr int kDsInstance = 48;
constexpr int kDsInstanceUnits = 32;  // UTF-16 units, the zero included

// PerfSessionSlot offsets.
constexpr int kSsInUse = 0;
constexpr int kSsIndex = 4;
constexpr int kSsPid = 8;
constexpr int kSsLockName = 12;
constexpr int kSsLockNameSize = 16;
constexpr int kSsCounters = 28;  // counter k at kSsCounters + 4 * k

static_assert(kDsInstance + 2 * kDsInstanceUnits == kPerfDaemonSlotSize);
static_assert(kSsCounters + 16 + 8 == kPerfSessionSlotSize);

// Little-endian 32-bit fields (also of the counters library's buffers).
inline uint32_t le_get32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void le_put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline void le_put16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

}  // namespace tmr
