// base.h - the public interface of core/sys/base: the pieces every other
//   part of the system layer uses: saved system codes, injected faults,
//   signals, the clock and environment, descriptor reads and writes, option
//   parsing.
//
// NOTES
// - The headers beside this one are the folder's internals; other
//   folders include this header or core/sys/sys.h (see README.md).
#pragma once

#include "core/sys/base/clock_env.h"
#include "core/sys/base/fault.h"
#include "core/sys/base/fd_io.h"
#include "core/sys/base/options.h"
#include "core/sys/base/signal.h"
#include "core/sys/base/sys_errno.h"
