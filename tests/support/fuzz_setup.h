// fuzz_setup.h - the set-up fuzz targets share: the session's memory
// limit, the communication layer, the sequential files, a private folder
// for the run, a memory channel.
//
// NOTES
// - Each start-up step runs once per process (a fuzz target is one
//   process); later calls give the first outcome again.
// - A target still resets the error state (raz_err) after each input and
//   frees what it made.
// - Also here: draining a stream, a registered server table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/mem/mem.h"
#include "core/wire/wire.h"

namespace tmr {
struct FsrTable;
}  // namespace tmr

namespace tmr::testkit {

// The runtime's memory limit (`kb`, a session's own by default) taken from
// the system: a count that asks too much fails its allocation as it would
// in a session. True when it is in place.
bool fuzz_memory(int kb = kZoneSessionKb);

// The communication layer started (inicom, this machine's name). True
// when it is up.
bool fuzz_comms();

// The sequential files set up: 4 slots, the reserve handle on /dev/null.
// True when they are.
bool fuzz_files();

// A private folder for the whole run, removed at exit; its name starts
// with `tag` (the tag of the first call holds). Empty when it could not be
// made.
const std::string& fuzz_folder(const char* tag);

// The start of a target that speaks on one channel: the memory limit
// (`kb`), the communication layer, and memory channel 0 (fuzz_channel).
// Returns 0, the channel, or -1 when it could not be made.
int fuzz_chan0(int kb);

// Memory channel `c` (identity `ident`) in a zone of its own: each stream
// reads back what is written to it. Returns the zone (the channel goes
// with chnfree or with the zone); 0 when it could not be made (nothing is
// left then).
ZoneHandle fuzz_channel(int c, int32_t ident = 1);

// Writes `data` on both streams of channel c (reply, then request), so
// that readers of either side get it. False when a write failed.
bool fuzz_feed(int c, const uint8_t* data, size_t size);

// Drops everything readable on circular buffer h (a stream's answers).
void fuzz_drain(ChanHandle h);

// One table request made of a fuzz input (at least 3 bytes), through the
// table server's dispatch (tab_dsp) on channel c: byte 0 chooses the
// target (odd: table `table`, even: 0, the connection's own requests),
// byte 1 the body's length (at most what follows), then the body; the
// bytes after the body are the request's stream blocks. The body is given
// in a copy of its own length, so that a read past it is caught; the
// answers are dropped.
void fuzz_table_request(int c, int table, const uint8_t* data, size_t size);

// A server table registered in the table list (tblreg), zeroed, in a
// purgeable zone of its own, with a record of `reclen` bytes and one
// spare byte after it (zeroed). Null when memory is short.
FsrTable* fuzz_table(int reclen);

}  // namespace tmr::testkit
