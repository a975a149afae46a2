// fault.h - failures injected into the system layer for tests.
//
// A test makes the n-th next call of one system facility fail with a chosen
// errno, to show that the caller returns a negative error and leaves
// nothing open behind. Off (no cost beyond one test) unless a test sets it.
#pragma once

namespace tmr {

enum class SysCall {
  kOpen,    // opening a file (fopen, open)
  kPipe,    // making a pipe
  kFork,    // starting a process
  kFdopen,  // wrapping a descriptor into a stream
  kRename,  // renaming a file (sys_rename)
  kRemove,  // removing a file (loc_remove)
  kSync,    // writing a file out to the disk (loc_fsync)
  kLock,    // the test of a range before a byte-range lock (loc_lockf)
  kCount
};

// Makes the call `call` fail with errno `code` after `skip` more calls
// succeed; `code` 0 cancels. Each setting fails one call.
void sys_fault_set(SysCall call, int skip, int code);

// The process status of a stop made by sys_fault_stop.
constexpr int kFaultStopStatus = 99;

// Makes the call after `skip` more renames and removals of files
// (kRename, kRemove, counted together) end the process at once, before
// it is made, with status kFaultStopStatus: the process stops there as a
// kill would stop it. skip < 0 cancels.
void sys_fault_stop(int skip);

// For the system layer: the errno that this call must fail with (and the
// setting is used up), or 0 to go on.
int sys_fault_hit(SysCall call);

}  // namespace tmr
