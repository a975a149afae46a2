// local_file_table.h - the table of local files, shared by the files of the
// local file layer (system layer only).
#pragma once

#include <cstdio>

#include "core/sys/fs/local_file.h"

namespace tmr {

struct LocalEntry {
  int kind;                      // kLocFree, kLocFile, kLocPipe
  std::FILE* stream;
  char path[kLocPathMax + 1];    // path, command, or name of a descriptor
};

// The entry of open file number `fn`; null with error 26 named `op` when
// `fn` is out of range or free.
LocalEntry* loc_entry(int fn, const char* op);

// Takes entry `fn` (from loc_free) for `stream`. Returns `fn`.
int loc_take(int fn, int kind, std::FILE* stream, const char* path);

// Reports the system failure `code` named by the entry's path.
int loc_fail(const LocalEntry& e, int code);

// Builds the stream mode for fopen/fdopen from `mode` ("r", "w" or "a",
// then any of "+", "b", "t"): the letter, "+" when asked, then "e" when
// `cloexec`. False for any other mode.
bool loc_mode(const char* mode, bool cloexec, char out[4]);

}  // namespace tmr
