// sys.h - the public interface of core/sys: what other folders include.
//
// NOTES
// - The system layer is split by concept into sub-folders, each with one
//   public header; this header gathers them, so that other folders include
//   it alone (see README.md).
#pragma once

#include "core/sys/base/base.h"
#include "core/sys/net/net.h"
#include "core/sys/proc/proc.h"
#include "core/sys/fs/fs.h"
#include "core/sys/ipc/ipc.h"
#include "core/sys/logon/logon.h"
#include "core/sys/host/host.h"
