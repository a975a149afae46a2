// proc.h - the public interface of core/sys/proc: processes: spawn, fork,
//   detached launch, command pipes and shell commands, the process itself and
//   other processes, the programs' folder.
//
// NOTES
// - The headers beside this one are the folder's internals; other
//   folders include this header or core/sys/sys.h (see README.md).
#pragma once

#include "core/sys/proc/command_pipe.h"
#include "core/sys/proc/fork_child.h"
#include "core/sys/proc/launch_detached.h"
#include "core/sys/proc/proc_check.h"
#include "core/sys/proc/process_info.h"
#include "core/sys/proc/program_dir.h"
#include "core/sys/proc/self_process.h"
#include "core/sys/proc/shell_command.h"
#include "core/sys/proc/signal_hold.h"
#include "core/sys/proc/spawn.h"
#include "core/sys/proc/spawn_socket.h"
