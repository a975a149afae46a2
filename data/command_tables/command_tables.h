// command_tables.h - the in-process driver of system-command tables
// (kind 3).
#pragma once

namespace tmr {

// Registers the driver's operations in the driver table. Returns 0.
int sys_reg();

// A check every open passes first in a server: 0 to go on, or the error
// that refuses the table.
using SysGate = int (*)();

// Registers the same driver for a server process: `gate` (may be null)
// checks every open, and the table's name is the whole command, run as
// one /bin/sh -c word. Returns 0.
int sys_reg_server(SysGate gate);

}  // namespace tmr
