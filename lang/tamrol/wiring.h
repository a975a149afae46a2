// wiring.h - the services the program hands to the start-up.
#pragma once

namespace tmr {

// Installs the entry points of the user-interface and table rooms into the
// start-up (StartServices), the session statements (SessionServices) and
// the execution loop (ExecClient, ExecTables). A service whose room has
// not built it yet stays null: the start-up passes over its step.
void tamrol_wire();

// The sequential channels' table and statements (wiring_data.cpp, apart
// because the channel layer's names clash with the core channels').
int seq_rooms();

// Installs the execution loop's table services (ExecTables) of the table
// loops and the transactions, in one record (wiring_data.cpp).
void tables_wire();

// The diagnostic variables and the debugger's variables, with what they
// read of the rooms above the language (wiring_debug.cpp).
int diag_start();

}  // namespace tmr
