// command_tables.h - the in-process driver of system-command tables
// (kind 3).
#pragma once

namespace tmr {

// Registers the driver's operations in the driver table. Returns 0.
int sys_reg();

}  // namespace tmr
