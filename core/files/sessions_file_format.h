// sessions_file_format.h - the sessions files: byte layout and the
// installation's settings, the one place every program takes them from.
//
// Two kinds of sessions file, both arrays of fixed-size records numbered
// from 1 (record n starts at byte (n - 1) x record size):
//
//   installation file (users file 1), 585-byte records, one per session:
//
//     offset size kind field bit  content
//        0    4   n    0x1       session counter, big-endian (0: never used)
//        4   17   c    0x2       connection ("%d" service port, or "%s:%s")
//       21   26   c    0x4       client host ("BATCH" for a batch task)
//       47   17   c    0x8       client address (dotted)
//       64   17   c    0x10      application folder
//       81   17   c    0x20      free text (Setfct)
//       98   30   c    0x40      start time text
//      128   10   c    0x100     application user (Setgus)
//      138    2   n    0x200     16-bit number (Setmdu)
//      140    4   n    0x800     session number in the folder's file
//      144  441   o    0x400     process list
//
//     Bits 0x80 (26), 0x1000 (6) and 0x2000 (10) name values that are not
//     stored in the record.
//
//   folder file ".users" (users files 2 to 4), 4-byte records holding only
//   the session counter.
//
// Field kinds:
//   n  a number of 2 or 4 bytes, big-endian;
//   c  a counted text: byte 0 = L = characters + 1, bytes 1..L-1 the
//      characters, byte L = 0; at most size - 2 characters. The bytes after
//      the terminator keep what they held.
//   o  the process list: byte 0 = number of entries (0 to 10), then 10
//      entries of 44 bytes: a 4-byte big-endian process id and a text of at
//      most 39 characters with its terminator (the rest keeps what it held).
//
// A session owns a record while it holds the byte-range lock of the
// record's bytes (see core/sys/ for how ranges are locked); the counter of
// a record is written only by its holder. Every session number given in
// record r is congruent to r modulo the file's modulus, and its record is
// ((number - 1) mod modulus) + 1.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tmr {

// --- The installation's sessions file (shared by the runtime and pstmr) ---

// Logical name of the installation's sessions file: `tmrusers` in the
// system folder (the installation root), beside `tmrvolumes`.
constexpr const char kInstallUsersName[] = "tmrusers";

// Session kinds with a record range in the installation file.
constexpr int kUsersKinds = 5;

// Records of each mapped session kind 1..5, in file order: kind 1 owns
// records 1..1024, kind 2 1025..1280, kind 3 (batch tasks) 1281..1536,
// kind 4 1537..1792, kind 5 1793..2048.
constexpr int32_t kInstallKindRecords[kUsersKinds] = {1024, 256, 256, 256, 256};

// Modulus of the session numbers of the installation file.
constexpr int32_t kInstallUsersModulus = 2048;

// --- Both kinds of file ---

constexpr size_t kUsersRecordSize = 585;  // installation file
constexpr size_t kFolderRecordSize = 4;   // folder files ".users"
constexpr size_t kUsersCounterSize = 4;
constexpr int32_t kFolderUsersModulus = 2048;
constexpr const char kFolderUsersName[] = ".users";

// Moduli that older installations wrote counters with; a counter written
// with one of them is moved onto the file's modulus when its record is
// reused.
constexpr int32_t kUsersOldModuli[] = {256, 1024, 8192};

// Field bits of the installation record.
enum UsersField : int {
  kUfCounter = 0x1,
  kUfConnection = 0x2,
  kUfHost = 0x4,
  kUfAddress = 0x8,
  kUfFolder = 0x10,
  kUfFreeText = 0x20,
  kUfStartTime = 0x40,
  kUfLogin = 0x80,      // not stored
  kUfUser = 0x100,
  kUfModule = 0x200,
  kUfProcesses = 0x400,
  kUfFolderNumber = 0x800,
  kUfType = 0x1000,     // not stored
  kUfCpu = 0x2000,      // not stored
};

// One field of the record layout.
struct UsersFieldDesc {
  uint16_t bit;
  char kind;      // 'n', 'c' or 'o'
  int16_t offset; // -1 when not stored
  int16_t size;
  int16_t id;
};

constexpr int kUsersFieldCount = 14;

namespace users_layout {

constexpr bool stored(uint16_t bit) {
  return bit != kUfLogin && bit != kUfType && bit != kUfCpu;
}

struct Table {
  UsersFieldDesc f[kUsersFieldCount];
};

// The field table in its order; offsets are given in this order to every
// stored field.
constexpr Table build() {
  Table t{{{kUfCounter, 'n', 0, 4, 1},       {kUfConnection, 'c', 0, 17, 2},
           {kUfHost, 'c', 0, 26, 3},         {kUfAddress, 'c', 0, 17, 4},
           {kUfFolder, 'c', 0, 17, 5},       {kUfFreeText, 'c', 0, 17, 6},
           {kUfStartTime, 'c', 0, 30, 7},    {kUfLogin, 'c', 0, 26, 15},
           {kUfCpu, 'c', 0, 10, 21},         {kUfUser, 'c', 0, 10, 9},
           {kUfModule, 'n', 0, 2, 10},       {kUfFolderNumber, 'n', 0, 4, 13},
           {kUfType, 'c', 0, 6, 16},         {kUfProcesses, 'o', 0, 441, 11}}};
  int16_t off = 0;
  for (UsersFieldDesc& d : t.f) {
    if (stored(d.bit)) {
      d.offset = off;
      off = static_cast<int16_t>(off + d.size);
    } else {
      d.offset = -1;
    }
  }
  return t;
}

inline constexpr Table kTable = build();

constexpr size_t record_size() {
  size_t end = 0;
  for (const UsersFieldDesc& d : kTable.f)
    if (d.offset >= 0 && static_cast<size_t>(d.offset + d.size) > end) end = d.offset + d.size;
  return end;
}

}  // namespace users_layout

inline constexpr const UsersFieldDesc (&kUsersFields)[kUsersFieldCount] = users_layout::kTable.f;

// Process list.
constexpr int kUsersProcMax = 10;
constexpr size_t kUsersProcEntry = 44;
constexpr size_t kUsersProcTextMax = 39;  // characters, without the terminator
constexpr size_t kUsersProcOffset = 144;

static_assert(users_layout::record_size() == kUsersRecordSize);
static_assert(kUsersFields[13].offset == kUsersProcOffset);
static_assert(1 + kUsersProcMax * kUsersProcEntry == 441);
static_assert(kUsersFields[9].offset == 128 && kUsersFields[11].offset == 140);

constexpr int32_t install_records_total() {
  int32_t n = 0;
  for (int32_t c : kInstallKindRecords) n += c;
  return n;
}
// Every record of the installation file must have a number of its own.
static_assert(install_records_total() <= kInstallUsersModulus);

}  // namespace tmr
