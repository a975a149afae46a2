// perf.h - the public interface of frontend/perf: what other folders include.
//
// NOTES
// - The headers beside this one are the folder's internals; other
//   folders include this header only (see README.md).
#pragma once

#include "frontend/perf/perf_layout.h"
#include "frontend/perf/perf_memory.h"
