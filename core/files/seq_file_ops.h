// seq_file_ops.h - the sequential-file operation table (internal).
//
// One entry per operation with a local and a remote implementation; a slot
// of channel 0 uses the local one (the local file layer), any other channel
// the file server's. Every operation takes the channel first.
#pragma once

#include <cstdint>

namespace tmr {

struct SeqOps {
  int (*open)(int channel, const char* name, const char* mode);
  int (*popen)(int channel, const char* command, const char* mode);
  int (*close)(int channel, int file);
  int (*flush)(int channel, int file);
  int (*tell)(int channel, int file, int64_t* pos);
  int (*read)(int channel, int file, int n, void* buffer);
  int (*write)(int channel, int file, const void* buffer, int n);
  int (*seek)(int channel, int file, int whence, int64_t offset);
  int (*stat)(int channel, int field, const char* name, int64_t* value);
  int (*path)(int channel, const char* name, char out[256]);
  int (*fldchk)(int channel, const char* folder);
  int (*lock)(int channel, int file, int mode, int64_t offset, int64_t length);
  int (*remove)(int channel, const char* name);
};

// The operations for `channel`.
const SeqOps& seq_ops(int channel);

// The remote operations (file-server requests).
extern const SeqOps kSeqRemoteOps;

// Connects to the file server of `host` (consrv, kind 6) and returns its
// channel, or consrv's error. Defined with the connections above this
// folder (core/connect/consrv.cpp), which the program links with it.
int seq_connect(const char* host, const char* op);

// The channel for a server part: 0 for none or an empty server, else the
// server's channel (seq_connect).
int seq_channel_of(const char* server, const char* op);

}  // namespace tmr
