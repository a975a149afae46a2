// seq_file_path.cpp - the operating-system path of a file on its host.
//
// NOTES
// Kept apart from the other operations: the file-name builder searches
// folders with it, and needs nothing else of the sequential files.
#include "core/files/seq_file.h"
#include "core/files/seq_file_ops.h"
#include "core/files/volume.h"

namespace tmr {

int tmf_path(const FileRef& ref, char out[256]) {
  out[0] = '\0';
  if (ref.server == nullptr || ref.server[0] == '\0') return loc_path(ref.full, out);
  int channel = seq_connect(ref.server, "tmf_path");
  if (channel < 0) return channel;
  return kSeqRemoteOps.path(channel, ref.full, out);
}

}  // namespace tmr
