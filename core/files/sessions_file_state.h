// sessions_file_state.h - the state the sessions-file routines share: the
// four open files and their record I/O.
//
// NOTES: internal to the sessions_file_*.cpp files. Index 0 of the table is
// unused so that file n is entry n.
#pragma once

#include <cstdint>

#include "core/files/file_name.h"
#include "core/files/sessions_file_format.h"
#include "core/mem/mem.h"

namespace tmr::users {

struct UsersFile {
  bool open = false;
  FileRef ref;
  char path[kFileNameMax + 1] = {};  // operating-system path, names errors
  ZoneHandle zone = 0;
  int slot = 0;
  int32_t modulus = kFolderUsersModulus;
  int32_t recsize = static_cast<int32_t>(kFolderRecordSize);
  bool install = false;  // 585-byte records, ranges by session kind
  int32_t kind_counts[kUsersKinds] = {};
  bool ranged = false;   // range computed
  int32_t first = 1;     // first record of the range
  int32_t count = 0;     // records of the range
  int64_t offset = 0;    // byte offset of the range
  int32_t held = 0;      // records held: 0, 1 or the whole range
  int32_t number = 0;    // this session's number, 0 when none
  int32_t entries = 0;   // process-list entries written by this process
};

// Entry n (1..4) when it is open, else null.
UsersFile* open_file(int n);

// Entry n (1..4), open or not; null for another n.
UsersFile* file_entry(int n);

// The 0-based record index of a session number: ((number - 1) mod m).
int64_t record_index(int32_t number, int32_t modulus);

// Reads n bytes at `offset` of the file, past any stale buffered input (the
// file is shared with other processes). Returns the count read or error.
int read_at(UsersFile& f, int64_t offset, uint8_t* buf, int n);

// Writes n bytes at `offset` and flushes them. Returns 0 or error.
int write_at(UsersFile& f, int64_t offset, const uint8_t* buf, int n);

// The next session number of record r (1-based) whose counter is v, with
// modulus m (see getnid). Returns 0 with *out set, or -1 when v belongs to
// no record r under m or the older moduli.
int next_number(int32_t v, int32_t r, int32_t m, int32_t* out);

// Releases the records held in f (no check). Returns 0 or the unlock error.
int release(UsersFile& f);

// Computes the range of open file n when not done yet. Returns its first
// record, or error 26 named `op` when the file is not open.
int range_of(int n, const char* op);

// Empties the queue of pending process-list entries.
void clear_pending();

// Opens `ref` as entry n (1..4) with installation records or folder
// records. Returns n or error (see iniusr).
int open_as(const FileRef& ref, const int32_t* kind_counts, int32_t modulus, int n,
            bool install);

// Closes f's file and frees its zone, and resets its entry.
int close_file(UsersFile& f);

}  // namespace tmr::users
