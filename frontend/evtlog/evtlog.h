// evtlog.h - the front end's event log and the PERFCNT switch.
//
// Events go to the system's event log (core/sys/host/event_sink.h: syslog and
// the test sink). A numbered event's first string is a line of chapter 6
// of the message file of the daemon's language (the line = the id's low
// 16 bits); literal events carry one text. A level filter, read once per
// process from the registry value
// HKEY_LOCAL_MACHINE/SOFTWARE/Microsoft/Windows NT/CurrentVersion/Perflib/
// EventLogLevel (a dword; 1 when missing), drops events above it.
#pragma once

#include <cstdint>

namespace tmr {

// Event ids.
constexpr uint32_t kEvtText = 0x40000001;       // literal information text
constexpr uint32_t kEvtWarnText = 0x80000002;   // literal warning text
constexpr uint32_t kEvtErrText = 0xC0000003;    // literal error text
constexpr uint32_t kEvtStarted = 0x40000010;    // accepting: service
constexpr uint32_t kEvtStopped = 0x40000011;    // service stopped: service
constexpr uint32_t kEvtListen = 0xC0000012;     // listen failed: service, port
constexpr uint32_t kEvtAccept = 0xC0000013;     // accept failed: service
constexpr uint32_t kEvtPerfMem = 0xC0000014;    // performance memory failed

// 1 when PERFCNT is set and reads as a non-zero number, else 0 (also kept
// for perfcnt()).
int perfcnt_get();
int perfcnt();

// Registers `source` as the event source (once per process) and, with a
// language, loads that language's message file (memory zones, volumes,
// message slot 0). Returns 1 (the event log is open), or 0 when the message
// file cannot be loaded (the event log is then closed).
int evt_open(const char* source, const char* language);

// Reports the closing text and deregisters the source.
void evt_close();

// 1 while a source is registered.
int evt_is_open();

// A literal event: kind 0 warning, 1 information, 2 error; reported when
// `level` is not above the event level and a source is registered.
void evt_text(int kind, int level, const char* text);

// A numbered event with 0..2 arguments (more, or a null argument, cancel
// it); reported when the message text exists and a source is registered.
void evt_report(int kind, int level, uint32_t id, int count, const char* const* args);

// Test support: forget the level read and the source.
void evt_reset();

}  // namespace tmr
