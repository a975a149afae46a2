// sym_locks_internal.h - the lock call that also tells whether this call
// took the lock (the Lock statement releases only what it took itself).
#pragma once

namespace tmr {

// ad_lck; *fresh 1 when the row was inserted by this call, 0 when the
// lock was held by this session before (or was not taken).
int lck_take(const char* symbol, int index, int trans, const char* folder, int* fresh);

}  // namespace tmr
