// seq_file_remote.cpp - the remote side of the sequential-file operation
// table: files held by the file server of another host.
//
// NOTES
// The file-server client is not part of the platform yet: connecting fails
// with error 25 named by the operation, and so does every remote operation,
// so that a remote name never passes for a local one or for a success.
#include "core/mem/error.h"
#include "core/files/seq_file_ops.h"

namespace tmr {

namespace {

int unavailable(const char* op) { return seterr(E_SYSTEM, op); }

int r_open(int, const char*, const char*) { return unavailable("rmt_open"); }
int r_popen(int, const char*, const char*) { return unavailable("rmt_popen"); }
int r_close(int, int) { return unavailable("rmt_close"); }
int r_flush(int, int) { return unavailable("rmt_flush"); }
int r_tell(int, int, int64_t*) { return unavailable("rmt_tell"); }
int r_read(int, int, int, void*) { return unavailable("rmt_read"); }
int r_write(int, int, const void*, int) { return unavailable("rmt_write"); }
int r_seek(int, int, int, int64_t) { return unavailable("rmt_seek"); }
int r_stat(int, int, const char*, int64_t*) { return unavailable("rmt_stat"); }
int r_path(int, const char*, char out[256]) {
  out[0] = '\0';
  return unavailable("rmt_path");
}
int r_fldchk(int, const char*) { return unavailable("rmt_fldchk"); }
int r_lock(int, int, int, int64_t, int64_t) { return unavailable("rmt_lock"); }
int r_remove(int, const char*) { return unavailable("rmt_remove"); }

}  // namespace

const SeqOps kSeqRemoteOps = {r_open, r_popen, r_close,  r_flush, r_tell,
                              r_read, r_write, r_seek,   r_stat,  r_path,
                              r_fldchk, r_lock, r_remove};

int seq_connect(const char*, const char* op) { return unavailable(op); }

}  // namespace tmr
