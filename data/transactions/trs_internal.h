// trs_internal.h - what the transaction statements share with the
// transaction state (trs_level.cpp).
#pragma once

#include "data/transactions/transactions.h"

namespace tmr {

// Saves the call-level state, raises the call level and makes it the
// transaction level. Returns 0, or error 49 named `who` when a
// transaction is open (nothing changed).
int trs_enter(const char* who);
// Puts the saved state back and clears the transaction level (a begin
// that failed before its broadcast succeeded).
void trs_leave();
// Begin on every connection; on a failure the connections already begun
// are rolled back. Returns 0 or the begin's error.
int trs_broadcast();

}  // namespace tmr
