// perf_data_print.h - the counters library's answer as text (the reader
// program and its tests).
#pragma once

#include <cstdint>
#include <string>

namespace tmr {

// Appends one line per object and per instance of the answer buf[0..len)
// holding `objects` objects to *out:
//   object <name index> counters <n> instances <n> length <total>
//     instance <name> id <unique id>: <counter values...>
// Every length and count is checked against len. Returns 0; error 30
// "pd_print" when the answer does not hold together (what was read so far
// stays in *out).
int pd_print(const uint8_t* buf, uint32_t len, uint32_t objects, std::string* out);

}  // namespace tmr
