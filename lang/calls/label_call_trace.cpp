// label_call_trace.cpp - the label-call trace: one line per call, return
// and Gosub, with a millisecond clock, down to a chosen call level.
#include <cstdio>

#include "core/sys/sys.h"
#include "lang/calls/label_call.h"
#include "lang/exec/exec.h"

namespace tmr {

namespace {

FILE* g_stream = nullptr;
int g_trace_level = 0;

// Seconds times 1000 plus the milliseconds of the current time, as a
// 32-bit integer (it wraps, as the differences between lines do not mind).
int32_t clock_ms() {
  return static_cast<int32_t>(static_cast<uint32_t>(sys_now_ms()));
}

}  // namespace

void set_lab_trace(FILE* stream) {
  g_stream = stream;
  g_level_busy = static_cast<uint8_t>(stream != nullptr ? g_level_busy | kLevTrace : g_level_busy & ~kLevTrace);
}
FILE* lab_trace() { return g_stream; }
void set_lab_trclev(int level) { g_trace_level = level; }

void lab_trc(const char* proc, const char* label, int kind) {
  if (g_stream == nullptr) return;  // every Gosub and Return passes here
  lab_trc_at(proc, label, kind, call_lvl());
}

void lab_trc_at(const char* proc, const char* label, int kind, int level) {
  if (g_stream == nullptr || level > g_trace_level) return;
  std::fprintf(g_stream, "%s, %s(%d) : %d\n", proc != nullptr ? proc : "",
               label != nullptr ? label : "", kind, clock_ms());
  std::fflush(g_stream);
}

}  // namespace tmr
