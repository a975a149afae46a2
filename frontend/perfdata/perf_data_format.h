// perf_data_format.h - byte layout of the counters library's answer.
//
// A collection writes, for each object requested (daemon, then session):
//
//   object header (64 bytes), all fields 32-bit little-endian:
//      0 total byte length       4 definition length     8 header length (64)
//     12 name title index       16 name title (0)       20 help title index
//     24 help title (0)         28 detail level (100)   32 counter count
//     36 default counter (-1)   40 instance count       44 code page (0)
//     48 performance time (8 bytes, 0)                  56 frequency (8 bytes, 0)
//   counter definitions (40 bytes each):
//      0 byte length (40)        4 name title index      8 name title (0)
//     12 help title index       16 help title (0)       20 default scale
//     24 detail level (100)     28 counter type         32 counter size (4)
//     36 offset in the counter block
//   then per instance:
//     instance definition (24 bytes):
//        0 byte length (24 + name bytes rounded up to 4)  4 parent object index
//        8 parent instance       12 unique id            16 name offset (24)
//       20 name length (UTF-16LE bytes with the zero; 0 for an empty name)
//     the name, zero-padded to a multiple of 4
//     counter block: byte length, then the counter values (32-bit each)
//
// Daemon object: definition 384 bytes (8 counters), counter block 36 bytes.
// Session object: definition 304 bytes (6 counters), counter block 28.
// Title indices are "First Counter" / "First Help" of the registry key
// below plus each object's and counter's relative index.
#pragma once

#include <cstdint>

namespace tmr {

constexpr int kPdObjectHeader = 64;
constexpr int kPdCounterDef = 40;
constexpr int kPdInstanceDef = 24;
constexpr int kPdDaemonDef = kPdObjectHeader + 8 * kPdCounterDef;   // 384
constexpr int kPdSessionDef = kPdObjectHeader + 6 * kPdCounterDef;  // 304
constexpr int kPdDaemonCounters = 36;
constexpr int kPdSessionCounters = 28;
constexpr int kPdDaemonReserve = 92;   // least space counted per daemon instance
constexpr int kPdSessionReserve = 84;  // least space counted per session instance
constexpr int kPdDetailNovice = 100;
constexpr uint32_t kPdRawCount = 0x10000;
constexpr uint32_t kPdRate = 0x10410400;
constexpr uint32_t kPdMoreData = 234;  // the buffer is too small

static_assert(kPdDaemonDef == 384 && kPdSessionDef == 304);

// Object header fields.
constexpr int kPoTotal = 0;
constexpr int kPoDefLength = 4;
constexpr int kPoHeaderLength = 8;
constexpr int kPoNameIndex = 12;
constexpr int kPoHelpIndex = 20;
constexpr int kPoDetail = 28;
constexpr int kPoCounters = 32;
constexpr int kPoDefault = 36;
constexpr int kPoInstances = 40;

// Counter definition fields.
constexpr int kPcLength = 0;
constexpr int kPcNameIndex = 4;
constexpr int kPcHelpIndex = 12;
constexpr int kPcScale = 20;
constexpr int kPcDetail = 24;
constexpr int kPcType = 28;
constexpr int kPcSize = 32;
constexpr int kPcOffset = 36;

// Instance definition fields.
constexpr int kPiLength = 0;
constexpr int kPiParentIndex = 4;
constexpr int kPiParentInstance = 8;
constexpr int kPiUniqueId = 12;
constexpr int kPiNameOffset = 16;
constexpr int kPiNameLength = 20;

// The registry key of the library's title indices.
constexpr const char* kPdKeyPath = "HKEY_LOCAL_MACHINE/SYSTEM/CurrentControlSet/Services/TMRMNT150/Performance";

}  // namespace tmr
