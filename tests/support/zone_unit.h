// zone_unit.h - a compiled unit for tests and fuzz targets: cleared, in a
// memory zone of its own, its pools set up (ini_ctx).
//
// NOTES
// - The unit goes with its zone: tmg_free(u->zone).
#pragma once

#include "core/units/units.h"

namespace tmr::testkit {

// A new unit as above. Null when memory is short (nothing is left then).
CodeUnit* zone_unit();

}  // namespace tmr::testkit
