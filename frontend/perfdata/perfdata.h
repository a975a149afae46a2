// perfdata.h - the public interface of frontend/perfdata: what other folders include.
//
// NOTES
// - The headers beside this one are the folder's internals; other
//   folders include this header only (see README.md).
#pragma once

#include "frontend/perfdata/perf_data.h"
#include "frontend/perfdata/perf_data_print.h"
