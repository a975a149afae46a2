// tmrmnt130.h - the exported entries of the counters library tmrmnt130:
// open, collect and close, as a performance reader calls them.
//
// Texts are UTF-16 (char16_t), zero-ended. Results are 0 or an error code;
// collect answers 234 when the buffer is too small (then 0 bytes and 0
// objects). The answer's layout: frontend/perfdata/perf_data_format.h.
#pragma once

#include <cstdint>

extern "C" {

// Opens the library (nested opens count). `devices` is not used.
uint32_t openTmrPerfData(const char16_t* devices);

// Collects the objects `value` asks for ("Global", "Costly", "Foreign" or
// a list of title indices; null: global) into *data, which holds *bytes
// bytes. On success *data moves past the objects, *bytes is what was
// written and *objects the number of objects.
uint32_t collectTmrPerfData(const char16_t* value, void** data, uint32_t* bytes, uint32_t* objects);

// Closes one open. Returns 0.
uint32_t closeTmrPerfData();
}

using OpenTmrPerfDataFn = uint32_t (*)(const char16_t*);
using CollectTmrPerfDataFn = uint32_t (*)(const char16_t*, void**, uint32_t*, uint32_t*);
using CloseTmrPerfDataFn = uint32_t (*)();
