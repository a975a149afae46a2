// event_sink.h - the system's event log: syslog, and a test sink file.
//
// Every event goes to syslog (facility LOG_DAEMON, identity the event's
// source) and, when the setting TMREVTSINK (environment variable) names a
// file, as one line appended to that file:
//
//   <source> TAB <type> TAB 0x<id, 8 hex digits> [TAB <string>]... LF
//
// where type is "warning", "information" or "error". Control characters
// inside a string become blanks, so a line is always one event.
//
// NOTES
// - The sink file is opened for each event with O_APPEND, O_NOFOLLOW and
//   mode 0600, and written with one write: lines of several processes never
//   mix.
// - Types map to syslog levels: warning LOG_WARNING, information LOG_INFO,
//   error LOG_ERR.
#pragma once

#include <cstdint>

namespace tmr {

constexpr int kEvtWarning = 0;
constexpr int kEvtInformation = 1;
constexpr int kEvtError = 2;

// Registers `source` as this process's event source (syslog identity).
// Returns 0 (syslog cannot fail to open).
int sys_evt_open(const char* source);

// Deregisters the source.
void sys_evt_close();

// Reports event `id` of type `type` (kEvt...) with `count` strings. Nothing
// happens for another type. Failures of the sink are silent.
void sys_evt_write(int type, uint32_t id, int count, const char* const* strings);

}  // namespace tmr
