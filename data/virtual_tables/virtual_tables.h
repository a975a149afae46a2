// virtual_tables.h - the in-process driver of virtual tables over
// variables (kind 6) and the pending variable lists the table layer hands
// it.
#pragma once

#include "data/virtual_tables/vtb_vars.h"

namespace tmr {

// Registers the driver's operations in the driver table. Returns 0.
int vtb_reg();

}  // namespace tmr

// The rest of the room's public interface.
#include "data/virtual_tables/vtb_vars.h"
