// common_areas.h - run-time data kept in tables of the application's
// database: the common areas (class C), the symbol locks and the language
// messages with their cache.
//
//   tmrtct -> "com_" table -> class C (ini_com), every element access
//             reads or rewrites its row (io_com)
//   tmrtlk -> "lck_" table (or "<folder>.<tmrtlk>" under "alk_") ->
//             ad_lck / ad_unlk / lck_rel, owners known by their record in
//             the sessions file of the table's folder
//   tmrtms -> "lan_" table -> lan_mes, through the message cache (lan_ini)
//
// Each service is off while its system variable is empty.
//
// NOTES
// - Every table access goes through the table client (open-table slots,
//   data/table_client): the tables may live on any table server.
// - A lock's owner is alive while its record of the sessions file is
//   locked (core/files/sessions_file.h usrliv); dates and times of a lock
//   row are written, never consulted.
// - The sessions file of another folder, once opened for a lock, stays
//   open for the rest of the session: this session's record in it is what
//   tells other sessions that its locks there still have an owner.
// - One thread: the cache and the state are process-wide.
#pragma once

#include <cstdint>

#include "core/units/units.h"
#include "core/values/values.h"
#include "lang/vars/vars.h"

namespace tmr {

// ---- common areas (com_areas.cpp) ------------------------------------------

// Creates the class C (a zone of its own, made the current C instance)
// and, when tmrtct is set, declares one variable per name of the table:
// its type and length from the name's first row, COMIND + 1 elements from
// the last row, served by io_com. Returns 0, or the class layer's and the
// table's errors.
int ini_com();
// The class C made by ini_com (0 before).
int com_class();
// The accessor of the common areas (VarAccessor contract). Errors: 6 named
// by the variable when tmrtct is empty or no row carries its name; 8
// "NAME(i)" for an index without row; 45 "io_com" for a row missing while
// the whole variable is cleared; the table's errors. A store or clear puts
// the update's status into fstat.
int io_com(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work);

// ---- symbol locks (sym_locks.cpp) -------------------------------------------

// Takes the lock of (symbol, index). `trans` 1: the lock ends with the
// transaction. `folder` empty or null: the session's folder. Returns 0
// locked (or already held by this session), 1 held by another live
// session, or an error: 26 "ad_lck" for a lock table of more than 6 fields
// or a session without a record in the sessions file, 45 "lock" for an
// insert status other than 0 and 3, the table's errors. With tmrtlk empty:
// 0, nothing done.
int ad_lck(const char* symbol, int index, int trans, const char* folder);
// Releases the lock of (symbol, index): 0 removed, held by another live
// session, or kept until the transaction ends; 2 no such lock, or a dead
// owner's lock removed; or an error.
int ad_unlk(const char* symbol, int index, int trans, const char* folder);
// Deletes the transaction locks of this session in the session folder's
// lock table (run before every Commit and Rollback). Returns the number of
// rows deleted, or an error.
int lck_rel();

// ---- language messages (lan_cache.cpp, lan_var.cpp) -------------------------

constexpr int kLanText = 255;     // characters of a message at most
constexpr int kLanPiece = 31;     // characters of one cache entry
constexpr int kLanCacheDefault = 512;

// Message `number` of `chapter` in the session's language into out (256
// characters with the terminator). Leaves out unchanged when tmrtms is
// empty or the message is not there; never fails (the error state is
// cleared).
void lan_mes(int chapter, int number, char16_t out[kLanText + 1]);
// The same for the mess built-in: at most `room` characters. Returns 0.
int lan_mesn(int chapter, int number, char16_t* out, int room);
// Rebuilds the cache with n entries (0 or less: no cache); the entries are
// made at the first message stored. Returns 0. When their memory cannot be
// had then, the cache stays without entries and every lookup reads the
// table.
int lan_ini(int n);
// Entries of the cache (0 without cache).
int lan_entries();
// The accessor of tmrtms (54 text of 254 characters, no index): an
// assignment or a reset empties the name and closes the "lan_" table; an
// assignment takes a text (error 10), index above 0 error 8.
int acc_tmrtms(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work);

// ---- statements (lock_exec.cpp) ---------------------------------------------

// Lock (41) and Unlock (42): the executor contract.
int lock_i(CodeUnit* u, int i);
int unlock_i(CodeUnit* u, int i);

// Registers Lock and Unlock in the executor table, the language messages
// as the source of the mess built-in, and lck_rel as the release run by
// Commit and Rollback. Returns 0 or exec_reg's error.
int com_rooms();

}  // namespace tmr
