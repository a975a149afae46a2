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

// 1 when the current record of t passes every formula attached to it for
// `link`, 0 when one refuses it, or an evaluation error.
int loc_pass(FsrTable* t, int link);

// Stores the formula operations (attach, detach) of the in-process drivers
// into a driver's operation list.
void loc_formula_ops(DrvFn* ops);

}  // namespace tmr
