// host.h - the public interface of core/sys/host: the host's facilities: the
//   registry, systemd services, the event log, message boxes, run-time and
//   system libraries, the version note.
//
// NOTES
// - The headers beside this one are the folder's internals; other
//   folders include this header or core/sys/sys.h (see README.md).
#pragma once

#include "core/sys/host/event_sink.h"
#include "core/sys/host/library.h"
#include "core/sys/host/message_box.h"
#include "core/sys/host/registry.h"
#include "core/sys/host/registry_dword.h"
#include "core/sys/host/service_files.h"
#include "core/sys/host/system_library.h"
#include "core/sys/host/version_note.h"
