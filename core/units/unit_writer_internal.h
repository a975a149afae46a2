// unit_writer_internal.h - the one output routine of the unit writer.
#pragma once

namespace tmr {

// Writes n bytes on sequential-file `slot` (tmf_fwrite), unless the test
// seam (wr_unit_fault) makes this write fail. Returns 0 or the error.
int uw_write(int slot, const void* bytes, int n);

}  // namespace tmr
