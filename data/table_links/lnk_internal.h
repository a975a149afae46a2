// lnk_internal.h - helpers shared by the files of data/table_links.
#pragma once

#include <cstdint>

#include "core/tables/tables.h"
#include "core/units/units.h"

namespace tmr {

// Sends body tb with unit u's sections on the table's channel (handle h)
// and reads the status.
int lnk_send(FilDesc* d, int h, const TabBody& tb, const CodeUnit* u, const uint8_t* sizes,
             int largest);
// A table command with one byte; 0 or the error.
int lnk_byte(FilDesc* d, int h, int cmd, int b);
// The open slot of class reference `clref` of u (a table abbreviation, or
// the default table of kind F); error 7 named `who` for none, 7 with the
// display name for an unknown class.
int lnk_clslot(CodeUnit* u, int clref, const char* who);

}  // namespace tmr
