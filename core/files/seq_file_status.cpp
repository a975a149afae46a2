// seq_file_status.cpp - status and removal of a file by its name, on this
// machine or through the file server of the name's server.
#include "core/files/seq_file.h"
#include "core/files/seq_file_ops.h"

namespace tmr {

int64_t tmf_stat(const FileRef& ref, int field) {
  int channel = seq_channel_of(ref.server, "tmf_stat");
  if (channel < 0) return channel;
  int64_t value = 0;
  int rc = seq_ops(channel).stat(channel, field, ref.full, &value);
  return rc < 0 ? rc : value;
}

int tmf_remove(const FileRef& ref) {
  int channel = seq_channel_of(ref.server, "tmf_remove");
  if (channel < 0) return channel;
  return seq_ops(channel).remove(channel, ref.full);
}

}  // namespace tmr
