// process_cache_trace.cpp - the process loader's trace stream.
//
// The stream is a standard C stream opened by whoever sets it (the
// diagnostic variable `dbgstr`); the cache only writes to it.
#include <cstdarg>

#include "lang/calls/process_cache_state.h"

namespace tmr {

void set_prc_trace(FILE* stream) {
  ProcCache& c = prc_state();
  c.trace = stream;
  prc_unhold(c);  // (a memo's hit would not be traced)
  c.total_ms = 0;
  c.total_kb = 0;
}

void prc_trc(const char* format, ...) {
  FILE* f = prc_state().trace;
  if (f == nullptr) return;
  va_list ap;
  va_start(ap, format);
  std::vfprintf(f, format, ap);
  va_end(ap);
}

void prc_trc_flush() {
  FILE* f = prc_state().trace;
  if (f != nullptr) std::fflush(f);
}

}  // namespace tmr
