// local_tables.h - the in-process drivers of local text tables (kind 0)
// and binary tables (kind 1), and the formula test the in-process drivers
// share.
#pragma once

#include "core/tables/tables.h"

namespace tmr {

// Register the operations of the text-table and binary-table drivers in
// the driver table. Return 0.
int tif_reg();
int tiv_reg();

// The session's transaction over the local tables: lt_trbegin commits what
// every writer appended so far (so that a rollback keeps it) and starts
// the transaction; lt_trend commits (commit 1) or rolls back (0) every
// writer, also those closed meanwhile (their files are closed then).
// Return 0 or the first error; a writer whose commit fails is rolled back.
int lt_trbegin();
int lt_trend(int commit);
// 1 while the transaction is open.
int lt_intrans();

// Test support, in a forked child: forgets the writers and the transaction
// of the parent session (their files are left alone).
void lt_test_forget();

// 1 when the current record of t passes every formula attached to it for
// `link`, 0 when one refuses it, or an evaluation error.
int loc_pass(FsrTable* t, int link);

// Stores the formula operations (attach, detach) of the in-process drivers
// into a driver's operation list.
void loc_formula_ops(DrvFn* ops);

}  // namespace tmr
