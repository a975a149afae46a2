// loc_commit.h - what the table file operations use of the commits
// (loc_commit.cpp); the public part is in loc_table.h.
#pragma once

#include <cstdint>

#include "data/local_tables/loc_table.h"

namespace tmr {

// A writer that has just taken the lock: when a mark is left (its writer
// is gone), cuts the file back to the mark's size, puts its count into a
// binary table's bytes 0-3 and removes it. Returns 0 or the error.
int lt_recover(LocTable* t);

// Makes the mark of a writer (its committed size and count) before its
// first record goes past the committed end. Returns 0 or the error.
int lt_mark(LocTable* t);

// Removes the mark of t and lets its lock go (nothing when not held).
void lt_release(LocTable* t);

// The committed end of a text table whose file is `size` bytes: the
// mark's size when a mark exists and is smaller. Returns 0 or the error.
int lt_committed_text(const LocTable* t, int64_t size, int64_t* limit);

// The list of this session's writers: a writer enters it at its open and
// leaves it at its close.
void lt_enlist(LocTable* t);
void lt_delist(LocTable* t);

// This session's other writer of the same table file (open, or closed
// inside the transaction), or null.
const LocTable* lt_writer_of(const LocTable* t);

// Takes over the file and state of a writer of the same table closed
// inside the transaction (t->path and t->kind set). True when one was.
bool lt_adopt(LocTable* t);

// The end of a writer at its close: kept for the transaction when it has
// records not committed inside one, else committed and finished. Returns
// 0 or the first error.
int lt_end(LocTable* t);

}  // namespace tmr
