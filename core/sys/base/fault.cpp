// fault.cpp - failures injected into the system layer for tests.
#include "core/sys/base/fault.h"

#include <unistd.h>

namespace tmr {

namespace {

struct Fault {
  int skip = 0;
  int code = 0;
};

Fault g_faults[static_cast<int>(SysCall::kCount)];
int g_stop = -1;  // renames and removals left before the stop; -1 none

}  // namespace

void sys_fault_stop(int skip) { g_stop = skip < 0 ? -1 : skip; }

void sys_fault_set(SysCall call, int skip, int code) {
  Fault& f = g_faults[static_cast<int>(call)];
  f.skip = skip < 0 ? 0 : skip;
  f.code = code;
}

int sys_fault_hit(SysCall call) {
  if ((call == SysCall::kRename || call == SysCall::kRemove) && g_stop >= 0 && g_stop-- == 0)
    ::_exit(kFaultStopStatus);
  Fault& f = g_faults[static_cast<int>(call)];
  if (f.code == 0) return 0;
  if (f.skip > 0) {
    --f.skip;
    return 0;
  }
  int code = f.code;
  f.code = 0;
  return code;
}

}  // namespace tmr
