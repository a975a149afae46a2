// ipc.h - the public interface of core/sys/ipc: shared memory, process-
//   shared robust mutexes, reserved address ranges.
//
// NOTES
// - The headers beside this one are the folder's internals; other
//   folders include this header or core/sys/sys.h (see README.md).
#pragma once

#include "core/sys/ipc/robust_mutex.h"
#include "core/sys/ipc/shared_memory.h"
#include "core/sys/ipc/vm_region.h"
#include "core/sys/ipc/wake_word.h"
