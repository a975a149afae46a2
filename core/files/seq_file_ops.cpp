// seq_file_ops.cpp - the local side of the sequential-file operation table:
// each entry passes to the local file layer (core/sys/fs/local_file.h).
#include "core/files/seq_file_ops.h"

#include "core/sys/sys.h"
#include "core/files/local_names.h"
#include "core/files/volume.h"

namespace tmr {

namespace {

// Each local entry drops the channel, which is 0 whenever seq_ops picks this table, and forwards
// the other arguments to the matching local file function.
int l_open(int, const char* name, const char* mode) { return loc_open(name, mode); }
int l_popen(int, const char* command, const char* mode) { return loc_popen(command, mode); }
int l_close(int, int file) { return loc_close(file); }
int l_flush(int, int file) { return loc_fflush(file); }
int l_tell(int, int file, int64_t* pos) { return loc_ftell(file, pos); }
int l_read(int, int file, int n, void* buffer) { return loc_fread(file, n, buffer); }
int l_write(int, int file, const void* buffer, int n) { return loc_fwrite(file, buffer, n); }
int l_seek(int, int file, int whence, int64_t offset) { return loc_fseek(file, whence, offset); }
int l_stat(int, int field, const char* name, int64_t* value) { return loc_stat(field, name, value); }
int l_path(int, const char* name, char out[256]) { return loc_path(name, out); }
int l_fldchk(int, const char* folder) { return loc_fldchk(folder); }
int l_lock(int, int file, int mode, int64_t offset, int64_t length) {
  return loc_lock(file, mode, offset, length);
}
int l_remove(int, const char* name) { return loc_remove(name); }

// Entries are matched to SeqOps fields by position only, so their order must follow the struct's
// declaration order. Two swapped entries of the same type would still compile and call the wrong
// operation.
const SeqOps kLocalOps = {l_open, l_popen, l_close, l_flush, l_tell,  l_read,  l_write,
                          l_seek, l_stat,  l_path,  l_fldchk, l_lock, l_remove};

}  // namespace

// Any nonzero channel selects the remote table, a negative error value included; the callers shown
// test for a negative channel before calling this.
const SeqOps& seq_ops(int channel) { return channel == 0 ? kLocalOps : kSeqRemoteOps; }

// A missing or empty server part means this machine: 0 is returned without connecting. Otherwise
// seq_connect gives the server's channel or an error named by op.
int seq_channel_of(const char* server, const char* op) {
  if (server == nullptr || server[0] == '\0') return 0;
  return seq_connect(server, op);
}

}  // namespace tmr
