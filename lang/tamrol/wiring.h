// wiring.h - the services the program hands to the start-up.
#pragma once

namespace tmr {

// Installs the entry points of the user-interface and table rooms into the
// start-up (StartServices), the session statements (SessionServices) and
// the execution loop (ExecClient, ExecTables). A service no room provides
// stays null: the start-up passes over its step.
void tamrol_wire();

// The executors and built-ins of the data room (sequential channels,
// table statements, loops, Where conditions, transactions, Links, XML,
// common areas and locks, table built-ins).
int seq_rooms();

// Installs the execution loop's table services (ExecTables) of the table
// loops and the transactions, in one record.
void tables_wire();

// The diagnostic variables and the debugger's variables, with what they
// read of the rooms above the language.
int diag_start();

}  // namespace tmr
