// channel_debug.h - the debug log of the channels to servers of kind 5
// (the program through which client calls run on another host): while a
// stream is set, every block the requesting side writes to or reads from
// such a channel is written to it as one line.
//
//   line:  ">" (written) or "<" (read), the channel number, ":", the byte
//          count, then the first 64 bytes in hexadecimal ("..." after
//          them when there are more), a line feed; flushed at once.
//
// NOTES
// - The stream belongs to its setter (the diagnostic variable dbgstr
//   element 133 opens and closes it); the channel layer only writes it.
// - Channels of every other server kind are never logged.
#pragma once

#include <cstdio>

namespace tmr {

struct ComChannel;

constexpr int kDbgLogSrvKind = 5;  // server kind whose channels are logged

// Sets the debug-log stream (null: none). Returns the previous one.
std::FILE* chn_setdbg(std::FILE* f);
// The debug-log stream, or null.
std::FILE* chn_getdbg();
// Logs block p (n bytes) of channel c written ('>') or read ('<') when a
// stream is set and the channel leads to a server of kind 5.
void chn_dbgblk(const ComChannel* ch, char dir, const void* p, int n);

}  // namespace tmr
